// The built sealpost-cli as a whole process (and the command line of the
// window program): commands, key sources, line
// breaks, exit codes and messages on standard error.

#include "cli/CommandLine.h"
#include "engine/EncDecMsg2.h"
#include "keys/CRC.h"
#include "keys/SuggestedKey.h"
#include "support/MessageTestSupport.h"
#include "support/TestFiles.h"
#include "text/Language.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using testfiles::readFile;
using testfiles::writeFile;

namespace {

// The key every run gets through SEALPOST_KEY unless a test passes another. It has enough
// significant characters for the key rules, and the "four common words" row of weakKeyWarning
// shows it draws no warning.
const QByteArray kKey = "correct horse battery staple";

// The outcome of one run of the tool. The code stays -1 when the process did not start, did not
// end within the wait, or ended by a signal, so it never equals an expected exit code.
struct Run {
    // -1 until a normal exit sets it.
    int code = -1;
    QByteArray out;
    // Stays empty when the run merged both channels into out.
    QByteArray err;
};

// Expected messages are built from the same numbered program texts the tool prints, so a test
// never spells out the wording itself.
QString PT(int n)
{
    return Language::ProgramText(n);
}

// A command an option belongs to, as typed.
QString CommandFor(const cli::OptionSpec &spec)
{
    // The bits are tried in a fixed order: encrypt, then decrypt, then checksum. An option that
    // several commands share is therefore typed after the first of these it names, and one naming
    // none of the three falls to suggest-key.
    if (spec.commands & cli::ForEncrypt)
        return QStringLiteral("encrypt");
    if (spec.commands & cli::ForDecrypt)
        return QStringLiteral("decrypt");
    if (spec.commands & cli::ForChecksum)
        return QStringLiteral("checksum");
    return QStringLiteral("suggest-key");
}

// The commit "--version" must name, asked of git now: the source folder's
// HEAD when that folder is the top of a git work tree, else "unknown".
QByteArray SourceCommit()
{
    // Runs git on the source folder. A git that cannot be started, takes over 30 seconds, ends by
    // a signal or exits with a code other than 0 gives an empty answer, which the callers turn
    // into "unknown".
    const auto git = [](const QStringList &args) {
        QProcess process;
        process.start(QStringLiteral("git"),
                      QStringList{QStringLiteral("-C"), QStringLiteral(SEALPOST_SOURCE_DIR)} + args);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return QByteArray();
        return process.readAllStandardOutput().trimmed();
    };
    // The top of the work tree must be the source folder itself. Otherwise a source folder copied
    // into some other repository would be given that repository's HEAD. Canonical paths make a
    // link to the folder compare equal.
    const QByteArray top = git({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    if (top.isEmpty()
        || QFileInfo(QString::fromUtf8(top)).canonicalFilePath()
               != QFileInfo(QStringLiteral(SEALPOST_SOURCE_DIR)).canonicalFilePath())
        return QByteArrayLiteral("unknown");
    // Also empty when the tree has no commit yet, which reads as "unknown" too.
    const QByteArray head = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    return head.isEmpty() ? QByteArrayLiteral("unknown") : head;
}

// Whether `out` is the version line of `program`: its name, the project's
// version and the commit of the source (marked "-dirty" when it was built
// with changes not yet committed), on one line.
bool IsVersionLine(const QByteArray &out, const QByteArray &program)
{
    // Asked of git on every call, so the expected line follows the tree as it stands when the test
    // runs.
    const QByteArray commit = SourceCommit();
    // For program "sealpost-cli" and commit abc this is "sealpost-cli <version> (commit abc". The
    // line must start with it.
    const QByteArray start = program + ' ' + SEALPOST_VERSION + " (commit " + commit;
    if (!out.startsWith(start))
        return false;
    // What follows the commit. Only ")\n", or "-dirty)\n" after a real commit, passes. "(commit
    // unknown-dirty)" is refused because an unknown commit cannot be marked dirty.
    const QByteArray rest = out.mid(start.size());
    return rest == ")\n" || (commit != "unknown" && rest == "-dirty)\n");
}

// A pseudo-terminal that becomes the tool's controlling terminal (/dev/tty)
// and, when asked, its standard input or output as well; the test types on
// it and reads what the terminal shows.
class PseudoTerminal {
public:
    // Every failing step leaves m_terminal at -1, so isOpen() is false and the tests skip.
    // O_NOCTTY keeps the test process from taking the terminal as its own controlling terminal.
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // grantpt and unlockpt must both succeed before the terminal side can be opened by name.
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        // The terminal side's path, which the child opens again by name in attach().
        m_name = ::ptsname(m_master);
        // The test keeps the terminal side open, so settings() can read the echo and signal flags
        // before, during and after the tool's run.
        m_terminal = ::open(m_name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // Closes whichever ends were opened, in either order, so a half-built terminal is also
    // released.
    ~PseudoTerminal()
    {
        if (m_terminal >= 0)
            ::close(m_terminal);
        if (m_master >= 0)
            ::close(m_master);
    }
    // Copies would close the same two descriptors twice.
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The master alone is not enough: the test needs the terminal side to read its settings.
    bool isOpen() const { return m_terminal >= 0; }
    // The terminal's settings; the test reads its echo flag.
    termios settings() const
    {
        // Zeroed, so a failed tcgetattr reads as every flag off.
        termios t {};
        ::tcgetattr(m_terminal, &t);
        return t;
    }

    // Makes the terminal the controlling terminal of the process about to
    // start, and its standard input and/or output.
    void attach(QProcess &process, bool asInput, bool asOutput) const
    {
        // The modifier runs later, in the forked child at start(). The name is captured by value
        // so the lambda does not refer back to this object.
        const QByteArray name = m_name;
        // setsid makes the child a session leader with no controlling terminal. Only then can
        // TIOCSCTTY make this terminal its controlling one, and open("/dev/tty") in the tool reach
        // it.
        process.setChildProcessModifier([name, asInput, asOutput] {
            ::setsid();
            // A failed open leaves the child with no controlling terminal and its pipes unchanged.
            // The tool then cannot ask for a key, and the test's wait for the prompt fails.
            const int tty = ::open(name.constData(), O_RDWR);
            if (tty < 0)
                return;
            ::ioctl(tty, TIOCSCTTY, 0);
            // Replaces the pipe QProcess set up. Standard error always stays a pipe, so the tests
            // read the tool's messages with readAllStandardError even when the terminal is its
            // output.
            if (asInput)
                ::dup2(tty, STDIN_FILENO);
            // With the terminal as output, readAllStandardOutput returns nothing. What the tool
            // writes is read from the master through shown.
            if (asOutput)
                ::dup2(tty, STDOUT_FILENO);
            ::close(tty);
        });
    }

    // Reads what the terminal shows until `text` shows up after `from`, or the
    // process ends; returns where it starts, -1 when it never did.
    qsizetype waitFor(const QByteArray &text, const QProcess &process, qsizetype from = 0)
    {
        // One minute in all, shared by every read in the loop.
        QDeadlineTimer deadline(60000);
        qsizetype at = -1;
        // Stops when the text is found at or after `from`, when the deadline passes, or when the
        // tool has ended. Each read waits at most 50 ms for new data.
        while ((at = shown.indexOf(text, from)) < 0 && !deadline.hasExpired()
               && process.state() == QProcess::Running)
            read(50);
        // The tool may have written its last output just before it ended, so one more read of up
        // to 100 ms drains it before the answer is settled.
        if (at < 0) {
            read(100);
            at = shown.indexOf(text, from);
        }
        return at;
    }

    // Appends whatever the master has to offer. The first poll may wait `timeout` ms; each later
    // one waits 0, so a read drains what is there without waiting for more.
    void read(int timeout)
    {
        pollfd ready{m_master, POLLIN, 0};
        char buffer[256];
        // Stops on a timeout, on an error, or on an event other than input, such as a hangup once
        // no process holds the terminal side.
        while (::poll(&ready, 1, timeout) > 0 && (ready.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            // 0 or an error such as EIO, which Linux gives once the terminal side is closed
            // everywhere, ends the read.
            if (n <= 0)
                break;
            shown.append(buffer, n);
            timeout = 0;
        }
    }

    // Bytes written to the master arrive as typed input. With the terminal's default settings,
    // \x03 raises SIGINT in the foreground group and \x04 ends a line of input. A short write
    // counts as failure.
    bool type(const QByteArray &keys)
    {
        return ::write(m_master, keys.constData(), size_t(keys.size())) == keys.size();
    }

    // Never cleared, so positions from waitFor stay valid as offsets. Tests pass an earlier
    // position as `from` to find a later prompt.
    QByteArray shown;  // everything the terminal has shown so far

private:
    // The master side, which the test reads and writes; -1 when it could not be opened.
    int m_master = -1;
    // The terminal side, held open by the test; -1 when any step of the constructor failed.
    int m_terminal = -1;
    // Empty when ptsname was never reached.
    QByteArray m_name;
};

} // namespace

// Each test starts the built tool, or the window program, as a separate process and judges only
// its exit code, its two output channels and the files it leaves.
class TstCli : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each test function and each
    // data row, so every row gets its own m_files folder.
    void initTestCase();
    void init();
    void cleanup();

    void usageErrors_data();
    void usageErrors();
    void flagsSetOnlyTheirOwnMember();
    void valuesGoToTheirOwnMember();
    void argumentsAfterDoubleDash_data();
    void argumentsAfterDoubleDash();
    void refusedCommandLineTouchesNoDisk_data();
    void refusedCommandLineTouchesNoDisk();
    void cacheFolderOnlyThroughOwnFolders();
    void shortAndLongFormsGiveTheSameFiles();
    void dashIsStandardInputAndOutput();
    void aFileNamedDashIsReachedAsDotSlashDash();
    void standardInputThatIsASocket_data();
    void standardInputThatIsASocket();
    void closedStandardChannels_data();
    void closedStandardChannels();
    void userFilesNamedBeforeAnyWork_data();
    void userFilesNamedBeforeAnyWork();
    void internalFailureExitsWithOne();
    void keySources_data();
    void keySources();
    void keyVariableLeavesTheEnvironment();
    void keyOnTheTerminal_data();
    void keyOnTheTerminal();
    void encryptOnTheTerminal_data();
    void encryptOnTheTerminal();
    void decryptAsksForTheKeyOnce();
    void binaryDataRefusesTheTerminal_data();
    void binaryDataRefusesTheTerminal();
    void keyRules_data();
    void keyRules();
    void suggestKey_data();
    void suggestKey();
    void suggestedKeysDiffer();
    void weakKeyWarning_data();
    void weakKeyWarning();
    void everyKeyLetterCounts_data();
    void everyKeyLetterCounts();
    void roundTripFromStandardInput_data();
    void roundTripFromStandardInput();
    void roundTripWithTextFileAndAttachment();
    void appendedFileWithoutSaveDirIsOnlyNamed();
    void messageShownWhenAppendedFileCannotBeSaved();
    void standardOutputWriteFailures_data();
    void standardOutputWriteFailures();
    void decryptFailures_data();
    void decryptFailures();
    void encryptFailures_data();
    void encryptFailures();
    void outputPlantedWhileReadingIsLeftAlone_data();
    void outputPlantedWhileReadingIsLeftAlone();
    void interruptWhileReadingLeavesNoOutput();
    void endingSignalDuringRunWipesWorkFolder_data();
    void endingSignalDuringRunWipesWorkFolder();
    void staleWorkFoldersRemovedAtStart();
    void versionAndHelp_data();
    void versionAndHelp();
    void windowProgramCommandLine_data();
    void windowProgramCommandLine();
    void armoredRoundTrip_data();
    void armoredRoundTrip();
    void armoredToTheTerminal();
    void damagedArmoredBlock_data();
    void damagedArmoredBlock();
    void armoredTooLargeForMailBody_data();
    void armoredTooLargeForMailBody();
    void armoredRewriteFailureLeavesNoOutput();
    void digestMismatch_data();
    void digestMismatch();
    void messagesInSavedLanguage();
    void runsWithoutCoreDumps();
    void linksNoWindowSystemLibrary();

private:
    // `setUp` changes the process before it starts (its channels, say).
    Run run(const QStringList &args, const QByteArray &input = QByteArray(),
            const QByteArray &key = kKey,
            const std::function<void(QProcess &)> &setUp = nullptr);
    // The tool's environment; a null key leaves SEALPOST_KEY unset.
    QProcessEnvironment environment(const QByteArray &key) const;
    // Starts the tool on `args`, one of which names `fifo` as a file to read,
    // and returns the FIFO's writing end once the tool has opened it: all the
    // tool does before reading that file has then been done. -1 on failure.
    int startUntilFifoOpened(QProcess &process, const QStringList &args, const QString &fifo,
                             const QByteArray &key = kKey);
    // Starts the tool with `terminal` as its controlling terminal and, as
    // asked, its standard input or output; no key in the environment.
    bool startOnTerminal(QProcess &process, const PseudoTerminal &terminal,
                         const QStringList &args, bool asInput = false, bool asOutput = false);
    // Valid only between init and cleanup, when m_files points at the current test's folder.
    QString path(const QString &name) const { return m_files->filePath(name); }
    // A message file around any container, sealed the way encryption seals.
    QByteArray seal(const QByteArray &container);
    // A message file made from `text` on standard input under kKey, named message.zip in the
    // test's folder. It returns an empty string if encryption failed. A second call in one test
    // would find the file already there.
    QString encryptText(const QByteArray &text);

    // Set once in initTestCase; every run starts this program.
    QString m_program;
    // The work root of every run through XDG_RUNTIME_DIR; cleanup requires that no temp_slp entry
    // is left here.
    QTemporaryDir m_runtime;
    // Given to every run as XDG_CONFIG_HOME, so the tool's settings come from this folder and not
    // from the user's own.
    QTemporaryDir m_config;
    // Owned by the test: made in init and deleted in cleanup.
    QTemporaryDir *m_files = nullptr;
};

void TstCli::initTestCase()
{
    // The tool is expected next to the test binary.
    m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/sealpost-cli");
    // Fails at once, naming the path, when the tool was not built there.
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    // Both folders outlive single tests. They are handed to every run through environment().
    QVERIFY(messagetest::prepare(m_runtime, m_config));
}

void TstCli::init()
{
    // A fresh folder for each test function and each data row. It is the working directory of
    // every run, so relative names in the arguments land here.
    m_files = new QTemporaryDir;
    // A folder that could not be made fails the test before any run starts.
    QVERIFY(m_files->isValid());
}

void TstCli::cleanup()
{
    // No run leaves a work folder behind.
    QCOMPARE(QDir(m_runtime.path()).entryList({QStringLiteral("temp_slp*")}, QDir::AllEntries),
             QStringList());
    // Deleting the QTemporaryDir removes the folder and everything a run left in it.
    delete m_files;
    m_files = nullptr;
}

QProcessEnvironment TstCli::environment(const QByteArray &key) const
{
    // Starts from the test's own environment so that PATH and the like still hold.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A SEALPOST_KEY inherited from the shell that started the tests would otherwise leak into
    // runs that are meant to have no key.
    env.remove(QStringLiteral("SEALPOST_KEY"));
    // A null key leaves the variable unset. A non-null empty one, such as QByteArray(""), would
    // set it to an empty value.
    if (!key.isNull())
        env.insert(QStringLiteral("SEALPOST_KEY"), QString::fromUtf8(key));
    // Work folders go to the folder this test case owns, where cleanup looks for leftovers.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // A fixed locale keeps system texts and the word list the same on every machine. suggestKey
    // shows that a German locale would change which list is drawn from.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

Run TstCli::run(const QStringList &args, const QByteArray &input, const QByteArray &key,
                const std::function<void(QProcess &)> &setUp)
{
    // Lives only inside this call: a run that is still going after the wait is ended when the
    // QProcess is destroyed.
    QProcess process;
    process.setProcessEnvironment(environment(key));
    process.setWorkingDirectory(m_files->path());
    // No controlling terminal: the key cannot be asked for.
    process.setChildProcessModifier([] { ::setsid(); });
    // setUp runs after the defaults, so it can replace the environment or the setsid modifier.
    // Tests that replace the modifier call setsid themselves.
    if (setUp)
        setUp(process);
    // Arguments go to the program directly, with no shell, so names with spaces need no quoting.
    process.start(m_program, args);
    Run result;
    // A program that cannot be started leaves the code at -1.
    if (!process.waitForStarted())
        return result;
    // The whole input is handed to QProcess at once. Closing the write channel right after gives
    // the tool end of input, so an empty input reads as an empty standard input rather than one
    // that never ends.
    process.write(input);
    process.closeWriteChannel();
    // Two minutes, since the key derivation is slow. A run that takes longer keeps the code at -1.
    if (!process.waitForFinished(120000))
        return result;
    // A run that ends by a signal reads as -1 rather than the signal number, so it cannot pass for
    // any exit code a test expects.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    // After a merged run, reading standard error would read nothing.
    if (process.processChannelMode() != QProcess::MergedChannels)
        result.err = process.readAllStandardError();
    return result;
}

int TstCli::startUntilFifoOpened(QProcess &process, const QStringList &args, const QString &fifo,
                                 const QByteArray &key)
{
    // Fails if the name already exists, so each test makes its FIFO once.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return -1;
    // The same environment, working directory and new session as run(), so only the way input
    // arrives differs.
    process.setProcessEnvironment(environment(key));
    process.setWorkingDirectory(m_files->path());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(m_program, args);
    // A program that cannot be started gives -1 with no FIFO writer open.
    if (!process.waitForStarted())
        return -1;
    // Opening the writing end succeeds once the tool has opened the reading end.
    int writer = -1;
    // One minute, checked between tries.
    QDeadlineTimer deadline(60000);
    // Also gives up when the tool ends without opening the FIFO, for instance after refusing its
    // arguments. Its standard error then says why.
    while (writer < 0 && process.state() == QProcess::Running && !deadline.hasExpired()) {
        // Opening a FIFO for writing without blocking fails with ENXIO while no reader has it
        // open, so the loop polls instead of hanging on a tool that never reads. The descriptor
        // returned stays non-blocking; the caller must close it, which gives the tool end of file.
        writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            QTest::qWait(10);
    }
    // -1 after the deadline or the tool's end.
    return writer;
}

// No setsid here: attach() installs its own modifier, which starts the new session before taking
// the terminal.
bool TstCli::startOnTerminal(QProcess &process, const PseudoTerminal &terminal,
                             const QStringList &args, bool asInput, bool asOutput)
{
    // A null key leaves SEALPOST_KEY unset, so the tool has only the terminal to ask.
    process.setProcessEnvironment(environment(QByteArray()));
    process.setWorkingDirectory(m_files->path());
    // Standard error stays a pipe whatever is asked, so the test reads the tool's messages apart
    // from what the terminal shows.
    terminal.attach(process, asInput, asOutput);
    process.start(m_program, args);
    return process.waitForStarted();
}

// The same key the runs get by default, so a sealed container decrypts with no key argument.
QByteArray TstCli::seal(const QByteArray &container)
{
    // The container is sealed in the test's folder; seal() leaves the file writing to its caller.
    return messagetest::seal(container, QString::fromUtf8(kKey), m_files->path());
}

// Fed through standard input, so the text goes through the same trimming and line-break handling
// as a message typed or piped in.
QString TstCli::encryptText(const QByteArray &text)
{
    // A fixed name in the test's folder; encryptFailures shows a run refuses an output that
    // already exists.
    const QString out = path(QStringLiteral("message.zip"));
    const Run r = run({QStringLiteral("encrypt"), QStringLiteral("--out"), out}, text);
    // Only exit code 0 counts as success.
    return r.code == 0 ? out : QString();
}

void TstCli::usageErrors_data()
{
    // The complete argument list; the test prepends nothing.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");  // the first line, after "sealpost-cli: "
    // Each row is a name, the arguments, and the first line the tool should print.
    const auto row = [](const char *name, const QStringList &args, const QString &message) {
        QTest::newRow(name) << args << message;
    };
    // Nothing at all gives the same refusal as an option with no command.
    row("no command", {}, PT(478));
    row("only an option", {"--out", "x.zip"}, PT(478));
    // The word in the command's place is named back in the message.
    row("unknown command", {"sign"}, PT(477).arg("sign"));
    // encrypt needs --out; the message names both the command and the missing option.
    row("encrypt without --out", {"encrypt"}, PT(475).arg("encrypt", "--out"));
    // Unknown long options are named as typed.
    row("unknown long option", {"checksum", "--verbose"}, PT(470).arg("--verbose"));
    // The unknown short option is named with its dash.
    row("unknown short option", {"encrypt", "-o", "x.zip", "-x"}, PT(470).arg("-x"));
    // In a cluster, the whole argument is named, not the one letter the tool does not know.
    row("unknown letter in a cluster", {"decrypt", "-zh"}, PT(470).arg("-zh"));
    // Long options must be spelled out: a prefix of --out is not taken for it.
    row("abbreviated option", {"encrypt", "--ou", "x.zip"}, PT(470).arg("--ou"));
    // A value that starts with a dash is not taken as the value; the option counts as having none.
    row("value runs into the next option", {"encrypt", "--out", "--attach", "a"},
        PT(471).arg("--out"));
    // The short form follows the same rule.
    row("short value runs into the next option", {"encrypt", "-o", "-t", "a"}, PT(471).arg("-o"));
    // A flag given "=value" is refused and named without the value part.
    row("flag with a value", {"decrypt", "--accept-unverified=yes"}, PT(472).arg("--accept-unverified"));
    // Even --help, which needs no command, takes no value.
    row("help with a value", {"--help=all"}, PT(472).arg("--help"));
    // A second --in is refused, even with a different file.
    row("given twice", {"decrypt", "--in=a", "--in=b"}, PT(473).arg("--in"));
    // Short and long forms count as one option, named by the long form.
    row("given twice, short and long", {"encrypt", "-o", "a", "--out", "b"}, PT(473).arg("--out"));
    // A file named as a plain argument takes the place of --in, so a later --in counts as given
    // twice.
    row("input named, then --in", {"decrypt", "a.zip", "--in", "b.zip"}, PT(473).arg("--in"));
    // An option that belongs only to decrypt is refused under encrypt; the message names the
    // option and the command.
    row("option of the other command", {"encrypt", "--out", "x", "--save-dir", "."},
        PT(474).arg("--save-dir", "encrypt"));
    // Here the short form is named as typed, unlike a duplicate, which is named by its long form.
    row("short option of the other command", {"decrypt", "m.zip", "-o", "x"},
        PT(474).arg("-o", "decrypt"));
    // decrypt's flag is refused under checksum as well.
    row("decrypt flag for checksum", {"checksum", "--accept-unverified"},
        PT(474).arg("--accept-unverified", "checksum"));
    // checksum takes no file.
    row("stray argument", {"checksum", "extra"}, PT(476).arg("extra"));
    // decrypt takes one file; the second is stray.
    row("second input", {"decrypt", "a.zip", "b.zip"}, PT(476).arg("b.zip"));
    // After "--" even an option's name is a file, and encrypt takes none.
    row("option after --", {"encrypt", "-o", "x.zip", "--", "-t"}, PT(476).arg("-t"));
    // A second "--" is a file too, and stray.
    row("second -- after --", {"encrypt", "-o", "x.zip", "--", "--"}, PT(476).arg("--"));
    // decrypt already has its file, so a file named "--" after "--" is the stray one.
    row("decrypt's second file, named --", {"decrypt", "a.zip", "--", "--"}, PT(476).arg("--"));
    // "--" alone still leaves no command.
    row("only --", {"--"}, PT(478));
    // Without a command, the missing command is reported before the duplicate.
    row("option given twice without a command", {"--in", "a.zip", "--in", "b.zip"}, PT(478));
    // After "--" the word is a file, not a command, so the stray argument is named instead of the
    // missing command, unlike the row with "--" alone.
    row("a file after -- without a command", {"--", "m.zip"}, PT(476).arg("m.zip"));
    // An empty argument is never a file name.
    row("empty input", {"decrypt", ""}, PT(476).arg(""));
    // "-" stands for standard input or output only where a stream can serve; the long name appears
    // in the message even after a short form.
    row("- as the attachment", {"encrypt", "-o", "x.zip", "-a", "-"}, PT(485).arg("--attach"));
    // A key file from standard input is refused the same way.
    row("- as the key file", {"checksum", "--key-file=-"}, PT(485).arg("--key-file"));
    // A folder cannot be a stream.
    row("- as the save folder", {"decrypt", "m.zip", "-d", "-"}, PT(485).arg("--save-dir"));
    // The allowed number of words runs from 5 to 8, and both bounds appear in the message.
    row("four words", {"suggest-key", "--words", "4"}, PT(655).arg(5).arg(8));
    row("nine words", {"suggest-key", "--words=9"}, PT(655).arg(5).arg(8));
    // A word that is not a number gets the same message as one out of range.
    row("words not a number", {"suggest-key", "--words", "six"}, PT(655).arg(5).arg(8));
    // Only languages with a word list are accepted.
    row("unknown language", {"suggest-key", "--language", "fr"}, PT(656));
    // suggest-key uses no key.
    row("key file for suggest-key", {"suggest-key", "-k", "key.txt"},
        PT(474).arg("-k", "suggest-key"));
    // --words belongs only to suggest-key.
    row("words for checksum", {"checksum", "--words", "6"}, PT(474).arg("--words", "checksum"));
    // Every option with a value, in each of its forms, without one or with
    // an empty one.
    for (const cli::OptionSpec &spec : cli::Options()) {
        // Flags have their own rows further down.
        if (!spec.value)
            continue;
        // Each option is given under a command it belongs to, so the only fault in the row is the
        // missing value.
        const QString command = CommandFor(spec);
        // Every option has a long name; the short form is added only where the table gives one.
        QStringList names{QLatin1String(spec.longName)};
        if (spec.shortName)
            names << QStringLiteral("-") + QLatin1Char(spec.shortName);
        for (const QString &name : names) {
            const QByteArray tag = name.toUtf8();
            // A value option at the end of the line has no value.
            QTest::newRow(tag + " at the end") << QStringList{command, name} << PT(471).arg(name);
            // An empty value gets the same message as a missing one.
            QTest::newRow(tag + " empty") << QStringList{command, name, QString()}
                                          << PT(471).arg(name);
        }
        // Without a command there is nothing for the option to belong to.
        for (const QString &name : names)
            QTest::newRow(name.toUtf8() + " without a command")
                << QStringList{name, QStringLiteral("m.zip")} << PT(478);
        // "--name=" with nothing after the equals sign is an empty value too.
        const QString longName = QLatin1String(spec.longName);
        QTest::newRow(QByteArray(spec.longName) + "= empty")
            << QStringList{command, longName + QLatin1Char('=')} << PT(471).arg(longName);
        // An option given as "--name=value", with no command, still leaves no command.
        QTest::newRow(QByteArray(spec.longName) + "=value without a command")
            << QStringList{longName + QStringLiteral("=m.zip")} << PT(478);
    }
    // The flags of a command, too.
    for (const cli::OptionSpec &spec : cli::Options()) {
        // Options of every command, such as help, are left out, since they work alone.
        if (spec.value || spec.commands == cli::ForAll)
            continue;
        // A flag of one command, given alone, leaves no command.
        QTest::newRow(QByteArray(spec.longName) + " alone") << QStringList{spec.longName} << PT(478);
    }
}

// One line naming the misuse, one pointing to the help; nothing else is said,
// written or made.
void TstCli::usageErrors()
{
    // The key is null, so a run that got past the command line could not go on.
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = run(args, QByteArray(), QByteArray());
    // 2 is the usage exit code in every row.
    QCOMPARE(r.code, 2);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("sealpost-cli: ") + message + QLatin1Char('\n') + PT(479)
                 + QLatin1Char('\n'));
    // Nothing goes to standard output for a refused command line.
    QVERIFY(r.out.isEmpty());
    // Hidden entries count too, so not even a dot file is left.
    QCOMPARE(QDir(m_files->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// Each option without a value sets its own flag and no other: a new flag
// cannot quietly mean "accept an unverified message".
void TstCli::flagsSetOnlyTheirOwnMember()
{
    // The four flag members of the command line, in a fixed order, so two lines compare member by
    // member.
    const auto flagsOf = [](const cli::CommandLine &line) {
        return QList<bool>{line.armor, line.acceptUnverified, line.help, line.version};
    };
    // Counts the table's flags, compared with the usage after the loop.
    int flags = 0;
    for (const cli::OptionSpec &spec : cli::Options()) {
        // spec.flag is a pointer to a bool member of CommandLine; a null one means the option is
        // no flag.
        if (!spec.flag)
            continue;
        ++flags;
        // A flag that also took a value would make "--flag value" ambiguous.
        QVERIFY2(!spec.value, spec.longName);
        QStringList names{QLatin1String(spec.longName)};
        if (spec.shortName)
            names << QStringLiteral("-") + QLatin1Char(spec.shortName);
        for (const QString &name : names) {
            // A command the flag belongs to, with what that command needs (decrypt's file,
            // encrypt's --out), so the parse succeeds on the flag alone.
            const QStringList command = spec.commands & cli::ForDecrypt
                                            ? QStringList{"decrypt", "m.zip"}
                                        : spec.commands & cli::ForChecksum
                                            ? QStringList{"checksum"}
                                            : QStringList{"encrypt", "-o", "m.zip"};
            cli::CommandLine line;
            // The flag is last, after the command's own arguments.
            const cli::UsageProblem problem = cli::ParseCommandLine(command + QStringList{name}, line);
            QCOMPARE(problem.kind, cli::UsageProblem::None);
            cli::CommandLine expected;
            // The expected line sets only the flag the table names, through the same pointer to
            // member.
            expected.*(spec.flag) = true;
            // Compares all four flags, so a flag that sets a second member is caught.
            QVERIFY2(flagsOf(line) == flagsOf(expected), qPrintable(name));
            // Checked against the name too, not only the table: a table that pointed a new flag at
            // acceptUnverified would pass the line above.
            QVERIFY2(line.acceptUnverified == (name == QLatin1String("--accept-unverified")),
                     qPrintable(name));
        }
    }
    // The table is what the tool reads: it holds the four flags of the usage.
    QCOMPARE(flags, 4);
}

// The two spellings with a joined value, "--name=value" and "-xvalue", must both land in the
// member the table names.
void TstCli::valuesGoToTheirOwnMember()
{
    for (const cli::OptionSpec &spec : cli::Options()) {
        if (!spec.value)
            continue;
        const QString command = CommandFor(spec);
        // A value unique to each option, so a value stored in the wrong member shows.
        const QString value = QStringLiteral("value of ") + QLatin1String(spec.longName);
        QStringList forms{QLatin1String(spec.longName) + QLatin1Char('=') + value};
        if (spec.shortName)
            forms << QStringLiteral("-") + QLatin1Char(spec.shortName) + value;
        for (const QString &form : forms) {
            cli::CommandLine line;
            QStringList args{command, form};
            // encrypt cannot parse without --out. It is added unless --out is the option under
            // test, which would then be given twice.
            if (command == QLatin1String("encrypt") && spec.value != &cli::CommandLine::out)
                args << QStringLiteral("-o") << QStringLiteral("x");
            // The parse must succeed before its members are read.
            QCOMPARE(cli::ParseCommandLine(args, line).kind, cli::UsageProblem::None);
            // spec.value points to the QString member the option fills.
            QCOMPARE(line.*(spec.value), value);
            // A value never sets a flag.
            QVERIFY(!line.armor && !line.acceptUnverified && !line.help && !line.version);
        }
    }
}

void TstCli::argumentsAfterDoubleDash_data()
{
    // The full argument list; the expected file is in the next column.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("in");
    // After the first "--", a second is the file's name.
    QTest::newRow("a second --") << QStringList{"decrypt", "--", "--"} << "--";
    // The name of an option, after "--", is a file too.
    QTest::newRow("an option's name") << QStringList{"decrypt", "--", "-k"} << "-k";
    // Options before "--" still work; after it, "--in" is a file.
    QTest::newRow("a long option after a key file")
        << QStringList{"decrypt", "-k", "key.txt", "--", "--in"} << "--in";
}

// After "--" everything is the message file, even "--" itself.
void TstCli::argumentsAfterDoubleDash()
{
    // Every row is a decrypt command; only the file after "--" differs.
    QFETCH(QStringList, args);
    QFETCH(QString, in);
    cli::CommandLine line;
    QCOMPARE(cli::ParseCommandLine(args, line).kind, cli::UsageProblem::None);
    // The command is still decrypt whatever the file is called.
    QCOMPARE(line.command, cli::Command::Decrypt);
    QCOMPARE(line.in, in);
    // Only the row with key.txt gives --key-file, and options before "--" keep their meaning.
    QCOMPARE(line.keyFile, args.contains(QLatin1String("key.txt")) ? QStringLiteral("key.txt")
                                                                   : QString());
}

void TstCli::refusedCommandLineTouchesNoDisk_data()
{
    // The program is named so that the window program is checked too.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    // An unknown option alone is refused.
    QTest::newRow("unknown option") << "sealpost-cli" << QStringList{"--no-such-option"};
    // No arguments at all.
    QTest::newRow("no command") << "sealpost-cli" << QStringList{};
    QTest::newRow("only --") << "sealpost-cli" << QStringList{"--"};
    // decrypt's --in at the end has no value.
    QTest::newRow("option without its value") << "sealpost-cli" << QStringList{"decrypt", "--in"};
    // The window program refuses an unknown option as well.
    QTest::newRow("window, unknown option") << "sealpost" << QStringList{"--no-such-option"};
    // A file to open does not save the command line from refusal.
    QTest::newRow("window, a file and an unknown option")
        << "sealpost" << QStringList{"m.zip", "--frobnicate"};
}

// A command line that is refused makes nothing: not the cache folder under
// $HOME, not a work folder, nothing in the temporary folder.
void TstCli::refusedCommandLineTouchesNoDisk()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    // A fresh home folder: anything the refusal made there would show.
    QTemporaryDir home;
    // A fresh temporary folder, checked the same way.
    QTemporaryDir tmp;
    QProcess process;
    QProcessEnvironment env = environment(QByteArray());
    // Without a runtime folder or a cache home, a run would fall back to $HOME/.cache and then to
    // TMPDIR. Both now point at empty folders, so whatever a refused run made would show in one of
    // them.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    // Lets the window program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_files->path());
    // Either program, from the same folder as the test.
    process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, args);
    // No key is set, so a run that got past the refusal would not finish with code 2.
    QVERIFY(process.waitForFinished(60000));
    // A normal exit, not a signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    // Sockets, FIFOs and hidden entries count as well as files and folders.
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // The home folder stays empty, so no .cache was made there.
    QCOMPARE(QDir(home.path()).entryList(everything), QStringList());
    QStringList inTmp = QDir(tmp.path()).entryList(everything);
    // The window system's own runtime folder, which Qt makes in the
    // temporary folder when XDG_RUNTIME_DIR is not set, is none of ours.
    if (program == QLatin1String("sealpost"))
        inTmp.removeIf([](const QString &name) { return name.startsWith(QLatin1String("runtime-")); });
    // Anything else in the temporary folder fails the test.
    QCOMPARE(inTmp, QStringList());
    // Nor is anything made in the working folder.
    QCOMPARE(QDir(m_files->path()).entryList(everything), QStringList());
}

// Without a runtime folder the cache folder below $HOME is the work root,
// but only through folders of this user: a $HOME/.cache that is a link (as
// another account may have made it for a superuser who kept its $HOME) is
// not followed. The run goes on in the private last-resort folder and
// leaves nothing anywhere.
void TstCli::cacheFolderOnlyThroughOwnFolders()
{
    // The .cache in this home folder is made a link.
    QTemporaryDir home;
    // Where the link points; it must stay empty.
    QTemporaryDir elsewhere;
    // The last-resort parent, which must be empty after the run.
    QTemporaryDir tmp;
    // A link in place of $HOME/.cache, so the tool's cache folder would lie elsewhere if it
    // followed links.
    QVERIFY(QFile::link(elsewhere.path(), home.filePath(QStringLiteral(".cache"))));
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Made first under the usual environment, with its runtime folder.
    const QString message = encryptText("a message\n");
    QVERIFY(!message.isEmpty());

    QProcess process;
    // The usual key, but with the runtime folder and cache home removed below.
    QProcessEnvironment env = environment(kKey);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_files->path());
    process.setChildProcessModifier([] { ::setsid(); });
    // The only run without a runtime folder; it must still decrypt.
    process.start(m_program, {QStringLiteral("decrypt"), message});
    // Standard input is at its end at once; decrypt reads the named file, not standard input.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Refusing the link must not cost the run.
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("a message\n"));
    // The link was not followed, so nothing was made where it points.
    QCOMPARE(QDir(elsewhere.path()).entryList(everything), QStringList());
    // The link is left as found, and nothing else appears beside it.
    QCOMPARE(QDir(home.path()).entryList(everything), QStringList{".cache"});
    // The last-resort folder was removed when the run ended.
    QCOMPARE(QDir(tmp.path()).entryList(everything), QStringList());
}

void TstCli::keySources_data()
{
    // The key in the environment.
    QTest::addColumn<QByteArray>("envKey");      // null: not set
    // The key file's content.
    QTest::addColumn<QByteArray>("keyFile");     // null: no --key-file
    // The key file's mode bits, set with chmod.
    QTest::addColumn<int>("keyFileMode");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The key the checksum must come from.
    QTest::addColumn<QByteArray>("usedKey");
    QTest::addColumn<bool>("warned");            // the key file is readable by others
    // No key file: the variable's key is used, with no warning.
    QTest::newRow("environment") << kKey << QByteArray() << 0600 << 0 << kKey << false;
    // With both, the file's key is used, and its line break is not part of the key.
    QTest::newRow("key file wins over environment")
        << kKey << QByteArray("another key of enough length\n") << 0600 << 0
        << QByteArray("another key of enough length") << false;
    // Only the first line counts, and its CR LF end is dropped.
    QTest::newRow("first line of the key file")
        << QByteArray() << QByteArray("from the key file 123\r\nsecond line\n") << 0600 << 0
        << QByteArray("from the key file 123") << false;
    // A last line without a line break is read whole. Runs of spaces become one and the ends are
    // trimmed, so the key is "spaced key file line". An owner-only read mode is accepted.
    QTest::newRow("key file without line break")
        << QByteArray() << QByteArray("  spaced   key  file line ") << 0400 << 0
        << QByteArray("spaced key file line") << false;
    // Group read access is warned about, but the key is still used.
    QTest::newRow("key file readable by its group")
        << QByteArray() << QByteArray("a group can read this key\n") << 0640 << 0
        << QByteArray("a group can read this key") << true;
    // Read access for others is warned about even though the variable holds a key; the file still
    // wins.
    QTest::newRow("key file readable by anyone")
        << kKey << QByteArray("anyone can read this key\n") << 0604 << 0
        << QByteArray("anyone can read this key") << true;
    // With neither source and no terminal to ask, the run is refused with the usage code 2.
    QTest::newRow("no key and no terminal")
        << QByteArray() << QByteArray() << 0600 << 2 << QByteArray() << false;
}

void TstCli::keySources()
{
    QFETCH(QByteArray, envKey);
    QFETCH(QByteArray, keyFile);
    QFETCH(int, keyFileMode);
    QFETCH(int, code);
    QFETCH(QByteArray, usedKey);
    QFETCH(bool, warned);
    // checksum needs nothing but the key, which isolates where the key comes from.
    QStringList args{QStringLiteral("checksum")};
    const QString keyPath = path(QStringLiteral("key.txt"));
    // A null column means no --key-file.
    if (!keyFile.isNull()) {
        QVERIFY(writeFile(keyPath, keyFile));
        // The mode is set after writing, so the row and not the umask decides who may read the
        // file.
        QCOMPARE(::chmod(QFile::encodeName(keyPath).constData(), mode_t(keyFileMode)), 0);
        args << QStringLiteral("--key-file") << keyPath;
    }
    // envKey may be null, which leaves SEALPOST_KEY unset.
    const Run r = run(args, QByteArray(), envKey);
    QCOMPARE(r.code, code);
    if (code == 0) {
        // The printed checksum shows which key was used, in the form the row expects, for example
        // "spaced key file line" for the row without a line break.
        QCOMPARE(r.out, QByteArray::number(CRC::KeyChecksum(QString::fromUtf8(usedKey))) + '\n');
        if (warned) {
            // One line that names the file; the key is used all the same.
            QCOMPARE(r.err, PT(429).toUtf8() + ' ' + QFile::encodeName(keyPath) + '\n');
        } else {
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        }
    } else {
        // The failing row says only that there is no key.
        QCOMPARE(r.err, PT(412).toUtf8() + '\n');
    }
}

// The key taken from SEALPOST_KEY is gone from the tool's environment, where
// other processes could read it, while the tool goes on with its work.
void TstCli::keyVariableLeavesTheEnvironment()
{
    // The tool writes here once the text arrives.
    const QString out = path(QStringLiteral("env.zip"));
    // A FIFO as the text file holds the tool after it has taken its key, while the test reads its
    // environment.
    const QString fifo = path(QStringLiteral("text.fifo"));
    QProcess process;
    // Returns once the tool has opened the FIFO, so anything it does to its environment before
    // reading the text is done.
    const int writer = startUntilFifoOpened(
        process,
        {QStringLiteral("encrypt"), QStringLiteral("--out"), out, QStringLiteral("--text-file"),
         fifo},
        fifo);
    // On failure, the tool's standard error says why.
    QVERIFY2(writer >= 0, process.readAllStandardError().constData());

    // Linux lists a process's environment at /proc/<pid>/environ.
    QFile listing(QStringLiteral("/proc/%1/environ").arg(process.processId()));
    // Another process's listing can be unreadable, for instance under a restrictive /proc.
    const bool readable = listing.open(QIODevice::ReadOnly);
    // Read while the tool still waits on the FIFO.
    const QByteArray variables = readable ? listing.readAll() : QByteArray();
    listing.close();
    // XDG_CONFIG_HOME shows that the listing is the tool's.
    const bool listed = variables.contains(QFile::encodeName(m_config.path()));

    // Exactly 30 bytes, the length of the text.
    QCOMPARE(::write(writer, "sealed with the variable's key", 30), ssize_t(30));
    ::close(writer);
    // Closing the writer gave the tool end of file, so it now finishes.
    QVERIFY(process.waitForFinished(120000));
    // The run succeeds even though its key variable is gone.
    QCOMPARE(process.exitCode(), 0);
    // Skipped only after the tool has finished, so no process is left running.
    if (!readable || !listed)
        QSKIP("the environment of the running tool cannot be read here");
    // The key's text no longer appears anywhere in the listing.
    QVERIFY(!variables.contains(kKey));

    // The variable's key was the one used.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("--in"), out});
    // The file decrypts with kKey, the variable's key, which the decrypt run gets by default.
    QCOMPARE(d.code, 0);
    QCOMPARE(d.out, QByteArray("sealed with the variable's key"));
}

void TstCli::keyOnTheTerminal_data()
{
    // The bytes typed at the prompt.
    QTest::addColumn<QByteArray>("typed");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The key ended by Enter.
    QTest::newRow("key typed") << kKey + '\n' << 0;
    // \x03 is Ctrl+C, which the terminal turns into SIGINT. The tool ends with 130, a normal exit,
    // after putting the echo back.
    QTest::newRow("Ctrl+C at the prompt") << QByteArray("half a ke\x03") << 130;
}

// The key asked for on a terminal: not echoed, and the echo comes back however
// the prompt ends.
void TstCli::keyOnTheTerminal()
{
    // What the row types at the prompt.
    QFETCH(QByteArray, typed);
    QFETCH(int, code);
    // A new terminal for each row.
    PseudoTerminal terminal;
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal");
    // Echo starts on, so its being off later can only be the tool's doing.
    QVERIFY(terminal.settings().c_lflag & ECHO);
    // Signals start on, so Ctrl+C reaches the tool as SIGINT.
    QVERIFY(terminal.settings().c_lflag & ISIG);

    QProcess process;
    // Only checksum, which needs the key and nothing more.
    QVERIFY(startOnTerminal(process, terminal, {QStringLiteral("checksum")}));

    // Program text 413 is what the tool shows before reading the key; the test waits for it before
    // typing.
    QVERIFY2(terminal.waitFor(PT(413).toUtf8(), process) >= 0, terminal.shown.constData());
    // While the tool waits for the key, the terminal's echo is off.
    QVERIFY(!(terminal.settings().c_lflag & ECHO));

    // Typed only after the prompt, so the echo is already off.
    QVERIFY(terminal.type(typed));
    // One minute for the tool to finish, in either row.
    QVERIFY(process.waitForFinished(60000));
    // Drains what the tool showed after the key, such as its line break.
    terminal.read(100);
    // A normal exit in both rows, not death by the signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    // Echo is back after a key and after Ctrl+C alike.
    QVERIFY(terminal.settings().c_lflag & ECHO);
    // The first nine bytes, "correct h" or "half a ke", were never shown on the terminal.
    QVERIFY2(!terminal.shown.contains(typed.left(9)), terminal.shown.constData());
    // Only a key read whole gives a checksum; after Ctrl+C nothing is printed.
    if (code == 0)
        QCOMPARE(process.readAllStandardOutput(),
                 QByteArray::number(CRC::KeyChecksum(QString::fromUtf8(kKey))) + '\n');
    else
        QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TstCli::encryptOnTheTerminal_data()
{
    // The key typed at the second prompt.
    QTest::addColumn<QByteArray>("again");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The same key twice is accepted.
    QTest::newRow("the same key twice") << kKey << 0;
    // Spaces are compared as the key rules count them, so this matches kKey.
    QTest::newRow("the same key, spaced differently") << QByteArray("  correct horse  battery staple ") << 0;
    // One letter apart is refused with the usage code, and no file is made.
    QTest::newRow("two different keys") << QByteArray("correct horse battery stable") << 2;
}

// A new key is asked for twice; the message typed on the terminal is ended
// with Ctrl+D, which the tool says before it reads.
void TstCli::encryptOnTheTerminal()
{
    // The key typed at the second prompt.
    QFETCH(QByteArray, again);
    QFETCH(int, code);
    // A new terminal for each row.
    PseudoTerminal terminal;
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal");
    // Made only when both keys match.
    const QString out = path(QStringLiteral("typed.zip"));
    QProcess process;
    // The terminal is also standard input, so the message itself is typed.
    QVERIFY(startOnTerminal(process, terminal,
                            {QStringLiteral("encrypt"), QStringLiteral("-o"), out}, true));

    // The first key prompt.
    qsizetype at = terminal.waitFor(PT(413).toUtf8(), process);
    // The test fails here if the prompt never showed.
    QVERIFY2(at >= 0, terminal.shown.constData());
    // The first key ends with Enter.
    QVERIFY(terminal.type(kKey + '\n'));
    // Searched from the first prompt's position, so the second prompt, program text 481, must come
    // after it.
    at = terminal.waitFor(PT(481).toUtf8(), process, at);
    // The second prompt must show too.
    QVERIFY2(at >= 0, terminal.shown.constData());
    // The second key ends with Enter as well.
    QVERIFY(terminal.type(again + '\n'));
    if (code == 0) {
        // The prompt's line ends once the key is read; what is typed after
        // that is the message.
        QVERIFY(terminal.waitFor("\n", process, at) >= 0);
        // One minute to see the tool's notice on standard error.
        QDeadlineTimer deadline(60000);
        // Gathers standard error as it arrives.
        QByteArray err;
        // The message is typed only after the tool says, in program text 483, how to end it.
        // Anything typed earlier could be read as part of a key.
        while (!err.contains(PT(483).toUtf8()) && !deadline.hasExpired()
               && process.state() == QProcess::Running) {
            // Waits at most 50 ms for more standard error.
            process.waitForReadyRead(50);
            err += process.readAllStandardError();
        }
        // The notice is the only line on standard error.
        QCOMPARE(err, PT(483).toUtf8() + '\n');
        // \x04 is Ctrl+D, which ends the input after the line before it.
        QVERIFY(terminal.type("typed on the terminal\n\x04"));
    }
    // One minute for the tool to finish.
    QVERIFY(process.waitForFinished(60000));
    // A normal exit, not a signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);
    // No part of either key was echoed.
    QVERIFY2(!terminal.shown.contains("horse"), terminal.shown.constData());
    if (code != 0) {
        // Mismatched keys give program text 482 as the only line, and no output file.
        QCOMPARE(process.readAllStandardError(), PT(482).toUtf8() + '\n');
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    // The typed message decrypts with kKey, the key typed twice.
    const Run d = run({QStringLiteral("decrypt"), out});
    QCOMPARE(d.code, 0);
    QCOMPARE(d.out, QByteArray("typed on the terminal\n"));
}

// Decryption asks once, and reads the message file named, not the terminal.
void TstCli::decryptAsksForTheKeyOnce()
{
    // Made before the terminal, under the default key.
    const QString message = encryptText("asked once");
    QVERIFY(!message.isEmpty());
    PseudoTerminal terminal;
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal");
    QProcess process;
    // The terminal is standard input, yet the named file is read, not the terminal.
    QVERIFY(startOnTerminal(process, terminal, {QStringLiteral("decrypt"), message}, true));
    // The key is asked for on the terminal.
    QVERIFY2(terminal.waitFor(PT(413).toUtf8(), process) >= 0, terminal.shown.constData());
    // The key ends with Enter.
    QVERIFY(terminal.type(kKey + '\n'));
    // One minute for the tool to finish.
    QVERIFY(process.waitForFinished(60000));
    // Drains what the tool showed last.
    terminal.read(100);
    // The key typed was the one used to encrypt.
    QCOMPARE(process.exitCode(), 0);
    // The message as encrypted, byte for byte.
    QCOMPARE(process.readAllStandardOutput(), QByteArray("asked once"));
    // Decryption asks only once.
    QCOMPARE(terminal.shown.count(PT(413).toUtf8()), 1);
    // A key to decrypt with is not confirmed: the second prompt never shows.
    QVERIFY(!terminal.shown.contains(PT(481).toUtf8()));
}

void TstCli::binaryDataRefusesTheTerminal_data()
{
    // The arguments of the run.
    QTest::addColumn<QStringList>("args");
    // True where the terminal is standard input, false where it is standard output.
    QTest::addColumn<bool>("terminalIsInput");
    // The expected standard error, without its final line break.
    QTest::addColumn<QString>("message");
    // Binary output points to the armored form, which a terminal may show.
    const QString toTerminal = PT(480) + QLatin1Char('\n') + PT(540);
    // The short form of writing to standard output.
    QTest::newRow("encrypt -o -") << QStringList{"encrypt", "-o", "-"} << false << toTerminal;
    // The joined long form.
    QTest::newRow("encrypt --out=-") << QStringList{"encrypt", "--out=-"} << false << toTerminal;
    // "-" names standard input explicitly.
    QTest::newRow("decrypt -") << QStringList{"decrypt", "-"} << true << PT(484);
    // With no file named, decrypt reads standard input.
    QTest::newRow("decrypt without input") << QStringList{"decrypt"} << true << PT(484);
}

// An encrypted file is never written to a terminal, nor read from one typed;
// neither is a file named "-" made. Nothing is asked first.
void TstCli::binaryDataRefusesTheTerminal()
{
    // The arguments of the run.
    QFETCH(QStringList, args);
    // Whether the terminal is the run's input or its output.
    QFETCH(bool, terminalIsInput);
    // The expected standard error.
    QFETCH(QString, message);
    // A new terminal for each row.
    PseudoTerminal terminal;
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal");
    // No key is set, so a run that got past the check would ask for one.
    QProcess process;
    // The terminal takes the side the row tests; the other channel stays a pipe.
    QVERIFY(startOnTerminal(process, terminal, args, terminalIsInput, !terminalIsInput));
    // The refusal comes without any typing.
    QVERIFY(process.waitForFinished(60000));
    // Drains what the terminal showed.
    terminal.read(100);
    // The usage exit code.
    QCOMPARE(process.exitCode(), 2);
    // Exactly the row's message on standard error.
    QCOMPARE(process.readAllStandardError(), message.toUtf8() + '\n');
    // The refusal comes before any key prompt.
    QVERIFY2(!terminal.shown.contains(PT(413).toUtf8()), terminal.shown.constData());
    // No file, including one named "-", is made in the working folder.
    QCOMPARE(QDir(m_files->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TstCli::keyRules_data()
{
    // The key given through the environment.
    QTest::addColumn<QByteArray>("key");
    // 2 for a key the rules refuse, 0 for one they accept.
    QTest::addColumn<int>("code");
    // Spaces do not count: 15 letters are one short of the lower bound.
    QTest::newRow("15 significant") << QByteArray("abcde fghij klmno") << 2;
    // One letter more, 16, is accepted.
    QTest::newRow("16 significant") << QByteArray("abcde fghij klmnop") << 0;
    // 64 is the upper bound, accepted.
    QTest::newRow("64 significant") << QByteArray(64, 'k') << 0;
    // 65 is refused.
    QTest::newRow("65 significant") << QByteArray(65, 'k') << 2;
    // 15 letters with tabs between them are refused, so tabs do not count either.
    QTest::newRow("tabs do not count") << QByteArray("a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to") << 2;
    // 16 Cyrillic capitals count as 16 letters, with the space not counted.
    QTest::newRow("16 Cyrillic capitals") << QString::fromUtf8("АБВГДЕЖЗ ИЙКЛМНОП").toUtf8() << 0;
    // A sharp s counts as one letter, not as the two of "ss", so 15 are refused.
    QTest::newRow("15 sharp s are 15") << QString::fromUtf8("ßßßßßßßßßßßßßßß").toUtf8() << 2;
    // Five letters each with a combining mark count as five, not ten; with the other ten letters
    // that makes 15, refused.
    QTest::newRow("decomposed letters count once")
        << QString::fromUtf8("c\u0327c\u0327c\u0327c\u0327c\u0327 abcdefghij").toUtf8() << 2;
    // 8 and 7 letters, 15 in all; the no-break space and zero-width space are not counted.
    QTest::newRow("no-break and zero-width spaces do not count")
        << QString::fromUtf8("abcdefgh\u00A0ijklmno\u200B").toUtf8() << 2;
}

void TstCli::keyRules()
{
    // The key given through the environment.
    QFETCH(QByteArray, key);
    // The expected exit code, the same for checksum and for encryption.
    QFETCH(int, code);
    // checksum applies the key rules without any message to read.
    const Run r = run({QStringLiteral("checksum")}, QByteArray(), key);
    // The same code as the rules expect.
    QCOMPARE(r.code, code);
    // The refusal gives program text 411 as its only line.
    if (code == 2)
        QCOMPARE(r.err, PT(411).toUtf8() + '\n');

    // The same rules hold for encryption: nothing is written with a bad key.
    const QString out = path(QStringLiteral("k.zip"));
    // The same key, now for encryption.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("--out"), out}, "text", key);
    // Encryption gives the same code as checksum.
    QCOMPARE(e.code, code);
    // A file exists exactly when the key was accepted.
    QCOMPARE(QFileInfo::exists(out), code == 0);
}

void TstCli::suggestKey_data()
{
    // Extra arguments after "suggest-key".
    QTest::addColumn<QStringList>("args");
    // The value of LC_ALL for the run.
    QTest::addColumn<QString>("locale");
    // The number of words expected.
    QTest::addColumn<int>("words");
    // Whether the words come from the German list.
    QTest::addColumn<bool>("german");
    // With no options, six words from the English list in a C locale.
    QTest::newRow("default") << QStringList{} << "C.UTF-8" << 6 << false;
    // --words with a separate value.
    QTest::newRow("five words") << QStringList{"--words", "5"} << "C.UTF-8" << 5 << false;
    // --words with a joined value.
    QTest::newRow("eight words") << QStringList{"--words=8"} << "C.UTF-8" << 8 << false;
    // --language picks the list whatever the locale.
    QTest::newRow("German asked for") << QStringList{"--language", "de"} << "C.UTF-8" << 6 << true;
    // A German locale picks the German list on its own.
    QTest::newRow("German environment") << QStringList{} << "de_DE.UTF-8" << 6 << true;
    // An explicit language wins over the locale.
    QTest::newRow("English asked for in a German environment")
        << QStringList{"--language=en", "--words", "7"} << "de_DE.UTF-8" << 7 << false;
}

// Standard error without the notice Qt (6.8 and later) prints when the
// environment names a locale the system has not installed (a minimal Debian
// has only C.UTF-8) and it falls back to C.UTF-8: that notice is the
// system's, not the tool's.
static QByteArray WithoutQtLocaleNotice(QByteArray err)
{
    // Only the first notice is removed. Text before and after it is kept, so "A" + notice + "B"
    // becomes "AB".
    const qsizetype start = err.indexOf("Detected locale \"");
    // The notice's last line, kept with its line break.
    const QByteArray last = "for more information.\n";
    // The end is searched for only after the start, so a stray closing line elsewhere does not
    // count.
    const qsizetype end = start < 0 ? -1 : err.indexOf(last, start);
    // A start without an end leaves the text as it is.
    if (end < 0)
        return err;
    // Removes from the start of the notice through the end of its last line.
    return err.remove(start, end + last.size() - start);
}

// A suggested key: the words asked for, each from the list of its language,
// one space apart, a key the key rules accept and the strength warning
// leaves alone.
void TstCli::suggestKey()
{
    // Extra arguments after "suggest-key".
    QFETCH(QStringList, args);
    // The row's locale.
    QFETCH(QString, locale);
    // The number of words expected.
    QFETCH(int, words);
    // Which list the words must come from.
    QFETCH(bool, german);
    // No key at all: suggest-key needs none. setUp runs after environment(), so the row's LC_ALL
    // replaces the default C.UTF-8.
    const Run r = run(QStringList{QStringLiteral("suggest-key")} + args, QByteArray(), QByteArray(),
                      [&locale](QProcess &process) {
                          // The environment run() has just set.
                          QProcessEnvironment env = process.processEnvironment();
                          // Overrides the C.UTF-8 set by environment().
                          env.insert(QStringLiteral("LC_ALL"), locale);
                          // The changed environment takes effect before the start.
                          process.setProcessEnvironment(env);
                      });
    // suggest-key succeeds with or without a key.
    QCOMPARE(r.code, 0);
    // Nothing else may appear on standard error.
    QVERIFY2(WithoutQtLocaleNotice(r.err).isEmpty(), r.err.constData());
    // One line, ended by a line break.
    QVERIFY(r.out.endsWith('\n'));
    // The key without its line break.
    const QString key = QString::fromUtf8(r.out).chopped(1);
    // Words one space apart: a double space would give an empty word, which no list holds.
    const QStringList drawn = key.split(QLatin1Char(' '));
    // The number of words asked for, or the default.
    QCOMPARE(drawn.size(), words);
    // The list of the row's language, as the program holds it.
    const QStringList &list = SuggestedKey::Words(german ? SuggestedKey::WordList::German
                                                         : SuggestedKey::WordList::English);
    // The list length is fixed, so a list cut short or padded fails here.
    QCOMPARE(list.size(), 7776);
    // Every word drawn comes from that list.
    for (const QString &word : drawn)
        QVERIFY2(list.contains(word), qPrintable(word));

    // The key rules accept the suggested key as given, spaces included.
    const Run checksum = run({QStringLiteral("checksum")}, QByteArray(), r.out.chopped(1));
    // checksum succeeds, so the rules accept it.
    QCOMPARE(checksum.code, 0);
    // A file for the encryption check below.
    const QString out = path(QStringLiteral("suggested.zip"));
    // Encryption with the suggested key succeeds.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("--out"), out}, "text",
                      r.out.chopped(1));
    // The suggested key opens a file.
    QCOMPARE(e.code, 0);
    // No warning, since the strength check leaves suggested keys alone.
    QVERIFY2(e.err.isEmpty(), e.err.constData());
}

void TstCli::suggestedKeysDiffer()
{
    // Two separate runs, with no state shared between them.
    const Run first = run({QStringLiteral("suggest-key")}, QByteArray(), QByteArray());
    const Run second = run({QStringLiteral("suggest-key")}, QByteArray(), QByteArray());
    // Both runs succeed.
    QCOMPARE(first.code, 0);
    QCOMPARE(second.code, 0);
    // A generator started from the same state in each run would print the same key twice.
    QVERIFY(first.out != second.out);
}

void TstCli::weakKeyWarning_data()
{
    // A key that encrypts without error.
    QTest::addColumn<QByteArray>("key");
    // Besides 0, the number is the program text the warning uses for the reason.
    QTest::addColumn<int>("reason");  // program text of the reason, 0 for no warning
    // One letter over and over.
    QTest::newRow("one letter repeated") << QByteArray("aaaaaaaaaaaaaaaa") << 647;
    // The same word twice.
    QTest::newRow("a word twice") << QByteArray("passwordpassword") << 647;
    // Case and spaces do not hide a repeat.
    QTest::newRow("a word twice, spaced and in capitals") << QByteArray("PASSWORD password") << 647;
    // A run of digits is the second kind of reason.
    QTest::newRow("digits in a row") << QByteArray("1234567890123456") << 648;
    // Keyboard rows are the third.
    QTest::newRow("keyboard rows, known as passwords") << QByteArray("qwertyuiopasdfgh") << 649;
    // So are common words and passwords.
    QTest::newRow("common words") << QByteArray("iloveyou12345678") << 649;
    // The alphabet in order, like the digits.
    QTest::newRow("the alphabet") << QByteArray("abcdefghijklmnop") << 648;
    // Common words, four of them, draw no warning.
    QTest::newRow("four common words") << QByteArray("correct horse battery staple") << 0;
    // A long random key draws none either.
    QTest::newRow("long random") << QByteArray("Caf8yc6OPWZ+7etEOHph53JE") << 0;
}

// A key that is easy to guess is warned about on standard error; the
// message is made all the same, and the exit code does not change.
void TstCli::weakKeyWarning()
{
    // The key under test.
    QFETCH(QByteArray, key);
    // The expected reason's program text, or 0.
    QFETCH(int, reason);
    // Written in each row.
    const QString out = path(QStringLiteral("warned.zip"));
    // A warned key still encrypts, with exit code 0.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("--out"), out}, "the plans", key);
    // The warning does not change the exit code.
    QCOMPARE(e.code, 0);
    // Two lines: a sentence made of text 646, the reason's text and text 652, joined by single
    // spaces; then text 658.
    const QString warning = reason == 0
        ? QString()
        : PT(646) + QLatin1Char(' ') + PT(reason) + QLatin1Char(' ') + PT(652) + QLatin1Char('\n')
              + PT(658) + QLatin1Char('\n');
    // Exactly the warning, or nothing at all.
    QCOMPARE(QString::fromUtf8(e.err), warning);
    // The same key opens the file.
    const Run d = run({QStringLiteral("decrypt"), out}, QByteArray(), key);
    // Decryption succeeds.
    QCOMPARE(d.code, 0);
    // The message decrypts unchanged.
    QCOMPARE(d.out, QByteArray("the plans"));
    // Only a new key is judged: decryption says nothing about it.
    QVERIFY2(d.err.isEmpty(), d.err.constData());
}

void TstCli::everyKeyLetterCounts_data()
{
    // The key used to decrypt.
    QTest::addColumn<QByteArray>("decryptKey");
    // 3 for a wrong key, 0 for one that opens.
    QTest::addColumn<int>("code");
    // The Latin half alone is a wrong key, exit code 3, so the Cyrillic letters are part of the
    // key.
    QTest::newRow("only the Latin letters") << QByteArray("abcdefghijklmnop") << 3;
    // The Cyrillic in lower case and the Latin in upper case open the file: case does not count,
    // in either script.
    QTest::newRow("other case")
        << QString::fromUtf8("абвгдежзийклмнопрABCDEFGHIJKLMNOP").toUtf8() << 0;
    // Spaces, a no-break space, a zero-width space and a tab inserted anywhere do not count.
    QTest::newRow("spaces of every kind")
        << QString::fromUtf8("АБВГ ДЕЖЗ\u00A0ИЙКЛ\u200BМНОПР\tabcd efgh ijkl mnop").toUtf8() << 0;
}

// A message encrypted under a key with Cyrillic capitals opens only with
// those letters, in either case.
void TstCli::everyKeyLetterCounts()
{
    // The key used to decrypt.
    QFETCH(QByteArray, decryptKey);
    // The expected exit code.
    QFETCH(int, code);
    // 17 Cyrillic capitals followed by 16 Latin letters.
    const QByteArray key = QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРabcdefghijklmnop").toUtf8();
    // Written once per row.
    const QString out = path(QStringLiteral("cyrillic.zip"));
    // The key is accepted, so the file is made.
    QCOMPARE(run({QStringLiteral("encrypt"), QStringLiteral("--out"), out}, "under a Cyrillic key", key)
                 .code,
             0);

    // The row's key is used to decrypt.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("--in"), out}, QByteArray(),
                      decryptKey);
    // The expected exit code.
    QCOMPARE(d.code, code);
    // Only a key that opens the file prints its text.
    QCOMPARE(d.out, code == 0 ? QByteArray("under a Cyrillic key") : QByteArray());

    // The checksum tells the two keys apart exactly when the message does.
    const Run a = run({QStringLiteral("checksum")}, QByteArray(), key);
    // The checksum of the row's key.
    const Run b = run({QStringLiteral("checksum")}, QByteArray(), decryptKey);
    // Both checksum runs succeed.
    QCOMPARE(a.code, 0);
    QCOMPARE(b.code, 0);
    // Equal checksums exactly when decryption succeeded: the checksum ignores case and spaces just
    // as the key does.
    QCOMPARE(a.out == b.out, code == 0);
}

void TstCli::roundTripFromStandardInput_data()
{
    // What is fed on standard input.
    QTest::addColumn<QByteArray>("input");
    // What decryption must print.
    QTest::addColumn<QByteArray>("output");
    // LF line breaks stay LF.
    QTest::newRow("LF") << QByteArray("first\nsecond\n") << QByteArray("first\nsecond\n");
    // CR LF comes back as LF.
    QTest::newRow("CRLF becomes LF") << QByteArray("first\r\nsecond\r\n")
                                     << QByteArray("first\nsecond\n");
    // Spaces at both ends are dropped.
    QTest::newRow("spaces trimmed") << QByteArray("   padded   ") << QByteArray("padded");
    // UTF-8 text comes back unchanged.
    QTest::newRow("UTF-8") << QStringLiteral("Grüße, 你好 €\n").toUtf8()
                           << QStringLiteral("Grüße, 你好 €\n").toUtf8();
    // A UTF-8 byte-order mark at the start is not part of the text.
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFtext")
                                             << QByteArray("text");
    // A byte that is not valid UTF-8 is read as a Latin-1 character and comes back as the UTF-8
    // "é".
    QTest::newRow("Latin-1 bytes kept as characters") << QByteArray("caf\xE9")
                                                      << QStringLiteral("café").toUtf8();
}

void TstCli::roundTripFromStandardInput()
{
    // The standard input of the encrypt run.
    QFETCH(QByteArray, input);
    // What decryption must print.
    QFETCH(QByteArray, output);
    // Encrypted from standard input.
    const QString out = encryptText(input);
    // Encryption succeeded.
    QVERIFY(!out.isEmpty());
    // The file as written.
    const QByteArray file = readFile(out);
    // The file starts with a zip local file header.
    QCOMPARE(file.left(4), QByteArray("PK\x03\x04"));

    // Decrypted with --in.
    const Run r = run({QStringLiteral("decrypt"), QStringLiteral("--in"), out});
    // The round trip succeeds.
    QCOMPARE(r.code, 0);
    // The text as the row expects.
    QCOMPARE(r.out, output);
    // Nothing on standard error.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
}

void TstCli::roundTripWithTextFileAndAttachment()
{
    // A text file with a CR LF line break.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), "From a file.\r\n"));
    // 100,000 bytes with a pattern rather than random ones, so a failure can be reproduced.
    QByteArray data(100000, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 3);
    // The name has capitals; it comes back in lower case as data.bin.
    QVERIFY(writeFile(path(QStringLiteral("Data.BIN")), data));
    // The same file, named in full for the decrypt run.
    const QString out = path(QStringLiteral("with.zip"));
    // Relative names, resolved from the working folder.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("--out"), QStringLiteral("with.zip"),
                       QStringLiteral("--text-file"), QStringLiteral("text.txt"),
                       QStringLiteral("--attach"), QStringLiteral("Data.BIN")});
    // Encryption with a text file and an attached file succeeds.
    QCOMPARE(e.code, 0);
    // Nothing on standard error.
    QVERIFY2(e.err.isEmpty(), e.err.constData());

    // The save folder must exist before the run.
    QDir(m_files->path()).mkdir(QStringLiteral("inbox"));
    // The full path of the save folder.
    const QString inbox = path(QStringLiteral("inbox"));
    // A file already there under the name the attachment comes back with.
    QVERIFY(writeFile(inbox + QStringLiteral("/data.bin"), "already here"));
    // --save-dir names the folder relative to the working folder.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("--in"), out,
                       QStringLiteral("--save-dir"), QStringLiteral("inbox")});
    // Decryption succeeds.
    QCOMPARE(d.code, 0);
    // The text file's CR LF came back as LF.
    QCOMPARE(d.out, QByteArray("From a file.\n"));
    // The name already taken gets " (2)" before its extension.
    const QString saved = inbox + QStringLiteral("/data (2).bin");
    // Standard error names where the attachment was saved, with its full path.
    QCOMPARE(d.err, (PT(37) + QStringLiteral(": ") + saved).toUtf8() + '\n');
    // The attached bytes come back unchanged.
    QCOMPARE(readFile(saved), data);
    // The file already there is untouched.
    QCOMPARE(readFile(inbox + QStringLiteral("/data.bin")), QByteArray("already here"));
}

void TstCli::appendedFileWithoutSaveDirIsOnlyNamed()
{
    // A short file to attach.
    QVERIFY(writeFile(path(QStringLiteral("notes.txt")), "notes"));
    // The message file.
    const QString out = path(QStringLiteral("m.zip"));
    // The attachment is named by its full path, yet comes back named by its file name alone.
    QCOMPARE(run({QStringLiteral("encrypt"), QStringLiteral("--out"), out, QStringLiteral("--attach"),
                  path(QStringLiteral("notes.txt"))},
                 "see notes")
                 .code,
             0);
    // Removed, so a file under that name after decryption could only have been written by the
    // tool.
    QVERIFY(QFile::remove(path(QStringLiteral("notes.txt"))));
    // Decrypted without --save-dir.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("--in"), out});
    // Decryption succeeds.
    QCOMPARE(d.code, 0);
    // The message is printed.
    QCOMPARE(d.out, QByteArray("see notes"));
    // Standard error names the attached file, program text 17, with its bare name.
    QCOMPARE(d.err, (PT(17) + QStringLiteral(": notes.txt")).toUtf8() + '\n');
    // No file was written in the working folder.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("notes.txt"))));
}

// The window shows the message before it saves the appended file; so does the
// tool, and a file that cannot be saved does not cost the message.
void TstCli::messageShownWhenAppendedFileCannotBeSaved()
{
    // Nobody, the superuser included, creates a file at the top of the
    // process file system.
    const QString inbox = QStringLiteral("/proc");
    // Where there is no /proc, there is no folder that refuses every file.
    if (!QFileInfo(inbox).isDir())
        QSKIP("no /proc here");
    // Built in the container's own form, with "notes.bin" appended, so the test needs no real
    // attachment file.
    const QByteArray container = EncDecMsg2::WithDigest(
        EncDecMsg2::ContainerHead("read this even so", "notes.bin") + "appended data");
    // The sealed file.
    const QString input = path(QStringLiteral("unsaved.zip"));
    // Sealed under kKey, which the run gets by default.
    QVERIFY(writeFile(input, seal(container)));

    // Saving into /proc fails for any user.
    const Run r = run({QStringLiteral("decrypt"), QStringLiteral("--in"), input,
                       QStringLiteral("--save-dir"), inbox},
                      QByteArray(), kKey,
                      [](QProcess &process) {
                          // Merged channels keep the order in which the tool wrote to each.
                          process.setProcessChannelMode(QProcess::MergedChannels);
                      });
    // A failed save is code 5 even though the message was shown.
    QCOMPARE(r.code, 5);
    // Both channels in the order written: the message, then the failure.
    QCOMPARE(r.out, "read this even so" + (PT(31) + QLatin1Char(' ') + inbox).toUtf8() + '\n');
    // The failed save left nothing behind.
    QVERIFY(!QFileInfo::exists(inbox + QStringLiteral("/notes.bin")));
}

void TstCli::standardOutputWriteFailures_data()
{
    // The run's arguments; the decrypt row gets its file below.
    QTest::addColumn<QStringList>("args");
    // Decryption's printed message.
    QTest::newRow("decrypted message")
        << QStringList{QStringLiteral("decrypt"), QStringLiteral("--in")};
    // checksum's one line.
    QTest::newRow("checksum") << QStringList{QStringLiteral("checksum")};
    // The usage text.
    QTest::newRow("usage") << QStringList{QStringLiteral("--help")};
    // The version line.
    QTest::newRow("version") << QStringList{QStringLiteral("--version")};
}

// Output that cannot be written fails the run: a full disk must not pass for a
// message written.
void TstCli::standardOutputWriteFailures()
{
    // The row's arguments.
    QFETCH(QStringList, args);
    // Only where /dev/full exists.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    // The decrypt row ends in "--in" and needs its file added.
    if (args.last() == QLatin1String("--in")) {
        // A message file to decrypt.
        const QString message = encryptText("lost on a full disk");
        // Encryption succeeded.
        QVERIFY(!message.isEmpty());
        // The file is named after --in.
        args << message;
    }
    // Every write to /dev/full fails with ENOSPC.
    const Run r = run(args, QByteArray(), kKey, [](QProcess &process) {
        // Standard output goes to /dev/full.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    });
    // 5, the code for a file that cannot be written, even where the output was only the usage or
    // the version.
    QCOMPARE(r.code, 5);
    // Program text 428, then the system's own text for ENOSPC on a line of its own.
    QCOMPARE(r.err, PT(428).toUtf8() + '\n' + QByteArray(std::strerror(ENOSPC)) + '\n');
}

void TstCli::decryptFailures_data()
{
    // What the row does to the file or the arguments.
    QTest::addColumn<QString>("damage");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The start of the expected standard error; empty for no check.
    QTest::addColumn<QString>("message");
    // The two lines every damaged file shares.
    const QString damaged = PT(148) + QLatin1Char('\n') + PT(151);
    // A wrong key has exit code 3 and messages of its own.
    QTest::newRow("wrong key") << "wrong key" << 3
                               << PT(148) + QLatin1Char('\n') + PT(153) + QLatin1Char('\n') + PT(154);
    // A flipped bit is damage, exit code 4.
    QTest::newRow("flipped bit") << "flip" << 4 << damaged;
    // One byte short is damage too.
    QTest::newRow("truncated") << "truncate" << 4 << damaged;
    // A file of another kind is damage as well.
    QTest::newRow("foreign file") << "foreign" << 4 << damaged;
    // Ends within its header: a different message.
    QTest::newRow("ends within its header") << "header only" << 4 << PT(408);
    // Too short even to read the byte the test reads its header size from.
    QTest::newRow("under 12 bytes") << "tiny" << 4 << PT(408);
    // A missing input is an input/output failure, code 5; the system's wording is not compared.
    QTest::newRow("missing input") << "missing" << 5 << QString();
    // A missing save folder is code 5 too.
    QTest::newRow("save folder missing") << "no folder" << 5 << PT(415);
}

void TstCli::decryptFailures()
{
    // The row's damage.
    QFETCH(QString, damage);
    // The expected exit code.
    QFETCH(int, code);
    // The start of the expected standard error.
    QFETCH(QString, message);
    // A good file first.
    const QString good = encryptText("the message");
    // Encryption succeeded.
    QVERIFY(!good.isEmpty());
    // The file's bytes, damaged in place below.
    QByteArray bytes = readFile(good);
    // The test reads byte 11 as an unsigned size, h: "header only" keeps exactly h bytes, and
    // "flip" changes a byte 200 bytes past that point.
    const int h = static_cast<unsigned char>(bytes.at(11));
    // The key unless the row changes it.
    QByteArray key = kKey;
    // Extra arguments, for the "no folder" row.
    QStringList extra;
    if (damage == QLatin1String("wrong key"))
        key = "a different key of some length";
    else if (damage == QLatin1String("flip"))
        bytes[h + 200] = char(bytes.at(h + 200) ^ 0x10);
    else if (damage == QLatin1String("truncate"))
        bytes.chop(1);
    else if (damage == QLatin1String("foreign"))
        bytes = QByteArray("%PDF-1.4 not a message at all").repeated(10);
    else if (damage == QLatin1String("header only"))
        bytes = bytes.left(h);
    else if (damage == QLatin1String("tiny"))
        bytes = "PK\x03\x04";
    else if (damage == QLatin1String("no folder"))
        extra << QStringLiteral("--save-dir") << path(QStringLiteral("nowhere"));
    // Each damaged file goes under the same name.
    const QString input = path(QStringLiteral("input.zip"));
    // The "missing" row writes no file.
    if (damage != QLatin1String("missing"))
        QVERIFY(writeFile(input, bytes));

    // The row's key and any extra arguments.
    const Run r = run(QStringList{QStringLiteral("decrypt"), QStringLiteral("--in"), input} + extra,
                      QByteArray(), key);
    // The row's exit code.
    QCOMPARE(r.code, code);
    // No row prints anything, not even "no folder", whose save folder is missing before the
    // message would be shown.
    QVERIFY(r.out.isEmpty());
    // Every failure says something.
    QVERIFY(!r.err.isEmpty());
    // Rows with no message check only the code.
    if (!message.isEmpty())
        QVERIFY2(r.err.startsWith(message.toUtf8()), r.err.constData());
}

void TstCli::encryptFailures_data()
{
    // What the row sets up before the run.
    QTest::addColumn<QString>("setup");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The start of the expected standard error.
    QTest::addColumn<QString>("message");
    // A message of spaces only is empty.
    QTest::newRow("empty message") << "empty" << 2 << PT(120);
    // An existing output is kept.
    QTest::newRow("output exists") << "exists" << 5 << PT(410);
    // So is a link to nothing.
    QTest::newRow("output is a dangling link") << "dangling link" << 5 << PT(410);
    // A missing attachment is code 5.
    QTest::newRow("attachment missing") << "missing attachment" << 5 << PT(47);
    // An empty attachment is refused with code 2.
    QTest::newRow("attachment empty") << "empty attachment" << 2 << PT(50);
    // A device is refused as an attachment.
    QTest::newRow("attachment a device") << "null attachment" << 2 << PT(416);
    // An attachment of the size this row uses is refused.
    QTest::newRow("attachment too large") << "large attachment" << 2 << PT(405);
    // A missing text file is code 5.
    QTest::newRow("text file missing") << "missing text" << 5 << PT(47);
    // A folder that does not exist is code 5.
    QTest::newRow("output folder missing") << "no folder" << 5 << PT(32);
    // A text of 100,000 bytes is one more than the bound.
    QTest::newRow("text over 99,999 bytes") << "long text" << 2 << PT(407);
}

void TstCli::encryptFailures()
{
    // The row's setup.
    QFETCH(QString, setup);
    // The expected exit code.
    QFETCH(int, code);
    // The start of the expected standard error.
    QFETCH(QString, message);
    // The output, changed only by the "no folder" row.
    QString out = path(QStringLiteral("out.zip"));
    // The arguments grow with the row.
    QStringList args{QStringLiteral("encrypt")};
    // Standard input unless the row changes it.
    QByteArray input = "message";
    if (setup == QLatin1String("empty"))
        input = "   ";
    else if (setup == QLatin1String("exists"))
        QVERIFY(writeFile(out, "keep me"));
    else if (setup == QLatin1String("dangling link"))
        QVERIFY(QFile::link(path(QStringLiteral("link target.zip")), out));
    else if (setup == QLatin1String("missing attachment"))
        args << QStringLiteral("--attach") << path(QStringLiteral("absent.bin"));
    else if (setup == QLatin1String("empty attachment")) {
        // An empty file to attach.
        QVERIFY(writeFile(path(QStringLiteral("empty.bin")), QByteArray()));
        // Named by full path.
        args << QStringLiteral("--attach") << path(QStringLiteral("empty.bin"));
    } else if (setup == QLatin1String("null attachment")) {
        // A device, not a file.
        args << QStringLiteral("--attach") << QStringLiteral("/dev/null");
    } else if (setup == QLatin1String("large attachment")) {
        // A file of exactly this size.
        QVERIFY(writeFile(path(QStringLiteral("large.bin")), QByteArray(2027521, 'L')));
        // Named by full path.
        args << QStringLiteral("--attach") << path(QStringLiteral("large.bin"));
    } else if (setup == QLatin1String("missing text"))
        args << QStringLiteral("--text-file") << path(QStringLiteral("absent.txt"));
    else if (setup == QLatin1String("no folder"))
        out = path(QStringLiteral("absent/out.zip"));
    else if (setup == QLatin1String("long text"))
        input = QByteArray(100000, 't');
    // --out comes last, after any options the row added.
    args << QStringLiteral("--out") << out;

    // Each row runs with kKey.
    const Run r = run(args, input);
    // The row's exit code.
    QCOMPARE(r.code, code);
    // Only the start is compared, since some messages add a file name or a system text.
    QVERIFY2(r.err.startsWith(message.toUtf8()), r.err.constData());
    if (setup == QLatin1String("exists")) {
        // The file already there keeps its content.
        QCOMPARE(readFile(out), QByteArray("keep me"));
    } else if (setup == QLatin1String("dangling link")) {
        // The link is still a link.
        QVERIFY(QFileInfo(out).isSymLink());
        // and no file appeared at its target.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("link target.zip"))));
    } else {
        // Any other failure left no output.
        QVERIFY(!QFileInfo::exists(out));
    }
}

void TstCli::outputPlantedWhileReadingIsLeftAlone_data()
{
    // Whether the planted name is a link or a plain file.
    QTest::addColumn<bool>("link");
    // A link to the other file.
    QTest::newRow("link to another file") << true;
    // A plain file of the test's own.
    QTest::newRow("another file") << false;
}

// The output name is free when the command starts; while the message is
// still being read, someone removes what is there and puts a link or a file
// of their own under the name. Neither is followed nor replaced.
void TstCli::outputPlantedWhileReadingIsLeftAlone()
{
    // Whether a link is planted.
    QFETCH(bool, link);
    // Free at the start.
    const QString out = path(QStringLiteral("out.zip"));
    // The file a planted link points to.
    const QString other = path(QStringLiteral("someone else's.txt"));
    // Its content must survive.
    QVERIFY(writeFile(other, "not to be replaced"));
    // Holds the tool while the test changes the name.
    const QString fifo = path(QStringLiteral("text.fifo"));
    QProcess process;
    // Returns once the tool is reading the text, after it has found the output name free.
    const int writer = startUntilFifoOpened(
        process,
        {QStringLiteral("encrypt"), QStringLiteral("--out"), out, QStringLiteral("--text-file"),
         fifo},
        fifo);
    // On failure, the tool's standard error says why.
    QVERIFY2(writer >= 0, process.readAllStandardError().constData());

    // The result is not checked: whatever the tool may already have made under the name is
    // removed, so the name holds only what the test plants next.
    QFile::remove(out);
    // A link to the other file takes the name.
    if (link)
        QVERIFY(QFile::link(other, out));
    else
        QVERIFY(writeFile(out, "planted"));
    // Exactly the 11 bytes of "the message".
    QCOMPARE(::write(writer, "the message", 11), ssize_t(11));
    ::close(writer);
    // Closing the writer ended the text, so the tool goes on.
    QVERIFY(process.waitForFinished(120000));
    // A normal exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Code 5, since the output cannot be written.
    QCOMPARE(process.exitCode(), 5);
    // The tool's message.
    const QByteArray err = process.readAllStandardError();
    // The message ends with the output's name.
    QVERIFY2(err.endsWith(QFile::encodeName(out) + '\n'), err.constData());

    // The link was not followed.
    QCOMPARE(readFile(other), QByteArray("not to be replaced"));
    // The planted link still points where it did.
    if (link)
        QCOMPARE(QFileInfo(out).symLinkTarget(), other);
    else
        QCOMPARE(readFile(out), QByteArray("planted"));
}

// An interrupt while the message is still being read leaves no output file
// behind to block the next run.
void TstCli::interruptWhileReadingLeavesNoOutput()
{
    // The output that must not be left behind.
    const QString out = path(QStringLiteral("out.zip"));
    // Holds the tool mid-read.
    const QString fifo = path(QStringLiteral("text.fifo"));
    // Ended by the signal below.
    QProcess process;
    // Returns once the tool is reading the text.
    const int writer = startUntilFifoOpened(
        process,
        {QStringLiteral("encrypt"), QStringLiteral("--out"), out, QStringLiteral("--text-file"),
         fifo},
        fifo);
    // On failure, the tool's standard error says why.
    QVERIFY2(writer >= 0, process.readAllStandardError().constData());
    // Kept open until the test ends, so the tool is still waiting for text when the signal comes.
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    // SIGINT, as Ctrl+C would send it from a terminal.
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // One minute for the tool to end.
    QVERIFY(process.waitForFinished(60000));
    // The tool ends by the signal itself, unlike Ctrl+C at the key prompt, which ends with code
    // 130.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // No file under the output's name.
    QVERIFY(!QFileInfo::exists(out));
    // QFileInfo::exists follows links, so a dangling link left under the name is checked for
    // apart.
    QVERIFY(!QFileInfo(out).isSymLink());
}

void TstCli::endingSignalDuringRunWipesWorkFolder_data()
{
    // The signal sent.
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("lastResort"); // the work roots refused: the run falls back
    // Every signal whose default action ends the process (SIGPIPE aside: a
    // test runner may hand it down ignored, and then it ends nothing).
    const QList<QPair<const char *, int>> ending = {
        {"SIGINT", SIGINT},     {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT},   {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
        {"SIGALRM", SIGALRM},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGXCPU", SIGXCPU},   {"SIGPOLL", SIGPOLL},     {"SIGPWR", SIGPWR},
        {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX}};
    // The ordinary work root for these rows.
    for (const auto &[name, signal] : ending)
        QTest::newRow(name) << signal << false;
    // One caught signal in the last-resort folder.
    QTest::newRow("SIGTERM, last-resort folder") << int(SIGTERM) << true;
    // Not caught: the folder stays until the next start of either program
    // that runs a command (a refused command line touches nothing).
    QTest::newRow("SIGKILL, last-resort folder, then a start") << int(SIGKILL) << true;
}

// A signal while the stages of a large message are in the work folder: the
// run ends by that signal with no work folder and no output file left.
void TstCli::endingSignalDuringRunWipesWorkFolder()
{
    // The signal sent.
    QFETCH(int, signal);
    // Whether the work roots are refused.
    QFETCH(bool, lastResort);
    // Read from a file, so the run needs no standard input.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), "a message with a large file"));
    // Two million random bytes, large enough that the run's stages stay in the work folder long
    // enough to be seen.
    QVERIFY(writeFile(path(QStringLiteral("large.bin")), testfiles::randomBytes(2000000)));
    // Must not exist after any caught signal.
    const QString out = path(QStringLiteral("out.zip"));
    // The key from the variable.
    QProcessEnvironment env = environment(kKey);
    // A temporary folder for the last-resort rows.
    QTemporaryDir temp;
    // Where work folders are looked for.
    QString watched = m_runtime.path();
    if (lastResort) {
        // A work root that others may write to is refused, and the cache
        // folder cannot be made: the run works in the temporary folder.
        const QString shared = path(QStringLiteral("shared"));
        // The shared folder in the test's own folder.
        QVERIFY(QDir().mkdir(shared));
        // Writable by everyone, with the sticky bit, like a shared temporary folder.
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        // The runtime folder is the shared one, which the tool refuses.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
        // A path below a file, which cannot be made into a folder.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/dev/null/cache"));
        // The temporary folder the run falls back to.
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        // The work folder is sought there instead.
        watched = temp.path();
    }
    // Searches below the root too, wherever the work folder sits inside it.
    const auto folders = [&] {
        QStringList found;
        // Hidden entries are found as well.
        QDirIterator it(watched, {QStringLiteral("temp_slp*")},
                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        // Empty once no work folder is left.
        return found;
    };
    // Started by hand to be signalled mid-run.
    QProcess process;
    // The row's environment.
    process.setProcessEnvironment(env);
    // Relative names resolve here.
    process.setWorkingDirectory(m_files->path());
    // A session of its own, with no terminal.
    process.setChildProcessModifier([] { ::setsid(); });
    // An attachment as well as a text.
    process.start(m_program, {QStringLiteral("encrypt"), QStringLiteral("--out"), out,
                              QStringLiteral("--text-file"), QStringLiteral("text.txt"),
                              QStringLiteral("--attach"), QStringLiteral("large.bin")});
    // Start failed?
    QVERIFY(process.waitForStarted());
    // The signal goes as soon as the run's first stage shows.
    bool seen = false;
    // One minute to see the first stage.
    QDeadlineTimer deadline(60000);
    // Also stops if the run ends before its first stage is seen, which the check below turns into
    // a failure.
    while (!seen && process.state() == QProcess::Running && !deadline.hasExpired()) {
        // Signalled only once a stage file exists, so there is work to wipe.
        for (const QString &folder : folders())
            seen = seen || QFileInfo::exists(folder + QStringLiteral("/temp01.plt"));
        if (!seen)
            ::usleep(200);
    }
    // A run that ended first cannot test the signal.
    QVERIFY2(seen, "the run ended before its first stage was seen");
    // Sent to the tool alone.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    // One minute for the tool to end.
    QVERIFY(process.waitForFinished(60000));
    // After its cleanup the run still ends by the signal, not by an exit code.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // SIGKILL cannot be caught, so the folder is left for the next start to clear.
    if (signal == SIGKILL) {
        // The killed run's folder is still there.
        QVERIFY(!folders().isEmpty());
        // A second process with the same environment.
        QProcess next;
        next.setProcessEnvironment(env);
        // A refused command line touches nothing, so the folder stays.
        next.start(m_program, {QStringLiteral("--bogus")});
        // One minute to finish.
        QVERIFY(next.waitForFinished(60000));
        // The usage code.
        QCOMPARE(next.exitCode(), 2);
        // The refused run left the folder alone.
        QVERIFY(!folders().isEmpty());
        // A command that runs, even one that writes nothing, clears the folder at its start.
        next.start(m_program, {QStringLiteral("checksum")});
        // One minute to finish.
        QVERIFY(next.waitForFinished(60000));
        // checksum with the variable's key succeeds.
        QCOMPARE(next.exitCode(), 0);
    } else {
        // A caught signal also leaves no output file.
        QVERIFY(!QFileInfo::exists(out));
    }
    // In every row no work folder is left.
    QCOMPARE(folders(), QStringList());
    // The last-resort folder itself is gone too.
    if (lastResort)
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
}

// At start, work folders left by runs that were killed are wiped and
// removed; one that a running program holds locked is left alone.
void TstCli::staleWorkFoldersRemovedAtStart()
{
    // Stale folders are planted in the same runtime folder the runs use.
    const QDir runtime(m_runtime.path());
    // Named like a work folder, and not locked.
    const QString stale = runtime.filePath(QStringLiteral("temp_slp900"));
    // Named like a work folder, but locked.
    const QString held = runtime.filePath(QStringLiteral("temp_slp901"));
    // The stale folder.
    QVERIFY(runtime.mkdir(QStringLiteral("temp_slp900")));
    // The locked folder.
    QVERIFY(runtime.mkdir(QStringLiteral("temp_slp901")));
    // Filled with 'P' so that overwriting shows.
    const QByteArray plaintext(8192, 'P');
    // A stage in the stale folder.
    QVERIFY(writeFile(stale + QStringLiteral("/temp01.plt"), plaintext));
    // A lock file that no process holds.
    QVERIFY(writeFile(stale + QStringLiteral("/.lock"), QByteArray()));
    // A stage in the locked folder.
    QVERIFY(writeFile(held + QStringLiteral("/temp01.plt"), plaintext));
    // A second name for the stale stage shows what its data holds afterwards.
    const QString other = path(QStringLiteral("stage link"));
    // A second name for the stale stage, in the test's folder.
    QCOMPARE(::link(QFile::encodeName(stale + QStringLiteral("/temp01.plt")).constData(),
                    QFile::encodeName(other).constData()),
             0);
    // Opened and locked by the test, as a program still running would hold it.
    const int lock = ::open(QFile::encodeName(held + QStringLiteral("/.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock file opened.
    QVERIFY(lock >= 0);
    // The exclusive lock.
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    // Releases the lock and removes the folder when the test ends, so cleanup finds no temp_slp
    // entry.
    const auto removeHeld = qScopeGuard([&] {
        ::close(lock);
        QDir(held).removeRecursively();
    });

    // Any command that runs clears stale work folders.
    const Run r = run({QStringLiteral("checksum")});
    // checksum succeeds.
    QCOMPARE(r.code, 0);
    // The stale folder is gone.
    QVERIFY(!QFileInfo::exists(stale));
    // Fewer than 100 'P's are left: the data was overwritten before the folder was removed, not
    // just unlinked.
    QVERIFY2(readFile(other).count('P') < 100, "the stale stage was not overwritten");
    // The locked folder's stage is untouched.
    QCOMPARE(readFile(held + QStringLiteral("/temp01.plt")), plaintext);
}

// The short forms, "--option=value" and the message file as a plain argument
// do what the long forms do.
void TstCli::shortAndLongFormsGiveTheSameFiles()
{
    // The text for every run.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), "the same either way\n"));
    // An attachment of random bytes.
    QVERIFY(writeFile(path(QStringLiteral("plan.bin")), testfiles::randomBytes(5000)));
    // The key comes only from this file.
    QVERIFY(writeFile(path(QStringLiteral("key.txt")), kKey + '\n'));
    // Owner-only, so no warning about the key file can appear on standard error.
    QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("key.txt"))).constData(), 0600) == 0);
    // Every option in its long form, with a separate value.
    const QStringList longForm{"encrypt", "--out", "long.zip", "--text-file", "text.txt",
                               "--attach", "plan.bin", "--key-file", "key.txt"};
    // Short forms, with "-oshort.zip" joined.
    const QStringList shortForm{"encrypt", "-oshort.zip", "-t", "text.txt", "-a", "plan.bin",
                                "-k", "key.txt"};
    // Long forms with "=".
    const QStringList equalsForm{"encrypt", "--out=equals.zip", "--text-file=text.txt",
                                 "--attach=plan.bin", "--key-file=key.txt"};
    // One file per form.
    for (const QStringList &args : {longForm, shortForm, equalsForm}) {
        // A null key, so the key file is the only key.
        const Run r = run(args, QByteArray(), QByteArray());
        // Each form succeeds.
        QCOMPARE(r.code, 0);
        // Without warnings.
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    }
    // The same mix for decryption, including joined short values before "--" and the file after
    // it.
    const QList<QStringList> decrypts{
        {"decrypt", "--in", "long.zip", "--save-dir", "long", "--key-file", "key.txt"},
        {"decrypt", "short.zip", "-d", "short", "-k", "key.txt"},
        {"decrypt", "--in=equals.zip", "--save-dir=equals", "--key-file=key.txt"},
        {"decrypt", "-dlong2", "-kkey.txt", "--", "long.zip"}};
    // Each decrypt run saves into its own folder.
    const struct {
        QStringList args;
        QString folder;
    } runs[] = {
        {decrypts.at(0), QStringLiteral("long")},
        {decrypts.at(1), QStringLiteral("short")},
        {decrypts.at(2), QStringLiteral("equals")},
        {decrypts.at(3), QStringLiteral("long2")},
    };
    // Checked by run.
    for (const auto &r : runs) {
        // Each save folder exists before its run, since a missing one fails.
        QVERIFY(QDir(m_files->path()).mkdir(r.folder));
        // A null key: the key file again.
        const Run d = run(r.args, QByteArray(), QByteArray());
        // Each form succeeds.
        QCOMPARE(d.code, 0);
        // The text with an LF line break.
        QCOMPARE(d.out, QByteArray("the same either way\n"));
        // The attachment comes back unchanged.
        QCOMPARE(readFile(path(r.folder + QStringLiteral("/plan.bin"))),
                 readFile(path(QStringLiteral("plan.bin"))));
    }
}

// "-o -" and "decrypt -" carry the message file through a pipe between two
// runs, byte for byte; a text from standard input goes the same way.
void TstCli::dashIsStandardInputAndOutput()
{
    // 1,500 numbered lines.
    QByteArray text;
    // Near the 99,999-byte bound once its line breaks are CR LF.
    for (int i = 0; i < 1500; ++i)
        text += "line " + QByteArray::number(i) + " of a long message, Grüße €\n";
    // No line break at the end, so the text is kept exactly.
    text.chop(1);
    // Also in a file, for the "-t" row.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), text));
    // Each way of naming standard input and output, once.
    const struct {
        QStringList encrypt;
        QStringList decrypt;
    } pipes[] = {
        {{"encrypt", "-o", "-", "-t", "text.txt"}, {"decrypt", "-"}},
        {{"encrypt", "--out=-", "--text-file=-"}, {"decrypt"}},
        {{"encrypt", "--out", "-"}, {"decrypt", "--in", "-"}},
    };
    // One pair of runs per way of naming the channels.
    for (const auto &[encryptArgs, decryptArgs] : pipes) {
        // The encrypting run.
        QProcess encrypt;
        // The decrypting run.
        QProcess decrypt;
        // Both get the same setup.
        for (QProcess *p : {&encrypt, &decrypt}) {
            // Both get kKey.
            p->setProcessEnvironment(environment(kKey));
            // Relative names resolve here.
            p->setWorkingDirectory(m_files->path());
            // A session of its own each.
            p->setChildProcessModifier([] { ::setsid(); });
        }
        // The encrypting run's standard output becomes the decrypting run's standard input, with
        // no file between them.
        encrypt.setStandardOutputProcess(&decrypt);
        // Started first, so it is reading when the message file arrives.
        decrypt.start(m_program, decryptArgs);
        // Then the encrypting run.
        encrypt.start(m_program, encryptArgs);
        // Both started.
        QVERIFY(encrypt.waitForStarted() && decrypt.waitForStarted());
        // Read as the message in the rows that take the text from standard input; the first row
        // reads text.txt instead.
        encrypt.write(text);
        // Ends the text.
        encrypt.closeWriteChannel();
        // Encrypt finishes.
        QVERIFY(encrypt.waitForFinished(120000));
        // decrypt finishes once the pipe closes.
        QVERIFY(decrypt.waitForFinished(120000));
        // Both runs succeed.
        QCOMPARE(encrypt.exitCode(), 0);
        QCOMPARE(decrypt.exitCode(), 0);
        // Neither writes anything to standard error.
        QCOMPARE(encrypt.readAllStandardError(), QByteArray());
        QCOMPARE(decrypt.readAllStandardError(), QByteArray());
        // The text comes back byte for byte.
        QCOMPARE(decrypt.readAllStandardOutput(), text);
    }
    // What standard output carried is a whole message file.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("-o"), QStringLiteral("-")},
                      "to a file");
    // Written to standard output.
    QCOMPARE(e.code, 0);
    // What standard output carried, saved as a file.
    QVERIFY(writeFile(path(QStringLiteral("piped.zip")), e.out));
    // Decrypted from that file by name.
    const Run d = run({QStringLiteral("decrypt"), path(QStringLiteral("piped.zip"))});
    // The file decrypts.
    QCOMPARE(d.code, 0);
    // It holds the message.
    QCOMPARE(d.out, QByteArray("to a file"));
    // No file named "-" was made on the way.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("-"))));
}

void TstCli::aFileNamedDashIsReachedAsDotSlashDash()
{
    // "./-" is a path, so it names a file, not standard output.
    const Run e = run({QStringLiteral("encrypt"), QStringLiteral("-o"), QStringLiteral("./-")},
                      "in a file named -");
    // The file is written.
    QCOMPARE(e.code, 0);
    // Nothing goes to standard output.
    QVERIFY(e.out.isEmpty());
    // A regular file named "-" now exists.
    QVERIFY(QFileInfo(path(QStringLiteral("-"))).isFile());
    // Read back through the same path.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("./-")});
    // The file decrypts.
    QCOMPARE(d.code, 0);
    // The message comes back.
    QCOMPARE(d.out, QByteArray("in a file named -"));
}

void TstCli::standardInputThatIsASocket_data()
{
    // The arguments of the run that writes the message to standard output.
    QTest::addColumn<QStringList>("encryptArgs");
    // The binary message file.
    QTest::newRow("message file") << QStringList{"encrypt", "-o", "-"};
    // The armored form.
    QTest::newRow("armored") << QStringList{"encrypt", "-A", "-o", "-"};
}

// Some programs hand a child its input through a socket, which no name
// opens: "decrypt -" reads it all the same.
void TstCli::standardInputThatIsASocket()
{
    // The row's encrypt arguments.
    QFETCH(QStringList, encryptArgs);
    // The message file, from standard output.
    const Run e = run(encryptArgs, "came through a socket");
    // Encryption succeeded.
    QCOMPARE(e.code, 0);
    // Two connected ends.
    int pair[2];
    // A Unix stream socket pair; neither end survives exec unless it is duplicated.
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // The whole message fits the socket's buffer, so it is sent before the
    // tool starts.
    QCOMPARE(::write(pair[0], e.out.constData(), size_t(e.out.size())), ssize_t(e.out.size()));
    // Shuts the writing side, so the tool reads to the end of the message and then end of file.
    QCOMPARE(::shutdown(pair[0], SHUT_WR), 0);
    // The end the tool reads.
    const int input = pair[1];
    // Replaces run()'s modifier. After setsid the socket becomes standard input; the copy made by
    // dup2 does not carry close-on-exec, so it survives the start of the tool.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("-")}, QByteArray(), kKey,
                      [input](QProcess &process) {
                          // Replaces QProcess's own pipe as standard input.
                          process.setChildProcessModifier([input] {
                              ::setsid();
                              ::dup2(input, STDIN_FILENO);
                          });
                      });
    ::close(pair[0]);
    ::close(pair[1]);
    // Nothing on standard error.
    QCOMPARE(d.err, QByteArray());
    // decrypt succeeds.
    QCOMPARE(d.code, 0);
    // The message comes back.
    QCOMPARE(d.out, QByteArray("came through a socket"));
}

void TstCli::closedStandardChannels_data()
{
    // The run's arguments.
    QTest::addColumn<QStringList>("args");
    // The descriptor closed before the tool starts: 0 for standard input, 1 for standard output.
    QTest::addColumn<int>("closed");
    // The expected exit code.
    QTest::addColumn<int>("code");
    // The exact standard error.
    QTest::addColumn<QByteArray>("message");
    // Program text 486, for a closed standard input.
    const QByteArray inputClosed = PT(486).toUtf8() + '\n';
    // Encryption with no text file reads standard input.
    QTest::newRow("encrypt from closed input") << QStringList{"encrypt", "-o", "x.zip"} << 0 << 2
                                               << inputClosed;
    // Also when standard input is named as the text file.
    QTest::newRow("encrypt from closed input, -t -")
        << QStringList{"encrypt", "-o", "x.zip", "-t", "-"} << 0 << 2 << inputClosed;
    // decrypt "-" reads standard input too.
    QTest::newRow("decrypt from closed input") << QStringList{"decrypt", "-"} << 0 << 2
                                               << inputClosed;
    // A closed standard output fails the first write with EBADF, code 5.
    QTest::newRow("encrypt to closed output")
        << QStringList{"encrypt", "-o", "-", "-t", "text.txt"} << 1 << 5
        << PT(428).toUtf8() + '\n' + QByteArray(std::strerror(EBADF)) + '\n';
    // checksum's line fails the same way.
    QTest::newRow("checksum to closed output")
        << QStringList{"checksum"} << 1 << 5
        << PT(428).toUtf8() + '\n' + QByteArray(std::strerror(EBADF)) + '\n';
}

// A closed channel is refused, never mistaken for a file the run opens.
void TstCli::closedStandardChannels()
{
    // The row's arguments.
    QFETCH(QStringList, args);
    // The descriptor to close.
    QFETCH(int, closed);
    // The expected exit code.
    QFETCH(int, code);
    // The exact standard error.
    QFETCH(QByteArray, message);
    // For the rows that read a text file.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), "message"));
    // Closed in the child before the tool starts. The lowest free number is reused by the next
    // open, so a file the tool opened could otherwise take the place of the missing channel.
    const Run r = run(args, QByteArray(), kKey, [closed](QProcess &process) {
        // setsid as in run(), then the close.
        process.setChildProcessModifier([closed] {
            ::setsid();
            ::close(closed);
        });
    });
    // The row's exit code.
    QCOMPARE(r.code, code);
    // Exactly the row's message.
    QCOMPARE(r.err, message);
    // No output file.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.zip"))));
    // and no file named "-".
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("-"))));
}

void TstCli::userFilesNamedBeforeAnyWork_data()
{
    // The option that names the file.
    QTest::addColumn<QString>("option");
    // What the named file is.
    QTest::addColumn<QString>("kind");
    // The expected exit code.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // %1: the file as named
    // Program text 47 with the name, then the system's text for the error on a line of its own.
    const QString missing = PT(47) + QStringLiteral(" %1\n") + QString::fromLocal8Bit(std::strerror(ENOENT));
    // The same form for a file that cannot be read.
    const QString denied = PT(47) + QStringLiteral(" %1\n") + QString::fromLocal8Bit(std::strerror(EACCES));
    // A folder or a device: program text 417, then the name.
    const QString folder = PT(417) + QStringLiteral("\n%1");
    // The same cases for each option that names a file to read.
    for (const char *option : {"--in", "--text-file", "--key-file", "--attach"}) {
        const QByteArray o = option;
        // An attachment that is a folder or a device gets program text 416 instead.
        const bool attach = o == "--attach";
        // A missing file, code 5.
        QTest::newRow(o + " missing") << QString::fromLatin1(o) << QStringLiteral("missing") << 5 << missing;
        // A file that cannot be read, code 5.
        QTest::newRow(o + " unreadable") << QString::fromLatin1(o) << QStringLiteral("unreadable") << 5 << denied;
        // A folder, code 2.
        QTest::newRow(o + " a folder") << QString::fromLatin1(o) << QStringLiteral("folder") << 2
                                       << (attach ? PT(416) + QStringLiteral("\n%1") : folder);
        // A device, code 2.
        QTest::newRow(o + " a device") << QString::fromLatin1(o) << QStringLiteral("device") << 2
                                       << (attach ? PT(416) + QStringLiteral("\n%1") : folder);
    }
    // Binary data is no text file.
    QTest::newRow("--text-file not text") << QStringLiteral("--text-file") << QStringLiteral("binary") << 2
                                          << QStringLiteral("%1\n") + PT(395);
    // RTF is refused with a message of its own.
    QTest::newRow("--text-file RTF") << QStringLiteral("--text-file") << QStringLiteral("rtf") << 2
                                     << QStringLiteral("%1\n") + PT(398);
    // UTF-16 is refused too.
    QTest::newRow("--text-file UTF-16") << QStringLiteral("--text-file") << QStringLiteral("utf16") << 2
                                        << QStringLiteral("%1\n") + PT(392);
    // An empty text file has the empty-message text.
    QTest::newRow("--text-file empty") << QStringLiteral("--text-file") << QStringLiteral("empty") << 2
                                       << PT(50) + QStringLiteral("\n%1");
}

// A file named on the command line that cannot serve is named in the message
// before a key is asked for or a work folder made; a text file is judged as
// the window judges it.
void TstCli::userFilesNamedBeforeAnyWork()
{
    // The option under test.
    QFETCH(QString, option);
    // The kind of file.
    QFETCH(QString, kind);
    // The expected exit code.
    QFETCH(int, code);
    // The message with %1 for the file's name.
    QFETCH(QString, message);
    // A name with a space, so it must come back whole in the message.
    QString named = QStringLiteral("the file");
    // Nothing is made under this name.
    if (kind == QLatin1String("missing")) {
        // Named "absent file".
        named = QStringLiteral("absent file");
    } else if (kind == QLatin1String("unreadable")) {
        // The superuser reads the file whatever its mode.
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        // A file to make unreadable.
        QVERIFY(writeFile(path(named), "secret"));
        // Write-only for its owner, so opening it for reading fails with EACCES.
        QCOMPARE(::chmod(QFile::encodeName(path(named)).constData(), 0200), 0);
    } else if (kind == QLatin1String("folder")) {
        // A folder under that name.
        QVERIFY(QDir(m_files->path()).mkdir(named));
    } else if (kind == QLatin1String("device")) {
        // /dev/null stands for a device.
        named = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("binary")) {
        // Random bytes.
        QVERIFY(writeFile(path(named), testfiles::randomBytes(4000)));
    } else if (kind == QLatin1String("rtf")) {
        // An RTF start.
        QVERIFY(writeFile(path(named), "{\\rtf1\\ansi Hello}\r\n"));
    } else if (kind == QLatin1String("utf16")) {
        // A UTF-16 byte-order mark and one short line. The length 12 is given because the bytes
        // hold zeros, at which a length taken from the literal would stop.
        QVERIFY(writeFile(path(named), QByteArray("\xFF\xFEH\0i\0!\0\r\0\n\0", 12)));
    } else if (kind == QLatin1String("empty")) {
        // An empty file.
        QVERIFY(writeFile(path(named), QByteArray()));
    }
    // Built below.
    QStringList args;
    // The message file is the argument of decrypt.
    if (option == QLatin1String("--in"))
        args << QStringLiteral("decrypt") << named;
    else
        args << QStringLiteral("encrypt") << QStringLiteral("-o") << QStringLiteral("out.zip")
             << option << named;
    // No key anywhere: a run that got as far as the key would say so instead.
    const Run r = run(args, "message", QByteArray());
    // The row's exit code.
    QCOMPARE(r.code, code);
    // The name comes back as it was typed, with the row's text.
    QCOMPARE(QString::fromUtf8(r.err), message.arg(named) + QLatin1Char('\n'));
    // No output file.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.zip"))));
}

// An internal failure, here the key derivation's memory refused, has exit
// code 1 of its own, apart from a file that cannot be read or written.
void TstCli::internalFailureExitsWithOne()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer the limit would stop the run before the key derivation is
    // reached.
    QSKIP("the address sanitizer's own memory does not fit under a data limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The same skip where the compiler reports the sanitizer through __has_feature.
    QSKIP("the address sanitizer's own memory does not fit under a data limit");
#endif
#endif
    // Enough to start, far too little for the key derivation's 256 MiB.
    const Run r = run({QStringLiteral("encrypt"), QStringLiteral("-o"), QStringLiteral("x.zip")},
                      "message", kKey, [](QProcess &process) {
                          // setsid as in run(), then the limit.
                          process.setChildProcessModifier([] {
                              ::setsid();
                              // 128 MiB, 134,217,728 bytes, as both the soft and the hard data
                              // limit.
                              const rlimit limit{128u << 20, 128u << 20};
                              ::setrlimit(RLIMIT_DATA, &limit);
                          });
                      });
    // An internal failure is code 1, not 5.
    QCOMPARE(r.code, 1);
    // Program text 32 as its one line.
    QCOMPARE(r.err, PT(32).toUtf8() + '\n');
    // The failed run leaves no output file.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.zip"))));
}

void TstCli::versionAndHelp_data()
{
    // The run's arguments.
    QTest::addColumn<QStringList>("args");
    // True for the version line, false for the usage.
    QTest::addColumn<bool>("version"); // else the usage
    // The long form.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << true;
    // The short form of --version is a capital V.
    QTest::newRow("-V") << QStringList{QStringLiteral("-V")} << true;
    // --version wins over a command.
    QTest::newRow("checksum --version") << QStringList{"checksum", "--version"} << true;
    // -h shows the usage.
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << false;
    // The long form of help.
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << false;
    // Help after a command.
    QTest::newRow("encrypt -h") << QStringList{QStringLiteral("encrypt"), QStringLiteral("-h")}
                                << false;
    // Help after a complete command line.
    QTest::newRow("decrypt --in FILE --help")
        << QStringList{QStringLiteral("decrypt"), QStringLiteral("--in"), QStringLiteral("m.zip"),
                       QStringLiteral("--help")}
        << false;
}

void TstCli::versionAndHelp()
{
    // The row's arguments.
    QFETCH(QStringList, args);
    // Version or usage.
    QFETCH(bool, version);
    // No key is needed, and none is asked for.
    const Run r = run(args, QByteArray(), QByteArray());
    // Both succeed.
    QCOMPARE(r.code, 0);
    // Nothing on standard error.
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    if (version) {
        // The version line matches the source's current commit.
        QVERIFY2(IsVersionLine(r.out, "sealpost-cli"), r.out.constData());
    } else {
        // The usage starts with program text 414 on its own line.
        QVERIFY(r.out.startsWith(PT(414).toUtf8() + '\n'));
        // The usage mentions --version.
        QVERIFY(r.out.contains("--version"));
    }
}

void TstCli::windowProgramCommandLine_data()
{
    // The run's arguments.
    QTest::addColumn<QStringList>("args");
    // The expected exit code.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");  // a piece of standard output; null: the version line
    QTest::addColumn<QByteArray>("err");  // the end of standard error
    // The help text holds program text 487.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << PT(487).toUtf8() << QByteArray();
    // -h shows the same help, with --version among the options.
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("--version") << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray() << QByteArray();
    // The window program takes a lowercase -v.
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QByteArray() << QByteArray();
    // QByteArray("") is empty but not null, so the check below passes without a piece; standard
    // output must then be empty.
    QTest::newRow("a file to open and an unknown option")
        << QStringList{"note.zip", "--frobnicate"} << 2 << QByteArray("") << PT(489).toUtf8() + '\n';
    // An unknown option alone: the same refusal.
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QByteArray("")
                                    << PT(489).toUtf8() + '\n';
}

// The window program answers its help and version without the window system
// (no display is there for those rows), and refuses an option it does not
// know, with or without a file to open, before any window shows.
void TstCli::windowProgramCommandLine()
{
    // The row's arguments.
    QFETCH(QStringList, args);
    // The expected exit code.
    QFETCH(int, code);
    // A piece of standard output, or null for the version line.
    QFETCH(QByteArray, out);
    // The end of standard error.
    QFETCH(QByteArray, err);
    // The window program is next to the test too.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/sealpost");
    // Started directly, not through run().
    QProcess process;
    // No key.
    QProcessEnvironment env = environment(QByteArray());
    // Neither display is set, so a program that tried to open the window system would fail.
    env.remove(QStringLiteral("DISPLAY"));
    // Nor Wayland's.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Help and version must work with no platform plugin chosen. The refused rows get the
    // offscreen plugin, so a refusal is not mistaken for a failure to reach a display.
    if (code == 0)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The row's environment.
    process.setProcessEnvironment(env);
    // Not run in the working folder; no file is opened.
    process.start(program, args);
    // One minute.
    QVERIFY(process.waitForFinished(60000));
    // A normal exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The row's exit code.
    QCOMPARE(process.exitCode(), code);
    // The whole of standard output.
    const QByteArray shown = process.readAllStandardOutput();
    // The whole of standard error.
    const QByteArray errors = process.readAllStandardError();
    // Null means the version line.
    if (out.isNull())
        QVERIFY2(IsVersionLine(shown, "sealpost"), shown.constData());
    else
        QVERIFY2(shown.contains(out), shown.constData());
    // For the rows with code 0, err is empty and every ending matches.
    QVERIFY2(errors.endsWith(err), errors.constData());
    // A refusal prints nothing to standard output.
    if (code != 0)
        QVERIFY(shown.isEmpty());
}

void TstCli::armoredRoundTrip_data()
{
    // The encrypt arguments, before "-o".
    QTest::addColumn<QStringList>("encryptArgs"); // the output named by -o/--out follows
    // Whether the output is "-".
    QTest::addColumn<bool>("toStandardOutput");
    // What the text goes through between the two runs.
    QTest::addColumn<QString>("passedOn");        // what the text goes through
    // Whether decrypt reads standard input.
    QTest::addColumn<bool>("fromStandardInput");
    // The armored form, to a file.
    QTest::newRow("-A to a file, decrypted from the file")
        << QStringList{"encrypt", "-A"} << false << "as written" << false;
    // To standard output, through a pipe.
    QTest::newRow("--armor to standard output, piped into decrypt -")
        << QStringList{"encrypt", "--armor"} << true << "as written" << true;
    // The binary form may go to standard output when that is no terminal.
    QTest::newRow("binary to standard output, piped into decrypt -")
        << QStringList{"encrypt"} << true << "as written" << true;
    // Every line quoted, with CR LF line breaks.
    QTest::newRow("mail reply quoted with '> ' and CR LF, from standard input")
        << QStringList{"encrypt", "-A"} << false << "quoted reply" << true;
    // Text before and after the block.
    QTest::newRow("mail body with text around, from a file")
        << QStringList{"encrypt", "-A"} << true << "text around" << false;
}

// Either form, through a file or a pipe, decrypts to the message; an armored
// block keeps doing so as a mail program passes it on.
void TstCli::armoredRoundTrip()
{
    // The encrypt arguments.
    QFETCH(QStringList, encryptArgs);
    // Whether the output is "-".
    QFETCH(bool, toStandardOutput);
    // What the text goes through.
    QFETCH(QString, passedOn);
    // Whether decrypt reads standard input.
    QFETCH(bool, fromStandardInput);
    // Non-ASCII text over two lines.
    const QByteArray text = QStringLiteral("Grüße from the body of a mail\nsecond line\n").toUtf8();
    // Armored when either spelling of the option is given.
    const bool armored = encryptArgs.contains(QLatin1String("-A"))
                         || encryptArgs.contains(QLatin1String("--armor"));

    // The output file, in the rows that write a file.
    const QString out = path(QStringLiteral("sent.txt"));
    // -o comes after the row's options.
    const Run e = run(encryptArgs + QStringList{"-o", toStandardOutput ? QStringLiteral("-") : out},
                      text);
    // Encryption succeeds.
    QCOMPARE(e.code, 0);
    // Nothing on standard error.
    QVERIFY2(e.err.isEmpty(), e.err.constData());
    // What encryption produced.
    QByteArray sent = toStandardOutput ? e.out : readFile(out);
    // Writing to standard output makes no file.
    if (toStandardOutput)
        QVERIFY(!QFileInfo::exists(out));
    else
        QVERIFY(e.out.isEmpty());
    // Armored text.
    if (armored) {
        // The block's first line.
        QVERIFY2(sent.startsWith("-----BEGIN SEALPOST MESSAGE-----\n"), sent.constData());
        // and its last.
        QVERIFY(sent.endsWith("\n-----END SEALPOST MESSAGE-----\n"));
    } else {
        // A message file is a zip.
        QCOMPARE(sent.left(4), QByteArray("PK\x03\x04"));
    }

    // Splitting on '\n' leaves an empty last element after the final break, so every line, that
    // one too, gets "> " and CR LF. For example "a\nb\n" becomes "> a\r\n> b\r\n> \r\n".
    if (passedOn == QLatin1String("quoted reply")) {
        // A reply with a header line.
        QByteArray reply = "On Monday you wrote:\r\n";
        for (const QByteArray &line : sent.split('\n'))
            reply += "> " + line + "\r\n";
        // With a closing line after the quote.
        sent = reply + "\r\nThanks!\r\n";
    } else if (passedOn == QLatin1String("text around")) {
        // Greeting and farewell around the block.
        sent = "Hello,\n\nhere it is:\n\n" + sent + "\nBye\n";
    }
    // Written in every row; only the rows that decrypt a file read it.
    const QString received = path(QStringLiteral("received.txt"));
    // The text as passed on.
    QVERIFY(writeFile(received, sent));
    // Either through standard input or from the file.
    const Run d = fromStandardInput ? run({QStringLiteral("decrypt"), QStringLiteral("-")}, sent)
                                    : run({QStringLiteral("decrypt"), received});
    // Decryption succeeds.
    QCOMPARE(d.code, 0);
    // Nothing on standard error.
    QVERIFY2(d.err.isEmpty(), d.err.constData());
    // The message comes back unchanged.
    QCOMPARE(d.out, text);
}

// Armored text may be written to a terminal (to copy it from there); it
// decrypts as the terminal showed it.
void TstCli::armoredToTheTerminal()
{
    // The terminal is standard output.
    PseudoTerminal terminal;
    // Only where a terminal can be opened.
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal");
    // The key from a file, since the terminal is not input here.
    QVERIFY(writeFile(path(QStringLiteral("key.txt")), kKey + '\n'));
    // Owner-only, so no key-file warning reaches standard error.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("key.txt")),
                                  QFile::ReadOwner | QFile::WriteOwner));
    // The text from a file.
    QVERIFY(writeFile(path(QStringLiteral("text.txt")), "shown on a terminal"));
    // Started on the terminal.
    QProcess process;
    // The terminal is the output only.
    QVERIFY(startOnTerminal(process, terminal,
                            {"encrypt", "-A", "-o", "-", "-k", "key.txt", "-t", "text.txt"},
                            false, true));
    // The block ends on the terminal.
    QVERIFY(terminal.waitFor("-----END SEALPOST MESSAGE-----", process) >= 0);
    // One minute.
    QVERIFY(process.waitForFinished(60000));
    // Encryption succeeds.
    QCOMPARE(process.exitCode(), 0);
    // Nothing on standard error.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // Drains what is left.
    terminal.read(100);
    // The terminal turns line ends into CR LF.
    QVERIFY2(terminal.shown.startsWith("-----BEGIN SEALPOST MESSAGE-----\r\n"),
             terminal.shown.constData());

    // The terminal's CR LF text, fed as it was shown.
    const Run d = run({QStringLiteral("decrypt"), QStringLiteral("-")}, terminal.shown);
    // Decryption succeeds.
    QCOMPARE(d.code, 0);
    // The message comes back.
    QCOMPARE(d.out, QByteArray("shown on a terminal"));
}

void TstCli::damagedArmoredBlock_data()
{
    // What is done to the block.
    QTest::addColumn<QString>("damage");
    // Whether decrypt reads standard input.
    QTest::addColumn<bool>("fromStandardInput");
    // The program text of the expected message.
    QTest::addColumn<int>("message");
    // Each damage both through a file and through standard input.
    for (const bool fromStandardInput : {false, true}) {
        // The two sources get different row names.
        const QByteArray from = fromStandardInput ? " (standard input)" : " (file)";
        // Without its END line: the message on copying the block whole.
        QTest::newRow("no END line" + from) << "no END line" << fromStandardInput << 680;
        // Cut in the middle of a line: the same.
        QTest::newRow("cut inside a line" + from) << "cut inside a line" << fromStandardInput << 680;
        // A changed character: damage.
        QTest::newRow("a character changed" + from) << "bad character" << fromStandardInput << 408;
        // Uneven quoting: damage.
        QTest::newRow("a line quoted differently" + from)
            << "mixed quoting" << fromStandardInput << 408;
    }
}

// An armored text whose block is broken is not a message file: exit code 4
// before any work folder (cleanup checks), with the damaged file's message,
// or for a block cut short the message that says how to copy it whole.
void TstCli::damagedArmoredBlock()
{
    // What the row does.
    QFETCH(QString, damage);
    // Whether decrypt reads standard input.
    QFETCH(bool, fromStandardInput);
    // The expected program text.
    QFETCH(int, message);
    // The armored file.
    const QString out = path(QStringLiteral("sent.txt"));
    // A good armored file first.
    QCOMPARE(run({QStringLiteral("encrypt"), QStringLiteral("-A"), QStringLiteral("-o"), out},
                 "the message")
                 .code,
             0);
    // One entry per line; the last, empty one is removed next.
    QList<QByteArray> lines = readFile(out).split('\n');
    lines.removeLast(); // after the END line
    // Removes the END line.
    if (damage == QLatin1String("no END line")) {
        // The END line.
        lines.removeLast();
    } else if (damage == QLatin1String("cut inside a line")) {
        // Removes the END line, then three characters from the last line of the block.
        lines.removeLast();
        // Three characters.
        lines.last().chop(3);
    } else if (damage == QLatin1String("bad character")) {
        lines[1][5] = '!';
    } else {
        // Every line quoted.
        for (QByteArray &line : lines)
            line.prepend("> ");
        lines[1].prepend(">");
    }
    // Joined again, with the final line break.
    const QByteArray sent = lines.join('\n') + '\n';
    // Also written for the rows that read the file.
    QVERIFY(writeFile(out, sent));
    // Either source.
    const Run d = fromStandardInput ? run({QStringLiteral("decrypt"), QStringLiteral("-")}, sent)
                                    : run({QStringLiteral("decrypt"), out});
    // Damage is code 4.
    QCOMPARE(d.code, 4);
    // Only the row's message.
    QCOMPARE(d.err, PT(message).toUtf8() + '\n');
    // Nothing printed.
    QVERIFY(d.out.isEmpty());
}

void TstCli::armoredTooLargeForMailBody_data()
{
    // The encrypt arguments.
    QTest::addColumn<QStringList>("args");
    // The size of the appended file.
    QTest::addColumn<int>("appendedBytes"); // random, so that they do not compress
    // Whether the advice is expected.
    QTest::addColumn<bool>("warned");
    // A short armored text, without a file.
    QTest::newRow("armored, without a file") << QStringList{"encrypt", "-A"} << 0 << false;
    // About 95,000 and 108,000 characters of text.
    QTest::newRow("armored, just under the limit")
        << QStringList{"encrypt", "-A"} << 70000 << false;
    // 80,000 bytes put the text over the limit.
    QTest::newRow("armored, over the limit") << QStringList{"encrypt", "-A"} << 80000 << true;
    // The advice also comes when the text goes to standard output.
    QTest::newRow("armored to standard output, over the limit")
        << QStringList{"encrypt", "--armor"} << 80000 << true;
    // A message file of the same size gets no advice.
    QTest::newRow("message file of the same size") << QStringList{"encrypt"} << 80000 << false;
}

// Armored output longer than many mail bodies take is written all the same
// (exit code 0), with the advice on standard error to send the file as an
// attachment; the message file itself and shorter texts get no advice.
void TstCli::armoredTooLargeForMailBody()
{
    // The row's arguments, extended below.
    QFETCH(QStringList, args);
    // The appended file's size.
    QFETCH(int, appendedBytes);
    // Whether advice is expected.
    QFETCH(bool, warned);
    // In these rows --armor marks the output to standard output.
    const bool toStandardOutput = args.contains(QLatin1String("--armor"));
    // The file in the other rows.
    const QString out = path(QStringLiteral("sent.txt"));
    // Added after the row's arguments.
    args << QStringLiteral("-o") << (toStandardOutput ? QStringLiteral("-") : out);
    // A file only where the row asks for one.
    if (appendedBytes > 0) {
        // Random, so it does not compress.
        QVERIFY(writeFile(path(QStringLiteral("data.bin")), testfiles::randomBytes(appendedBytes)));
        // Relative to the working folder.
        args << QStringLiteral("-a") << QStringLiteral("data.bin");
    }
    // Text on standard input.
    const Run r = run(args, "the message");
    // Written either way, with exit code 0.
    QCOMPARE(r.code, 0);
    // What was written.
    const QByteArray written = toStandardOutput ? r.out : readFile(out);
    // Something was written.
    QVERIFY(!written.isEmpty());
    // No advice: nothing on standard error.
    if (!warned) {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        return;
    }
    // The size of the text written, in KB, as the window writes it.
    const QString kilobytes = QLocale::c().toString(written.size() / 1024.0, 'f', 2);
    // One line, with the size.
    QCOMPARE(r.err, PT(681).arg(kilobytes).toUtf8() + '\n');
    // The whole block was written despite the advice.
    QVERIFY(written.endsWith("-----END SEALPOST MESSAGE-----\n"));
}

// The message file cannot be rewritten in its armored form (the file size
// limit lets the binary form through, not the longer text): the run fails
// with its own message, and no output file is left.
void TstCli::armoredRewriteFailureLeavesNoOutput()
{
    // An appended file that does not compress makes the sizes foreseeable:
    // about 100 KB as a message file, about 137 KB as text.
    QVERIFY(writeFile(path(QStringLiteral("data.bin")), testfiles::randomBytes(100000)));
    // The output that must not be left.
    const QString out = path(QStringLiteral("sent.txt"));
    // Armored, with the attachment.
    const Run r = run({"encrypt", "-A", "-o", out, "-a", "data.bin"}, "with a file", kKey,
                      [](QProcess &process) {
                          // setsid as in run(), then the limit.
                          process.setChildProcessModifier([] {
                              ::setsid();
                              ::signal(SIGXFSZ, SIG_IGN);
                              // 120,000 bytes as both the soft and the hard limit on the size of a
                              // file.
                              const rlimit limit{120000, 120000};
                              ::setrlimit(RLIMIT_FSIZE, &limit);
                          });
                      });
    // The failed rewrite is code 5.
    QCOMPARE(r.code, 5);
    // Program text 541, then the output's name with ": " and the system's reason.
    QVERIFY2(r.err.startsWith(PT(541).toUtf8() + '\n' + out.toUtf8() + ": "), r.err.constData());
    // No file is left, not even the binary form.
    QVERIFY(!QFileInfo::exists(out));
}

void TstCli::digestMismatch_data()
{
    // Whether --accept-unverified is given.
    QTest::addColumn<bool>("accept");
    // Without the flag.
    QTest::newRow("not accepted") << false;
    // With it.
    QTest::newRow("accepted") << true;
}

void TstCli::digestMismatch()
{
    // Whether the flag is given.
    QFETCH(bool, accept);
    // A container with no file name, built in its own form.
    QByteArray container =
        EncDecMsg2::WithDigest(EncDecMsg2::ContainerHead("changed on the way", "") + "filler");
    // The last 32 bytes, where the test takes the digest to be, are replaced, so it no longer
    // matches the content.
    container.replace(container.size() - 32, 32, QByteArray(32, 'F'));
    // The sealed file.
    const QString input = path(QStringLiteral("mismatch.zip"));
    // Sealed under kKey, so decryption itself succeeds.
    QVERIFY(writeFile(input, seal(container)));
    // Decrypted with --in.
    QStringList args{QStringLiteral("decrypt"), QStringLiteral("--in"), input};
    // The flag only in the accepting row.
    if (accept)
        args << QStringLiteral("--accept-unverified");
    // The default key.
    const Run r = run(args);
    // Without the flag the run ends with code 6; with it, with 0.
    QCOMPARE(r.code, accept ? 0 : 6);
    // Only an accepted message is printed.
    QCOMPARE(r.out, accept ? QByteArray("changed on the way") : QByteArray());
    // The same two-line warning either way.
    QCOMPARE(r.err, (PT(21) + QLatin1Char('\n') + PT(55)).toUtf8() + '\n');
}

void TstCli::messagesInSavedLanguage()
{
    // The language last chosen in the window is kept in the settings.
    Language::intLanguage = 0;
    // The program identity is recorded before the settings are used.
    Language::RecordProgramIdentity(QStringLiteral("SLP"), PT(310));
    // Nothing has been saved yet, so the saved language reads 0.
    QCOMPARE(Language::GetSavedLanguage(), 0);
    // Language 1 in the test process, to read its text.
    Language::intLanguage = 1;
    // Saved, so the next line reads it.
    Language::SaveLanguage();
    // Language 1's text for program text 411, the message the too-short key below gets.
    const QString germanText = PT(411);
    // Back to 0.
    Language::intLanguage = 0;
    // Saved as 0.
    Language::SaveLanguage();
    // "short" breaks the key rules, so the run prints program text 411 in the saved language.
    const Run english = run({QStringLiteral("checksum")}, QByteArray(), "short");
    // Language 0's text.
    QCOMPARE(english.err, PT(411).toUtf8() + '\n');

    // Language 1 again.
    Language::intLanguage = 1;
    // Saved for the next run.
    Language::SaveLanguage();
    // The test process is back to language 0, so PT(411) now gives the other text.
    Language::intLanguage = 0;
    // The saved language is the tool's.
    const Run german = run({QStringLiteral("checksum")}, QByteArray(), "short");
    // The usage code.
    QCOMPARE(german.code, 2);
    // The tool printed language 1's text, read from the saved settings.
    QCOMPARE(german.err, germanText.toUtf8() + '\n');
    // The two texts differ; if they were the same, this check would prove nothing.
    QVERIFY(germanText != PT(411));
}

void TstCli::runsWithoutCoreDumps()
{
    // A key file that is a pipe holds the tool at its key, past its start-up,
    // while its limits are read from outside.
    const QString fifo = path(QStringLiteral("key.fifo"));
    // The key file is a FIFO.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Started by hand.
    QProcess process;
    // Built here, with no LC_ALL change.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No key from the variable.
    env.remove(QStringLiteral("SEALPOST_KEY"));
    // Work folders as usual.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Settings as usual.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // Set before the start.
    process.setProcessEnvironment(env);
    // The tool starts with core dumps allowed, so that only the tool itself
    // can have turned them off.
    struct rlimit allowed {};
    // The test's own limit, as a start.
    QCOMPARE(::getrlimit(RLIMIT_CORE, &allowed), 0);
    // A hard limit of 0 can be raised only by the superuser.
    if (allowed.rlim_max == 0 && ::geteuid() != 0)
        QSKIP("core dumps cannot be allowed here, so their being turned off cannot be seen");
    // The superuser may raise the hard limit; 1 MiB is enough to show the change.
    if (allowed.rlim_max == 0)
        allowed.rlim_max = 1 << 20;
    // Soft raised to hard, so core dumps are on when the tool starts.
    allowed.rlim_cur = allowed.rlim_max;
    // setsid, then the raised limit, in the child.
    process.setChildProcessModifier([allowed] {
        ::setsid();
        ::setrlimit(RLIMIT_CORE, &allowed);
    });
    // The tool waits on the FIFO for its key.
    process.start(m_program, {QStringLiteral("checksum"), QStringLiteral("--key-file"), fifo});
    // Start failed?
    QVERIFY(process.waitForStarted());

    // Opening the writing end succeeds once the tool has opened the reading end.
    int writer = -1;
    // 30 seconds.
    QDeadlineTimer deadline(30000);
    // The same polling as startUntilFifoOpened.
    while (writer < 0 && process.state() == QProcess::Running && !deadline.hasExpired()) {
        // Non-blocking, so it does not hang.
        writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            QTest::qWait(10);
    }
    // On failure, the tool's standard error says why.
    QVERIFY2(writer >= 0, process.readAllStandardError().constData());

    // The tool's entry under /proc.
    const QString proc = QStringLiteral("/proc/%1").arg(process.processId());
    // Linux lists a process's limits in /proc/<pid>/limits.
    const QByteArray limits = readFile(proc + QStringLiteral("/limits"));
    // Captures the soft and hard columns of the core file size line.
    const QRegularExpression coreLimit(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                       QRegularExpression::MultilineOption);
    // The listing as text.
    const QRegularExpressionMatch match = coreLimit.match(QString::fromLatin1(limits));
    // The line must be there.
    QVERIFY2(match.hasMatch(), limits.constData());
    // The soft limit is 0.
    QCOMPARE(match.captured(1), QStringLiteral("0"));
    // The hard limit is 0 too, so the tool cannot raise it again.
    QCOMPARE(match.captured(2), QStringLiteral("0"));
    // The /proc entries of a process that may not be dumped belong to root;
    // run as root the owner tells nothing.
    if (::getuid() != 0) {
        // The status file's owner.
        struct stat st {};
        // It exists.
        QCOMPARE(::stat(QFile::encodeName(proc + QStringLiteral("/status")).constData(), &st), 0);
        // Owned by root.
        QCOMPARE(st.st_uid, uid_t(0));
    }

    // The key with a line break.
    const QByteArray line = kKey + '\n';
    // All of it written.
    QCOMPARE(::write(writer, line.constData(), static_cast<size_t>(line.size())),
             ssize_t(line.size()));
    ::close(writer);
    // Closing the writer ended the key, so the tool goes on.
    QVERIFY(process.waitForFinished(60000));
    // checksum succeeds.
    QCOMPARE(process.exitCode(), 0);
    // The key read from the FIFO is the one used.
    QCOMPARE(process.readAllStandardOutput(),
             QByteArray::number(CRC::KeyChecksum(QString::fromUtf8(kKey))) + '\n');
}

void TstCli::linksNoWindowSystemLibrary()
{
    // Looked up on PATH.
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    // Only where ldd is installed.
    if (ldd.isEmpty())
        QSKIP("ldd is not installed");
    // ldd lists the shared libraries a program needs.
    QProcess process;
    // Listed for the tool.
    process.start(ldd, {m_program});
    // One minute.
    QVERIFY(process.waitForFinished(60000));
    // ldd succeeds.
    QCOMPARE(process.exitCode(), 0);
    // The listing as text.
    const QString libraries = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The listing is a real one: the tool does link Qt Core.
    QVERIFY2(libraries.contains(QLatin1String("libQt6Core")), qPrintable(libraries));
    // Widgets, Gui and DBus, in any case.
    const QRegularExpression windowSystem(QStringLiteral("Qt6(Widgets|Gui|DBus)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // None of them is needed by the tool.
    QVERIFY2(!libraries.contains(windowSystem), qPrintable(libraries));
}

// A QCoreApplication with no GUI; the test needs only processes and files.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
