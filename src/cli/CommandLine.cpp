#include "cli/CommandLine.h"

#include <array>

namespace cli {

namespace {

constexpr std::array<OptionSpec, 12> kOptions = {{
    {"--out", 'o', ForEncrypt, &CommandLine::out, nullptr},
    {"--armor", 'A', ForEncrypt, nullptr, &CommandLine::armor},
    {"--attach", 'a', ForEncrypt, &CommandLine::attach, nullptr},
    {"--text-file", 't', ForEncrypt, &CommandLine::textFile, nullptr},
    {"--in", 0, ForDecrypt, &CommandLine::in, nullptr},
    {"--save-dir", 'd', ForDecrypt, &CommandLine::saveDir, nullptr},
    {"--accept-unverified", 0, ForDecrypt, nullptr, &CommandLine::acceptUnverified},
    {"--key-file", 'k', ForKeyCommands, &CommandLine::keyFile, nullptr},
    {"--words", 0, ForSuggestKey, &CommandLine::words, nullptr},
    {"--language", 0, ForSuggestKey, &CommandLine::language, nullptr},
    {"--help", 'h', ForAll, nullptr, &CommandLine::help},
    {"--version", 'V', ForAll, nullptr, &CommandLine::version},
}};

unsigned SetOf(Command command)
{
    switch (command) {
    case Command::Encrypt: return ForEncrypt;
    case Command::Decrypt: return ForDecrypt;
    case Command::Checksum: return ForChecksum;
    case Command::SuggestKey: return ForSuggestKey;
    case Command::None: break;
    }
    return 0;
}

Command CommandOf(const QString &word)
{
    for (const Command command :
         {Command::Encrypt, Command::Decrypt, Command::Checksum, Command::SuggestKey}) {
        if (word == CommandName(command))
            return command;
    }
    return Command::None;
}

const OptionSpec *LongOption(const QString &name)
{
    for (const OptionSpec &spec : kOptions) {
        if (name == QLatin1String(spec.longName))
            return &spec;
    }
    return nullptr;
}

const OptionSpec *ShortOption(QChar letter)
{
    for (const OptionSpec &spec : kOptions) {
        if (spec.shortName != 0 && letter == QLatin1Char(spec.shortName))
            return &spec;
    }
    return nullptr;
}

// Walks the arguments one option at a time; each step either records an
// option in `line` or reports a problem.
class Reader {
public:
    Reader(const QStringList &args, CommandLine &line) : m_args(args), m_line(line) {}

    UsageProblem read()
    {
        qsizetype i = 0;
        // The command comes first; only a request for help or the version may
        // stand in its place.
        if (m_args.isEmpty())
            return {UsageProblem::NoCommand, {}, {}};
        const QString &first = m_args.at(0);
        if (!IsOption(first)) {
            m_line.command = CommandOf(first);
            if (m_line.command == Command::None)
                return {UsageProblem::UnknownCommand, first, {}};
            ++i;
        }

        bool optionsEnded = false;
        while (i < m_args.size()) {
            const QString &arg = m_args.at(i++);
            if (!optionsEnded && arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            if (optionsEnded || !IsOption(arg)) {
                // The message file of decrypt; any other plain argument is stray.
                if (m_line.command != Command::Decrypt || !m_line.in.isEmpty() || arg.isEmpty())
                    return {UsageProblem::UnexpectedArgument, arg, {}};
                m_line.in = arg;
                continue;
            }
            const UsageProblem problem = arg.startsWith(QLatin1String("--"))
                                             ? readLong(arg, i)
                                             : readShort(arg, i);
            if (problem.kind != UsageProblem::None || m_line.help || m_line.version)
                return problem;
        }

        // Only help or the version, answered above, stands without a
        // command: "--" alone names nothing to do.
        if (m_line.command == Command::None)
            return {UsageProblem::NoCommand, {}, {}};
        if (m_line.command == Command::Encrypt && m_line.out.isEmpty())
            return {UsageProblem::MissingOption, CommandName(m_line.command),
                    QStringLiteral("--out")};
        return {};
    }

private:
    // An option is anything that starts with "-" and is more than "-", which
    // stands for standard input or output.
    static bool IsOption(const QString &arg)
    {
        return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
    }

    UsageProblem readLong(const QString &arg, qsizetype &next)
    {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const OptionSpec *spec = LongOption(name);
        if (!spec)
            return {UsageProblem::UnknownOption, name, {}};
        if (spec->flag) {
            if (eq >= 0)
                return {UsageProblem::UnexpectedValue, name, {}};
            return take(*spec, name, QString());
        }
        if (eq >= 0)
            return take(*spec, name, arg.mid(eq + 1));
        return takeNext(*spec, name, next);
    }

    // A cluster of short options: flags may share one "-" ("-hV"); an
    // option with a value takes the rest of the cluster ("-oFILE") or else
    // the next argument.
    UsageProblem readShort(const QString &arg, qsizetype &next)
    {
        for (qsizetype k = 1; k < arg.size(); ++k) {
            const QString name = QLatin1Char('-') + arg.at(k);
            const OptionSpec *spec = ShortOption(arg.at(k));
            if (!spec)
                return {UsageProblem::UnknownOption, arg, {}};
            if (spec->flag) {
                const UsageProblem problem = take(*spec, name, QString());
                if (problem.kind != UsageProblem::None || m_line.help || m_line.version)
                    return problem;
                continue;
            }
            if (k + 1 < arg.size())
                return take(*spec, name, arg.mid(k + 1));
            return takeNext(*spec, name, next);
        }
        return {};
    }

    // The value in the next argument. One that looks like an option is taken
    // for a forgotten value rather than a file name: "--out --attach x"
    // must not create a file named "--attach". "-" is a value.
    UsageProblem takeNext(const OptionSpec &spec, const QString &name, qsizetype &next)
    {
        if (next >= m_args.size() || IsOption(m_args.at(next)))
            return {UsageProblem::MissingValue, name, {}};
        return take(spec, name, m_args.at(next++));
    }

    UsageProblem take(const OptionSpec &spec, const QString &name, const QString &value)
    {
        // Help and the version are answered with or without a command; every
        // other option belongs to the command before it.
        const bool anyCommand = spec.flag && spec.commands == ForAll;
        if (!anyCommand && m_line.command == Command::None)
            return {UsageProblem::NoCommand, {}, {}};
        if (!anyCommand && !(spec.commands & SetOf(m_line.command)))
            return {UsageProblem::NotForCommand, name, CommandName(m_line.command)};
        if (spec.flag) {
            m_line.*(spec.flag) = true;
            return {};
        }
        if (value.isEmpty())
            return {UsageProblem::MissingValue, name, {}};
        QString &slot = m_line.*(spec.value);
        if (!slot.isEmpty())
            return {UsageProblem::GivenTwice, name, {}};
        slot = value;
        return {};
    }

    const QStringList &m_args;
    CommandLine &m_line;
};

} // namespace

std::span<const OptionSpec> Options()
{
    return kOptions;
}

QString CommandName(Command command)
{
    switch (command) {
    case Command::Encrypt: return QStringLiteral("encrypt");
    case Command::Decrypt: return QStringLiteral("decrypt");
    case Command::Checksum: return QStringLiteral("checksum");
    case Command::SuggestKey: return QStringLiteral("suggest-key");
    case Command::None: break;
    }
    return QString();
}

UsageProblem ParseCommandLine(const QStringList &args, CommandLine &line)
{
    line = CommandLine();
    return Reader(args, line).read();
}

} // namespace cli
