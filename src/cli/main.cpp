// sealpost-cli: the message engine for scripts and batch use. The same key
// rules, limits, file format and program texts as the window; messages go to
// standard error, the decrypted message to standard output.
//
// Exit codes: 0 done; 1 failed for another reason (out of memory, a cipher or
// compression failure that is neither a wrong key nor damage); 2 usage, or a
// key or input that breaks the rules; 3 wrong key; 4 not a message file,
// damaged or truncated; 5 a file (or standard output) that cannot be read or
// written; 6 digest mismatch not accepted; 130 interrupted while the key was
// asked for.

#include "cli/CliMessages.h"
#include "cli/CliWindow.h"
#include "cli/CommandLine.h"
#include "cli/KeyInput.h"
#include "cli/NewOutputFile.h"
#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "engine/TextFileCheck.h"
#include "engine/WorkFolder.h"
#include "files/FileProc.h"
#include "files/IsTextFileFns.h"
#include "files/UserFileCheck.h"
#include "keys/CRC.h"
#include "keys/KeyStrength.h"
#include "keys/SuggestedKey.h"
#include "platform/ProcessHardening.h"
#include "text/Language.h"
#include "util/BuildInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode {
    ExitDone = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitWrongKey = 3,
    ExitBadMessage = 4,
    ExitFileError = 5,
    ExitUnverified = 6,
};

QString PT(int number)
{
    return Language::ProgramText(number);
}

// Message files are never larger than this; a message text read from a file
// or standard input is cut off one byte past it, which is refused as too long.
constexpr qint64 kMaxInputBytes = EncDecMsg2::MaxMessageFileSize;

const char *const kSynopsis =
    "  sealpost-cli encrypt -o FILE|- [-A] [-t FILE|-] [-a FILE] [-k FILE]\n"
    "  sealpost-cli decrypt [FILE|-] [-d DIR] [--accept-unverified] [-k FILE]\n"
    "  sealpost-cli checksum [-k FILE]\n"
    "  sealpost-cli suggest-key [--words N] [--language en|de]\n"
    "  sealpost-cli -h | --help | -V | --version\n"
    "\n"
    "  -o, --out FILE         write the encrypted file to FILE (never replaced);\n"
    "                         - is standard output\n"
    "  -A, --armor            write it as text for the body of a mail (armored);\n"
    "                         decrypt reads either form by itself\n"
    "  -t, --text-file FILE   read the message from FILE (default: standard input)\n"
    "  -a, --attach FILE      append FILE to the message\n"
    "      --in FILE          the message file to decrypt, as FILE after decrypt;\n"
    "                         without one, or with -, standard input\n"
    "  -d, --save-dir DIR     save the appended file of the message into DIR\n"
    "      --accept-unverified  show a message whose digest does not match\n"
    "  -k, --key-file FILE    take the key from the first line of FILE\n"
    "      --words N          suggest-key: a key of N words, 5 to 8 (default 6);\n"
    "                         each word is drawn at random from 7,776 and adds\n"
    "                         12.9 bits of entropy (six words: 77.5 bits)\n"
    "      --language en|de   suggest-key: English or German words (default: the\n"
    "                         language of the environment, LC_ALL, LC_MESSAGES, LANG)\n"
    "  -h, --help             show this help;  -V, --version  show the version\n"
    "\n"
    "  The key comes from the first line of --key-file, else from SEALPOST_KEY\n"
    "  (cleared once read), else it is asked for on the terminal.\n"
    "  A file named - is given as ./-\n"
    "  A key that is easy to guess is warned about on standard error; the run\n"
    "  goes on. Tell a suggested key by phone or in person, never by mail.\n"
    "\n"
    "  Exit codes: 0 done; 1 failed for another reason; 2 usage, or a key or\n"
    "  input that breaks the rules; 3 wrong key; 4 not a message file, damaged\n"
    "  or truncated; 5 a file that cannot be read or written; 6 digest mismatch\n"
    "  not accepted; 130 interrupted at the key prompt.\n";

QString Usage()
{
    QString usage = PT(414);
    if (usage.isEmpty())
        usage = QStringLiteral("Usage:");
    return usage + QLatin1Char('\n') + QString::fromLatin1(kSynopsis);
}

// One line that names the misuse, one that points to the help.
int UsageError(const QString &what)
{
    cli::PrintError(QStringLiteral("sealpost-cli: ") + what + QLatin1Char('\n') + PT(479));
    return ExitUsage;
}

int UsageError(const cli::UsageProblem &problem)
{
    using cli::UsageProblem;
    switch (problem.kind) {
    case UsageProblem::NoCommand: return UsageError(PT(478));
    case UsageProblem::UnknownCommand: return UsageError(PT(477).arg(problem.subject));
    case UsageProblem::UnknownOption: return UsageError(PT(470).arg(problem.subject));
    case UsageProblem::MissingValue: return UsageError(PT(471).arg(problem.subject));
    case UsageProblem::UnexpectedValue:
        return UsageError(PT(472).arg(problem.subject));
    case UsageProblem::GivenTwice: return UsageError(PT(473).arg(problem.subject));
    case UsageProblem::NotForCommand:
        return UsageError(PT(474).arg(problem.subject, problem.detail));
    case UsageProblem::MissingOption:
        return UsageError(PT(475).arg(problem.subject, problem.detail));
    case UsageProblem::UnexpectedArgument:
        return UsageError(PT(476).arg(problem.subject));
    case UsageProblem::None: break;
    }
    return ExitDone;
}

// Standard input and output as the process found them. A closed one is
// replaced by /dev/null at once, so that no file the run opens can take its
// number and be read or written as if it were the channel; the run then
// refuses to use it.
bool gStandardInputClosed = false;
bool gStandardOutputClosed = false;

void HoldStandardChannels()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is the one just found closed.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held != fd) {
            // Without /dev/null nothing can hold the number: end before any
            // file can land on it.
            ::_exit(ExitFileError);
        }
        if (fd == STDIN_FILENO)
            gStandardInputClosed = true;
        else if (fd == STDOUT_FILENO)
            gStandardOutputClosed = true;
    }
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes straight to standard output, past any buffer that would keep a copy
// of the message. A failed write is reported on standard error; false then.
bool WriteOut(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    int error = gStandardOutputClosed ? EBADF : 0;
    while (left > 0 && !error) {
        const ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (error)
        cli::PrintError(PT(428) + QLatin1Char('\n') + SystemError(error));
    return !error;
}

int WriteOrFail(const QByteArray &bytes)
{
    return WriteOut(bytes) ? ExitDone : ExitFileError;
}

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

// Overwrites and empties a message text; as with a key, only the copy this
// string holds alone.
void Wipe(QString &text)
{
    cli::WipeKey(text);
}

bool IsStandardChannel(const QString &value)
{
    return value == QLatin1String("-");
}

// Reads a descriptor to its end, at most `limit` + 1 bytes: one more than
// that tells a text too long. The buffer is wiped on failure: it may hold the
// message. Returns 0 or the errno value.
int ReadToEnd(int fd, QByteArray &bytes, qint64 limit)
{
    bytes.clear();
    bytes.reserve(64 * 1024);
    char chunk[16 * 1024];
    int error = 0;
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            Wipe(bytes);
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    sodium_memzero(chunk, sizeof chunk);
    return error;
}

// What a file named on the command line is for: the refusal of a folder or a
// device says what it cannot be used as.
enum class Use { Attachment, Other };

// A file named on the command line, checked before any work is done: it
// exists, it can be read, and it is a file or a pipe (a pipe is read to its
// end, as "--key-file <(...)" hands it over); a folder or a device is refused.
// Returns ExitDone or the exit code of the refusal, which names the file.
int CheckUserFile(const QString &path, Use use)
{
    using FileProc::UserFileKind;
    const FileProc::UserFileCheck file =
        FileProc::CheckUserFile(path, FileProc::UserFileOpen::TryReading);
    if (file.kind == UserFileKind::Missing || file.kind == UserFileKind::Unreachable) {
        cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + file.errorText());
        return ExitFileError;
    }
    // A pipe is not opened here: that would meet its writer early.
    if (file.kind != UserFileKind::RegularFile && file.kind != UserFileKind::Pipe) {
        cli::PrintError(PT(use == Use::Attachment ? 416 : 417) + QLatin1Char('\n') + path);
        return ExitUsage;
    }
    if (file.kind == UserFileKind::RegularFile && !file.readable) {
        cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + file.errorText());
        return ExitFileError;
    }
    return ExitDone;
}

// The text-file check of the window's text loading: an ordinary file that is
// not plain text (a binary file, RTF, UTF-16) is refused with the window's
// words rather than read as garbled letters.
int CheckTextFile(const QString &path)
{
    qint64 size = 0;
    if (FileProc::KindOfPath(path, size) != FileProc::PathKind::RegularFile)
        return ExitDone;
    if (size == 0) {
        cli::PrintError(PT(50) + QLatin1Char('\n') + path);
        return ExitUsage;
    }
    const EncDecMsg2::TextFileCheck check = EncDecMsg2::CheckTextFile(path);
    if (check.loadable)
        return ExitDone;
    cli::PrintError(path + QLatin1Char('\n') + check.reason);
    const qint16 code = check.code;
    return code < 0 && code != IsTextFileFns::FileEmpty && code != IsTextFileFns::TooShort
               ? ExitFileError
               : ExitUsage;
}

// Everything that can be refused before a key is asked for or a work folder
// is made: "-" where it means nothing, a terminal where bytes of a message
// file would go, closed channels, and the user's files.
int CheckBeforeRun(const cli::CommandLine &line)
{
    using cli::Command;
    const std::pair<const QString *, const char *> noDash[] = {
        {&line.attach, "--attach"}, {&line.keyFile, "--key-file"}, {&line.saveDir, "--save-dir"}};
    for (const auto &[value, option] : noDash) {
        if (IsStandardChannel(*value))
            return UsageError(PT(485).arg(QLatin1String(option)));
    }

    bool readsStandardInput = false;
    if (line.command == Command::Encrypt) {
        readsStandardInput = line.textFile.isEmpty() || IsStandardChannel(line.textFile);
        if (IsStandardChannel(line.out)) {
            if (gStandardOutputClosed) {
                cli::PrintError(PT(428) + QLatin1Char('\n') + SystemError(EBADF));
                return ExitFileError;
            }
            // Armored text may go to a terminal; the bytes of a message file
            // may not.
            if (!line.armor && ::isatty(STDOUT_FILENO)) {
                cli::PrintError(PT(480) + QLatin1Char('\n') + PT(540));
                return ExitUsage;
            }
        }
    } else if (line.command == Command::Decrypt) {
        readsStandardInput = line.in.isEmpty() || IsStandardChannel(line.in);
        if (readsStandardInput && !gStandardInputClosed && ::isatty(STDIN_FILENO)) {
            cli::PrintError(PT(484));
            return ExitUsage;
        }
    }
    if (readsStandardInput && gStandardInputClosed) {
        cli::PrintError(PT(486));
        return ExitUsage;
    }

    if (!line.keyFile.isEmpty()) {
        if (const int code = CheckUserFile(line.keyFile, Use::Other))
            return code;
    }
    if (!line.in.isEmpty() && !IsStandardChannel(line.in)) {
        if (const int code = CheckUserFile(line.in, Use::Other))
            return code;
    }
    if (!line.textFile.isEmpty() && !IsStandardChannel(line.textFile)) {
        if (const int code = CheckUserFile(line.textFile, Use::Other))
            return code;
        if (const int code = CheckTextFile(line.textFile))
            return code;
    }
    if (!line.attach.isEmpty()) {
        if (const int code = CheckUserFile(line.attach, Use::Attachment))
            return code;
    }
    if (!line.saveDir.isEmpty()) {
        const FileProc::UserFileKind kind = FileProc::CheckUserFile(line.saveDir).kind;
        if (kind != FileProc::UserFileKind::Folder) {
            const bool nothing = kind == FileProc::UserFileKind::Missing
                                 || kind == FileProc::UserFileKind::Unreachable;
            cli::PrintError(PT(nothing ? 415 : 418) + QLatin1Char(' ')
                            + QFileInfo(line.saveDir).absoluteFilePath());
            return ExitFileError;
        }
    }
    return ExitDone;
}

// Asks for the key on the terminal; a new key for encryption is asked twice,
// and two different answers are refused.
int PromptForKey(bool confirm, QString &raw)
{
    if (!cli::PromptForKey(PT(413), raw)) {
        cli::PrintError(PT(412));
        return ExitUsage;
    }
    if (!confirm)
        return ExitDone;
    QString again;
    const bool asked = cli::PromptForKey(PT(481), again);
    QString first = cli::TidyKey(raw);
    QString second = cli::TidyKey(again);
    const bool same = asked && first == second;
    cli::WipeKey(again);
    cli::WipeKey(first);
    cli::WipeKey(second);
    if (!same) {
        cli::WipeKey(raw);
        cli::PrintError(PT(482));
        return ExitUsage;
    }
    return ExitDone;
}

// suggest-key: prints a key of words drawn at random, in the language asked
// for or else in the language of the environment.
int SuggestKey(const cli::CommandLine &line)
{
    int words = SuggestedKey::DefaultWords;
    if (!line.words.isEmpty()) {
        bool number = false;
        words = line.words.toInt(&number);
        if (!number || words < SuggestedKey::MinWords || words > SuggestedKey::MaxWords)
            return UsageError(PT(655).arg(SuggestedKey::MinWords).arg(SuggestedKey::MaxWords));
    }
    SuggestedKey::WordList list = Language::EnvironmentLanguage() == Language::intGerman
                                      ? SuggestedKey::WordList::German
                                      : SuggestedKey::WordList::English;
    if (line.language == QLatin1String("de"))
        list = SuggestedKey::WordList::German;
    else if (line.language == QLatin1String("en"))
        list = SuggestedKey::WordList::English;
    else if (!line.language.isEmpty())
        return UsageError(PT(656));
    QString key = SuggestedKey::Suggest(list, words);
    if (key.isEmpty())
        return ExitFailed;
    // Someone reading it on the terminal is told how to pass it on.
    if (::isatty(STDOUT_FILENO))
        cli::PrintError(PT(644));
    QByteArray text = key.toUtf8() + '\n';
    cli::WipeKey(key);
    const int result = WriteOrFail(text);
    Wipe(text);
    return result;
}

// Takes the key from the key file, SEALPOST_KEY or the terminal, in this
// order, and checks it against the key rules. The variable leaves the
// environment whether or not it is used. Returns ExitDone or the exit code of
// the failure.
int ObtainKey(const cli::CommandLine &line, QString &key)
{
    QString fromEnvironment;
    const bool environmentHasKey = cli::TakeKeyFromEnvironment(fromEnvironment);
    QString raw;
    if (!line.keyFile.isEmpty()) {
        cli::WipeKey(fromEnvironment);
        const QString &path = line.keyFile;
        QString error;
        bool othersCanRead = false;
        if (!cli::ReadKeyFile(path, raw, error, othersCanRead)) {
            cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + error);
            return ExitFileError;
        }
        if (othersCanRead)
            cli::PrintError(PT(429) + QLatin1Char(' ') + path);
    } else if (environmentHasKey) {
        raw.swap(fromEnvironment);
    } else if (const int code = PromptForKey(line.command == cli::Command::Encrypt, raw)) {
        return code;
    }
    key = cli::TidyKey(raw);
    cli::WipeKey(raw);
    if (!cli::KeyFollowsRules(key)) {
        cli::WipeKey(key);
        cli::PrintError(PT(411));
        return ExitUsage;
    }
    return ExitDone;
}

int ExitFor(EncDecMsg2::Outcome outcome)
{
    using EncDecMsg2::Outcome;
    switch (outcome) {
    case Outcome::Done: return ExitDone;
    case Outcome::Refused: return ExitUsage;
    case Outcome::WrongKey: return ExitWrongKey;
    case Outcome::BadMessage: return ExitBadMessage;
    case Outcome::Unverified: return ExitUnverified;
    case Outcome::FileError: return ExitFileError;
    case Outcome::Failed: break;
    // The tool never asks a run to stop; an ending signal ends the process.
    case Outcome::Stopped: break;
    }
    return ExitFailed;
}

// The message text of an encrypt command, from --text-file or standard input.
int ReadMessageText(const cli::CommandLine &line, QString &text)
{
    QByteArray bytes;
    const bool fromFile = !line.textFile.isEmpty() && !IsStandardChannel(line.textFile);
    int error = 0;
    if (fromFile) {
        // Opened to wait for its writer: a pipe named here is meant to be read.
        int fd;
        do {
            fd = ::open(QFile::encodeName(line.textFile).constData(),
                        O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        error = fd < 0 ? errno : ReadToEnd(fd, bytes, kMaxInputBytes);
        if (fd >= 0)
            ::close(fd);
        if (error) {
            cli::PrintError(PT(47) + QLatin1Char(' ') + line.textFile + QLatin1Char('\n')
                            + SystemError(error));
            return ExitFileError;
        }
    } else {
        // Someone typing the message is told how to end it.
        if (::isatty(STDIN_FILENO))
            cli::PrintError(PT(483));
        if ((error = ReadToEnd(STDIN_FILENO, bytes, kMaxInputBytes))) {
            cli::PrintError(PT(47) + QLatin1Char('\n') + SystemError(error));
            return ExitFileError;
        }
    }
    if (bytes.size() > kMaxInputBytes) {
        Wipe(bytes);
        cli::PrintError(PT(EncDecMsg2::TextTooLongText));
        return ExitUsage;
    }
    // UTF-8 when it is valid UTF-8, else the Windows code page, as the window
    // reads a text file: no byte is lost.
    text = IsTextFileFns::DecodeText(bytes);
    Wipe(bytes);
    return ExitDone;
}

// Copies the finished message file from the scratch file it was written to
// onto standard output.
bool CopyToStandardOutput(int fd)
{
    struct stat st {};
    const int error = ::fstat(fd, &st) != 0                              ? errno
                      : st.st_size > EncDecMsg2::MaxArmoredTextSize ? EFBIG
                                                                     : 0;
    if (error) {
        cli::PrintError(PT(47) + QLatin1Char('\n') + SystemError(error));
        return false;
    }
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got),
                                  static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            cli::PrintError(PT(47) + QLatin1Char('\n') + SystemError(n < 0 ? errno : EIO));
            return false;
        }
        got += n;
    }
    return WriteOut(bytes);
}

// Rewrites the message file just written through `fd` as its armored form,
// through the same descriptor, so the output stays the file claimed for the
// run; `armoredSize` is the length of that text. On failure says so; the
// caller then drops the output.
bool RewriteArmored(int fd, const QString &name, qint64 &armoredSize)
{
    QByteArray messageFile;
    QString error;
    if (FileProc::ReadBinaryFile(fd, name, messageFile, error)) {
        const QByteArray armored = Armor::Encode(messageFile);
        armoredSize = armored.size();
        error = FileProc::WriteBinaryFile(armored, fd, name);
    }
    if (error.isEmpty())
        return true;
    cli::PrintError(PT(541) + QLatin1Char('\n') + name + QStringLiteral(": ") + error);
    // Nothing half-armored stays readable through the descriptor.
    if (::ftruncate(fd, 0) != 0) {
    }
    return false;
}

int Encrypt(const cli::CommandLine &line, const QString &key)
{
    cli::CliWindow window;
    window.encryptMode = true;
    window.key = key;

    // The window asks before replacing an output file; here nobody can be
    // asked, so an existing file is left alone. The name is claimed before
    // the message is read, which may take long on standard input. Standard
    // output gets the file only once it is whole: the engine writes it into
    // a file in memory first.
    const bool toStandardOutput = IsStandardChannel(line.out);
    cli::NewOutputFile output;
    int outputFd = -1;
    QString out;
    if (toStandardOutput) {
        outputFd = ::memfd_create("sealpost-cli output", MFD_CLOEXEC);
        if (outputFd < 0) {
            cli::PrintError(PT(32) + QLatin1Char('\n') + SystemError(errno));
            return ExitFileError;
        }
        out = line.out;
    } else {
        out = QFileInfo(line.out).absoluteFilePath();
        if (const int error = output.create(out)) {
            if (error == EEXIST)
                cli::PrintError(PT(410) + QLatin1Char('\n') + out);
            else
                cli::PrintError(PT(32) + QLatin1Char('\n') + out + QStringLiteral(": ")
                                + SystemError(error));
            return ExitFileError;
        }
        outputFd = output.descriptor();
    }
    const auto closeScratch = qScopeGuard([&] {
        if (toStandardOutput)
            ::close(outputFd);
    });
    window.files[1] = out;

    if (!line.attach.isEmpty()) {
        const FileProc::UserFileCheck attach = FileProc::CheckUserFile(line.attach);
        if (attach.kind == FileProc::UserFileKind::RegularFile && attach.size == 0) {
            cli::PrintError(PT(50) + QLatin1Char('\n') + line.attach);
            return ExitUsage;
        }
        window.files[0] = QFileInfo(line.attach).absoluteFilePath();
    }

    if (const int code = ReadMessageText(line, window.text))
        return code;

    const EncDecMsg2::Outcome outcome = EncDecMsg2::EncryptMessage(window, outputFd);
    window.key.clear();
    Wipe(window.text);
    if (outcome != EncDecMsg2::Outcome::Done)
        return ExitFor(outcome);
    qint64 armoredSize = 0;
    if (line.armor && !RewriteArmored(outputFd, out, armoredSize))
        return ExitFileError;
    if (toStandardOutput) {
        if (!CopyToStandardOutput(outputFd))
            return ExitFileError;
    } else if (const int error = output.keep()) {
        if (error == ENOENT)
            cli::PrintError(PT(430) + QLatin1Char('\n') + out);
        else
            cli::PrintError(PT(86) + QLatin1Char(' ') + QFileInfo(out).absolutePath()
                            + QStringLiteral(":\n") + SystemError(error));
        return ExitFileError;
    }
    // The text is written all the same; the advice goes to standard error.
    if (Armor::TooLargeForMailBody(armoredSize))
        cli::PrintError(PT(681).arg(QLocale().toString(armoredSize / 1024.0, 'f', 2)));
    return ExitDone;
}

int Decrypt(const cli::CommandLine &line, const QString &key, cli::CliMessages &messages)
{
    cli::CliWindow window;
    window.encryptMode = false;
    window.key = key;
    // The engine reads standard input through its name, a message file or
    // armored text alike; it reads a pipe to its end, at most one byte past
    // the largest message file, or past the bound of armored text once what
    // it read holds a BEGIN line.
    window.files[0] = line.in.isEmpty() || IsStandardChannel(line.in)
                          ? QStringLiteral("/dev/stdin")
                          : QFileInfo(line.in).absoluteFilePath();
    messages.acceptUnverified = line.acceptUnverified;
    if (!line.saveDir.isEmpty())
        window.saveDir = QFileInfo(line.saveDir).absoluteFilePath();

    // The message goes out as soon as it is decrypted, before the appended
    // file is saved: a file that cannot be saved does not cost the message.
    bool written = true;
    window.showDecryptedText = [&written](const QString &decrypted) {
        QByteArray text = decrypted.toUtf8();
        if (::isatty(STDOUT_FILENO) && !text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        written = WriteOut(text);
        Wipe(text);
    };

    EncDecMsg2::DecryptDetails details;
    const EncDecMsg2::Outcome outcome = EncDecMsg2::DecryptMessage(window, &details);
    window.key.clear();
    Wipe(window.text);
    if (outcome != EncDecMsg2::Outcome::Done)
        return ExitFor(outcome);
    if (!details.savedPath.isEmpty())
        cli::PrintError(PT(37) + QStringLiteral(": ") + details.savedPath);
    else if (!details.fileName.isEmpty())
        cli::PrintError(PT(17) + QStringLiteral(": ") + details.fileName);
    return written ? ExitDone : ExitFileError;
}

} // namespace

int main(int argc, char *argv[])
{
    // Keys and plaintext must never reach a core file.
    platform::DisableCoreDumps();
    HoldStandardChannels();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sealpost-cli"));

    cli::CliMessages messages;
    platform::Services replacement;
    replacement.messageBox = &messages;
    platform::install(replacement);

    cli::CommandLine line;
    const cli::UsageProblem problem =
        cli::ParseCommandLine(QCoreApplication::arguments().mid(1), line);
    if (problem.kind == cli::UsageProblem::None && (line.help || line.version)) {
        // Without a key or a run, in English; the texts are needed only to
        // report a failed write.
        if (Language::LoadProgramText(QStringLiteral("slp.dat")))
            Language::intLanguage = 0;
        // The version names the commit of this build too.
        return WriteOrFail(line.help ? Usage().toUtf8()
                                     : QByteArray("sealpost-cli ")
                                           .append(BuildInfo::VersionAndCommit())
                                           .append('\n'));
    }

    // Program texts in the language the window was last used in.
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return ExitFileError;
    Language::intLanguage = 0;
    Language::RecordProgramIdentity(QStringLiteral("SLP"), PT(310));
    Language::intLanguage = Language::GetSavedLanguage() == 1 ? 1 : 0;
    // A command line that is refused touches nothing on the disk.
    if (problem.kind != cli::UsageProblem::None)
        return UsageError(problem);
    EncDecMsg2::SetSizeLimits();
    // Work folders of runs that were killed are wiped before anything else.
    EncDecMsg2::RemoveStaleWorkFolders();

    if (line.command == cli::Command::SuggestKey)
        return SuggestKey(line);
    if (const int code = CheckBeforeRun(line))
        return code;

    QString key;
    if (const int code = ObtainKey(line, key))
        return code;
    // A new key that is easy to guess is warned about; the run goes on.
    if (line.command == cli::Command::Encrypt) {
        if (const QString warning = KeyStrength::WarningText(key); !warning.isEmpty())
            cli::PrintError(warning + QLatin1Char('\n') + PT(658));
    }

    // From here on an interrupt or termination wipes what the run has
    // written before the process ends.
    const cli::EndingSignalsCaught endingSignals;
    int result = ExitFailed;
    switch (line.command) {
    case cli::Command::Checksum:
        result = WriteOrFail(QByteArray::number(CRC::KeyChecksum(key)) + '\n');
        break;
    case cli::Command::Encrypt:
        result = Encrypt(line, key);
        break;
    case cli::Command::Decrypt:
        result = Decrypt(line, key, messages);
        break;
    case cli::Command::SuggestKey:
    case cli::Command::None:
        // The parser refuses a command line without a command, and
        // suggest-key has been answered above: reaching here is a fault of
        // this program, never a reason to decrypt.
        cli::PrintError(QStringLiteral("sealpost-cli: ") + PT(705));
        break;
    }
    cli::WipeKey(key);
    return result;
}
