#pragma once
// The project's own check of the program-text file: which text numbers the
// program's sources cite, and whether the file gives each of them in English
// and German while keeping the file's format rules. Both halves take their
// input as bytes, so that the tests can feed them small faulty fixtures.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace textcheck {

// The text numbers cited by a set of source files (path -> contents), and
// every citation the check cannot read a number from.
struct Citations {
    QMap<int, QStringList> numbers; // number -> "path:line" of each citation
    QStringList unreadable;         // "path:line: ..." of each citation without a number
};

// Reads the citations. A text is cited by a call of the library lookup
// gt(number, ...) or of any function that hands one of its own parameters on
// to such a call (ProgramText, PT, CountText, ...), found in the sources
// themselves. The cited argument may hold integer literals (also both sides
// of a condition), a named integer constant defined in any of the files, or
// the variable of a loop over a braced list of numbers in the same file.
Citations CitedTextNumbers(const QMap<QString, QByteArray> &sources);

// The sources of the program: every .cpp and .h file under `folder`.
QMap<QString, QByteArray> SourcesUnder(const QString &folder);

// The problems of a program-text file, one line each, empty when there are
// none: the format (UTF-8; one text per line as number|English|German with
// an optional Spanish field; lines that are empty or start with "#" carry no
// text; numbers from 1 to 65535, each given once; no text empty or longer
// than 1,024 characters, "~" standing for an empty text), a non-empty English
// and German text for every cited number, and the texts other code relies on
// (the count placeholder of 12 and 27, the space that ends 136, the literal
// captions of 380, web addresses in 350 and 351).
QStringList ProblemsOfTextFile(const QByteArray &content, const QSet<int> &cited);

} // namespace textcheck
