// The program-text loader on any bytes. A load that succeeds reports how
// many texts it made available and each one is looked up whole, also into
// a buffer of exactly its length and one unit short; a load that fails
// leaves no text behind and names the line of its fault where it has one.

#include "support/FuzzSupport.h"

#include "libs/fileaux/fileaux.h"
#include "text/Language.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>

namespace {

constexpr int kBuffer = 1024;

int32_t Lookup(int number, int language, char16_t *buffer, int length)
{
    return gt(number, language, buffer, length, 1);
}

// Every number that a line of the file could give a text: the field before
// the first '|', read as a number after white space and a byte-order mark
// are taken off (the loader takes a mark off the start of any line).
QList<int> LineNumbers(const QByteArray &bytes)
{
    QList<int> numbers;
    for (const QByteArray &line : bytes.split('\n')) {
        QString field = QString::fromUtf8(line.left(line.indexOf('|')));
        if (field.startsWith(QChar(0xFEFF)))
            field.remove(0, 1);
        bool ok = false;
        const int n = field.trimmed().toInt(&ok);
        if (ok)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QString path = QDir(fuzzsupport::Setup().scratch).filePath(QStringLiteral("slp.dat"));
    fuzzsupport::WriteOrDie(path, bytes);
    const int32_t result = lt(QFile::encodeName(path).constData(), 0);
    const int32_t line = lt_fault_line();
    const QList<int> numbers = LineNumbers(bytes);

    char16_t full[kBuffer];
    if (result <= 0) {
        for (int n : numbers)
            FUZZ_CHECK(Lookup(n, 0, full, kBuffer) <= 0);
        if (result <= -1501) {
            FUZZ_CHECK(line == -result - 1500);
        } else if (result <= -1001) {
            FUZZ_CHECK(line == -result - 1000 && line <= 500);
        } else if (result <= -501) {
            FUZZ_CHECK(line == -result - 500 && line <= 500);
        } else if (result == -10 || result == -11) {
            FUZZ_CHECK(line > 500);
        }
        FUZZ_CHECK(!Language::LoadFailureMessage(result, path, line).isEmpty());
        return 0;
    }

    FUZZ_CHECK(line == 0);
    int found = 0;
    for (int n : numbers) {
        const int32_t length = Lookup(n, 0, full, kBuffer);
        if (length <= 0)
            continue;
        ++found;
        FUZZ_CHECK(length <= kBuffer);
        // Into a buffer of exactly its length, then one unit short: never a
        // unit past the end.
        auto exact = std::make_unique<char16_t[]>(static_cast<size_t>(length));
        FUZZ_CHECK(Lookup(n, 0, exact.get(), length) == length);
        FUZZ_CHECK(std::equal(full, full + length, exact.get()));
        auto shorter = std::make_unique<char16_t[]>(static_cast<size_t>(length));
        FUZZ_CHECK(Lookup(n, 0, shorter.get(), length - 1) < length);
        for (int language = 1; language < 3; ++language)
            FUZZ_CHECK(Lookup(n, language, full, kBuffer) <= kBuffer);
    }
    FUZZ_CHECK_MSG(found == result, QStringLiteral("%1 texts found, %2 reported").arg(found).arg(result));
    return 0;
}
