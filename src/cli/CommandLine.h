#pragma once
// The command line of sealpost-cli: one command, its options in long form
// (--out FILE, --out=FILE) or short form (-o FILE, -oFILE), and for decrypt
// the message file as a plain argument. "--" ends the options; a lone "-"
// stands for standard input or output. The parser only records what it found
// or what is wrong; main() chooses the words.

#include <QString>
#include <QStringList>

#include <span>

namespace cli {

enum class Command { None, Encrypt, Decrypt, Checksum, SuggestKey };

// Which commands an option belongs to.
enum CommandSet : unsigned {
    ForEncrypt = 1u << 0,
    ForDecrypt = 1u << 1,
    ForChecksum = 1u << 2,
    ForSuggestKey = 1u << 3,
    ForKeyCommands = ForEncrypt | ForDecrypt | ForChecksum,
    ForAll = ForKeyCommands | ForSuggestKey,
};

struct CommandLine;

// One option of the usage. An option with a value stores it in `value`; an
// option without one sets its own flag `flag`: exactly one of the two is set.
struct OptionSpec {
    const char *longName;   // "--out"
    char shortName;         // 'o', or 0 when there is no short form
    unsigned commands;      // CommandSet bits
    QString CommandLine::*value;
    bool CommandLine::*flag;
};

struct CommandLine {
    Command command = Command::None;
    QString out;          // --out, -o; "-" is standard output
    QString attach;       // --attach, -a
    QString textFile;     // --text-file, -t; "-" is standard input
    QString keyFile;      // --key-file, -k
    QString saveDir;      // --save-dir, -d
    QString in;           // --in, or decrypt's plain argument; "-" is standard input
    QString words;        // --words, suggest-key's number of words
    QString language;     // --language, suggest-key's word list: "en" or "de"
    bool armor = false;             // --armor, -A
    bool acceptUnverified = false;  // --accept-unverified
    bool help = false;              // --help, -h
    bool version = false;           // --version, -V
};

// What is wrong with a command line. `subject` names the option, argument or
// command concerned; `detail` the command an option does not belong to, or
// the option a command needs.
struct UsageProblem {
    enum Kind {
        None,
        NoCommand,
        UnknownCommand,
        UnknownOption,
        MissingValue,       // no value, or an empty one
        UnexpectedValue,    // --flag=value
        GivenTwice,
        NotForCommand,
        MissingOption,
        UnexpectedArgument,
    };
    Kind kind = None;
    QString subject;
    QString detail;
};

// Every option the tool knows, in the order of the usage.
std::span<const OptionSpec> Options();

// The command's name as typed ("encrypt").
QString CommandName(Command command);

// Reads `args` (without the program's name). Stops at the first problem; a
// help or version request ends the reading at once, so what follows it is
// not judged. Returns the problem found, kind None when there is none; a
// line without a problem names a command or asks for help or the version.
UsageProblem ParseCommandLine(const QStringList &args, CommandLine &line);

} // namespace cli
