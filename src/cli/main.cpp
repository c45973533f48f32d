// sealpost-cli: the message engine for scripts and batch use. The same key
// rules, limits, file format and program texts as the window; messages go to
// standard error, the decrypted message to standard output.
//
// Exit codes: 0 done; 2 usage, or a key or input that breaks the rules;
// 3 wrong key; 4 not a message file, damaged or truncated; 5 a file (or
// standard output) that cannot be read or written; 6 digest mismatch not
// accepted; 130 interrupted while the key was asked for.

#include "cli/CliMessages.h"
#include "cli/CliWindow.h"
#include "cli/KeyInput.h"
#include "cli/NewOutputFile.h"
#include "engine/EncDecMsg2.h"
#include "engine/WorkFolder.h"
#include "keys/CRC.h"
#include "platform/ProcessHardening.h"
#include "text/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

enum ExitCode {
    ExitDone = 0,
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

const char *const kSynopsis =
    "  sealpost-cli encrypt --out FILE [--attach FILE] [--text-file FILE] [--key-file FILE]\n"
    "  sealpost-cli decrypt --in FILE [--save-dir DIR] [--accept-unverified] [--key-file FILE]\n"
    "  sealpost-cli checksum [--key-file FILE]\n"
    "  sealpost-cli --help | -h | --version\n"
    "\n"
    "  The key comes from the first line of --key-file, else from SEALPOST_KEY\n"
    "  (cleared once read), else it is asked for on the terminal.\n";

bool AsksForHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

QString Usage()
{
    QString usage = PT(414);
    if (usage.isEmpty())
        usage = QStringLiteral("Usage:");
    return usage + QLatin1Char('\n') + QString::fromLatin1(kSynopsis);
}

int UsageError()
{
    const QString usage = Usage();
    cli::PrintError(usage.endsWith(QLatin1Char('\n')) ? usage.chopped(1) : usage);
    return ExitUsage;
}

// The command line: one command, then options. An option's value follows it
// as the next argument or after "=". "--help" or "-h" in place of an option
// asks for the usage.
struct CommandLine {
    QString command;
    QHash<QString, QString> values;
    bool acceptUnverified = false;
    bool help = false;
};

bool ParseCommandLine(const QStringList &args, CommandLine &line)
{
    if (args.size() < 2)
        return false;
    line.command = args.at(1);
    static const QStringList withValue = {QStringLiteral("--out"), QStringLiteral("--attach"),
                                          QStringLiteral("--text-file"), QStringLiteral("--in"),
                                          QStringLiteral("--save-dir"),
                                          QStringLiteral("--key-file")};
    QStringList allowed = {QStringLiteral("--key-file")};
    if (line.command == QLatin1String("encrypt"))
        allowed << QStringLiteral("--out") << QStringLiteral("--attach")
                << QStringLiteral("--text-file");
    else if (line.command == QLatin1String("decrypt"))
        allowed << QStringLiteral("--in") << QStringLiteral("--save-dir")
                << QStringLiteral("--accept-unverified");
    else if (line.command != QLatin1String("checksum"))
        return false;

    for (qsizetype i = 2; i < args.size(); ++i) {
        QString option = args.at(i);
        QString value;
        bool hasInlineValue = false;
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (option.startsWith(QLatin1String("--")) && eq > 0) {
            value = option.mid(eq + 1);
            option = option.left(eq);
            hasInlineValue = true;
        }
        if (!hasInlineValue && AsksForHelp(option)) {
            line.help = true;
            return true;
        }
        if (!allowed.contains(option))
            return false;
        if (!withValue.contains(option)) {
            if (hasInlineValue)
                return false;
            line.acceptUnverified = true;
            continue;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size())
                return false;
            value = args.at(++i);
        }
        if (value.isEmpty() || line.values.contains(option))
            return false;
        line.values.insert(option, value);
    }
    if (line.command == QLatin1String("encrypt") && !line.values.contains(QStringLiteral("--out")))
        return false;
    if (line.command == QLatin1String("decrypt") && !line.values.contains(QStringLiteral("--in")))
        return false;
    return true;
}

// Text as the window would hold it: UTF-8 when it is valid UTF-8, otherwise
// one character per byte, so that no byte is lost. A byte-order mark is not text.
QString DecodeText(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool ReadAll(QFile &file, QByteArray &bytes, QString &error)
{
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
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
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            cli::PrintError(PT(428)
                            + QLatin1Char('\n') + SystemError(n < 0 ? errno : EIO));
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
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

// Takes the key from the key file, SEALPOST_KEY or the terminal, in this
// order, and checks it against the key rules. The variable leaves the
// environment whether or not it is used. Returns ExitDone or the exit code of
// the failure.
int ObtainKey(const CommandLine &line, QString &key)
{
    QString fromEnvironment;
    const bool environmentHasKey = cli::TakeKeyFromEnvironment(fromEnvironment);
    QString raw;
    if (line.values.contains(QStringLiteral("--key-file"))) {
        cli::WipeKey(fromEnvironment);
        const QString path = line.values.value(QStringLiteral("--key-file"));
        QString error;
        bool othersCanRead = false;
        if (!cli::ReadKeyFile(path, raw, error, othersCanRead)) {
            cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + error);
            return ExitFileError;
        }
        if (othersCanRead)
            cli::PrintError(PT(429)
                            + QLatin1Char(' ') + path);
    } else if (environmentHasKey) {
        raw.swap(fromEnvironment);
    } else if (!cli::PromptForKey(PT(413), raw)) {
        cli::PrintError(PT(412));
        return ExitUsage;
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
    case Outcome::Done:
        return ExitDone;
    case Outcome::Refused:
        return ExitUsage;
    case Outcome::WrongKey:
        return ExitWrongKey;
    case Outcome::BadMessage:
        return ExitBadMessage;
    case Outcome::Unverified:
        return ExitUnverified;
    case Outcome::FileError:
    case Outcome::Failed:
        break;
    }
    return ExitFileError;
}

int Encrypt(const CommandLine &line, const QString &key)
{
    cli::CliWindow window;
    window.encryptMode = true;
    window.key = key;

    const QString out = QFileInfo(line.values.value(QStringLiteral("--out"))).absoluteFilePath();
    // The window asks before replacing an output file; here nobody can be
    // asked, so an existing file is left alone. The name is claimed before
    // the message is read, which may take long on standard input.
    cli::NewOutputFile output;
    if (const int error = output.create(out)) {
        if (error == EEXIST)
            cli::PrintError(PT(410) + QLatin1Char('\n') + out);
        else
            cli::PrintError(PT(32) + QLatin1Char('\n') + out + QStringLiteral(": ")
                            + SystemError(error));
        return ExitFileError;
    }
    window.files[1] = out;

    if (line.values.contains(QStringLiteral("--attach"))) {
        const QFileInfo attach(line.values.value(QStringLiteral("--attach")));
        if (attach.isFile() && attach.size() == 0) {
            cli::PrintError(PT(50) + QLatin1Char('\n') + attach.absoluteFilePath());
            return ExitUsage;
        }
        window.files[0] = attach.absoluteFilePath();
    }

    QByteArray bytes;
    QString error;
    if (line.values.contains(QStringLiteral("--text-file"))) {
        const QString path = line.values.value(QStringLiteral("--text-file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !ReadAll(file, bytes, error)) {
            if (error.isEmpty())
                error = file.errorString();
            cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + error);
            return ExitFileError;
        }
    } else {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly) || !ReadAll(in, bytes, error)) {
            cli::PrintError(PT(47) + QLatin1Char('\n') + error);
            return ExitFileError;
        }
    }
    window.text = DecodeText(bytes);
    Wipe(bytes);

    const EncDecMsg2::Outcome outcome = EncDecMsg2::EncryptMessage(window, output.descriptor());
    window.key.clear();
    Wipe(window.text);
    if (outcome != EncDecMsg2::Outcome::Done)
        return ExitFor(outcome);
    if (const int error = output.keep()) {
        if (error == ENOENT)
            cli::PrintError(PT(430)
                            + QLatin1Char('\n') + out);
        else
            cli::PrintError(PT(86) + QLatin1Char(' ') + QFileInfo(out).absolutePath()
                            + QStringLiteral(":\n") + SystemError(error));
        return ExitFileError;
    }
    return ExitDone;
}

int Decrypt(const CommandLine &line, const QString &key, cli::CliMessages &messages)
{
    cli::CliWindow window;
    window.encryptMode = false;
    window.key = key;
    window.files[0] = QFileInfo(line.values.value(QStringLiteral("--in"))).absoluteFilePath();
    messages.acceptUnverified = line.acceptUnverified;

    if (line.values.contains(QStringLiteral("--save-dir"))) {
        const QFileInfo dir(line.values.value(QStringLiteral("--save-dir")));
        if (!dir.isDir()) {
            cli::PrintError(PT(415) + QLatin1Char(' ') + dir.absoluteFilePath());
            return ExitFileError;
        }
        window.saveDir = dir.absoluteFilePath();
    }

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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sealpost-cli"));

    cli::CliMessages messages;
    platform::Services replacement;
    replacement.messageBox = &messages;
    platform::install(replacement);

    const QStringList args = QCoreApplication::arguments();
    const bool asksForVersion = args.size() == 2 && args.at(1) == QLatin1String("--version");
    if (asksForVersion || (args.size() == 2 && AsksForHelp(args.at(1)))) {
        // Without a key or a run, in English; the texts are needed only to
        // report a failed write.
        if (Language::LoadProgramText(QStringLiteral("slp.dat")))
            Language::intLanguage = 0;
        return WriteOrFail(asksForVersion ? QByteArrayLiteral("sealpost-cli " SEALPOST_VERSION "\n")
                                          : Usage().toUtf8());
    }

    // Program texts in the language the window was last used in.
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return ExitFileError;
    Language::intLanguage = 0;
    Language::RecordProgramIdentity(QStringLiteral("SLP"), PT(310));
    Language::intLanguage = Language::GetSavedLanguage() == 1 ? 1 : 0;
    EncDecMsg2::SetSizeLimits();
    // Work folders of runs that were killed are wiped before anything else.
    EncDecMsg2::RemoveStaleWorkFolders();

    CommandLine line;
    if (!ParseCommandLine(args, line))
        return UsageError();
    if (line.help) {
        // The same usage as "sealpost-cli --help" gives.
        Language::intLanguage = 0;
        return WriteOrFail(Usage().toUtf8());
    }

    QString key;
    const int keyResult = ObtainKey(line, key);
    if (keyResult != ExitDone)
        return keyResult;

    // From here on an interrupt or termination wipes what the run has
    // written before the process ends.
    const cli::EndingSignalsCaught endingSignals;
    int result;
    if (line.command == QLatin1String("checksum"))
        result = WriteOrFail(QByteArray::number(CRC::KeyChecksum(key)) + '\n');
    else if (line.command == QLatin1String("encrypt"))
        result = Encrypt(line, key);
    else
        result = Decrypt(line, key, messages);
    cli::WipeKey(key);
    return result;
}
