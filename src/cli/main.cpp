// sealpost-cli: the message engine for scripts and batch use. The same key
// rules, limits, file format and program texts as the window; messages go to
// standard error, the decrypted message to standard output.
//
// Exit codes: 0 done; 2 usage, or a key or input that breaks the rules;
// 3 wrong key; 4 not a message file, damaged or truncated; 5 a file that
// cannot be read or written; 6 digest mismatch not accepted.

#include "cli/CliMessages.h"
#include "cli/CliWindow.h"
#include "cli/KeyInput.h"
#include "engine/EncDecMsg2.h"
#include "keys/CRC.h"
#include "platform/ProcessHardening.h"
#include "text/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>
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
    "\n"
    "  The key comes from SEALPOST_KEY, else from the first line of --key-file,\n"
    "  else it is asked for on the terminal.\n";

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
// as the next argument or after "=".
struct CommandLine {
    QString command;
    QHash<QString, QString> values;
    bool acceptUnverified = false;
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

void WriteOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Takes the key from SEALPOST_KEY, the key file or the terminal, and checks
// it against the key rules. Returns ExitDone or the exit code of the failure.
int ObtainKey(const CommandLine &line, QString &key)
{
    QString raw;
    if (!qEnvironmentVariableIsEmpty("SEALPOST_KEY")) {
        raw = qEnvironmentVariable("SEALPOST_KEY");
    } else if (line.values.contains(QStringLiteral("--key-file"))) {
        const QString path = line.values.value(QStringLiteral("--key-file"));
        QString error;
        if (!cli::ReadKeyFile(path, raw, error)) {
            cli::PrintError(PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + error);
            return ExitFileError;
        }
    } else if (!cli::PromptForKey(PT(413), raw)) {
        cli::PrintError(PT(412));
        return ExitUsage;
    }
    key = cli::TidyKey(raw);
    if (!cli::KeyFollowsRules(key)) {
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
    // asked, so an existing file is left alone.
    if (QFileInfo(out).exists() || QFileInfo(out).isSymLink()) {
        cli::PrintError(PT(410) + QLatin1Char('\n') + out);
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
    bytes.fill('\0');

    return ExitFor(EncDecMsg2::EncryptMessage(window));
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

    EncDecMsg2::DecryptDetails details;
    const EncDecMsg2::Outcome outcome = EncDecMsg2::DecryptMessage(window, &details);
    if (outcome != EncDecMsg2::Outcome::Done)
        return ExitFor(outcome);

    QByteArray text = window.text.toUtf8();
    if (::isatty(STDOUT_FILENO) && !text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    WriteOut(text);
    text.fill('\0');
    if (!details.savedPath.isEmpty())
        cli::PrintError(PT(37) + QStringLiteral(": ") + details.savedPath);
    else if (!details.fileName.isEmpty())
        cli::PrintError(PT(17) + QStringLiteral(": ") + details.fileName);
    return ExitDone;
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
    if (args.size() == 2
        && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        if (Language::LoadProgramText(QStringLiteral("slp.dat")))
            Language::intLanguage = 0;
        WriteOut(Usage().toUtf8());
        return ExitDone;
    }

    // Program texts in the language the window was last used in.
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return ExitFileError;
    Language::intLanguage = 0;
    Language::RecordProgramIdentity(QStringLiteral("SLP"), PT(310));
    Language::intLanguage = Language::GetSavedLanguage() == 1 ? 1 : 0;
    EncDecMsg2::SetSizeLimits();

    CommandLine line;
    if (!ParseCommandLine(args, line))
        return UsageError();

    QString key;
    const int keyResult = ObtainKey(line, key);
    if (keyResult != ExitDone)
        return keyResult;

    if (line.command == QLatin1String("checksum")) {
        WriteOut(QByteArray::number(CRC::KeyChecksum(key)) + '\n');
        return ExitDone;
    }
    if (line.command == QLatin1String("encrypt"))
        return Encrypt(line, key);
    return Decrypt(line, key, messages);
}
