// Program-text loading (lt) and lookup (gt).
//
// The program-text file is UTF-8, one text per line:
//     number|English|German[|Spanish]
// Empty lines and lines whose first non-blank character is '#' carry no text.
// A stored "~" stands for an empty text; the lookup returns it as it is and the
// caller turns it into the empty string. A text has at most 1,024 UTF-16 code
// units (the lookup buffer's size) and holds no '|'. Lines are counted from 1,
// comment and empty lines included, so a reported line is the one an editor shows.

#include "fileaux.h"

#include "libs/posixio/posixio.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxTextLength = 1024;
constexpr int kLanguageCount = 3;      // English, German, Spanish
constexpr int kRequiredLanguages = 2;  // English and German must be given
// Far more than every 16-bit number in three languages needs in practice; a
// larger file is not a program-text file and is not read into memory.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;
// The highest line the "too long" and "missing" codes can carry.
constexpr int kMaxEncodedLine = 500;

constexpr int32_t kNothingRead = 0;
constexpr int32_t kCannotOpen = -1;
constexpr int32_t kTooMuchText = -3;
constexpr int32_t kTextNotRecovered = -4;
constexpr int32_t kFileEmpty = -6;
constexpr int32_t kReadError = -7;
constexpr int32_t kTooLongPastEncodable = -10;
constexpr int32_t kMissingPastEncodable = -11;
constexpr int32_t kMalformedLine = -12;

QHash<int, QList<QString>> g_texts; // number -> texts by language index
int32_t g_faultLine = 0;

struct LineFault {
    int32_t code = 0;
    int32_t line = 0;
};

LineFault tooLong(int32_t line)
{
    if (line <= kMaxEncodedLine)
        return {-(1000 + line), line};
    return {kTooLongPastEncodable, line};
}

LineFault missing(int32_t line)
{
    if (line <= kMaxEncodedLine)
        return {-(500 + line), line};
    return {kMissingPastEncodable, line};
}

LineFault duplicate(int32_t line)
{
    return {-(1500 + line), line};
}

bool isBlank(const QString &s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
}

// Parses the file's bytes into `texts`. Returns the first fault, code 0 if none.
LineFault parse(const QByteArray &data, QHash<int, QList<QString>> &texts)
{
    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    int32_t lineNumber = 0;
    while (!rest.isEmpty()) {
        ++lineNumber;
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);

        // '\n' never occurs inside a multi-byte UTF-8 sequence, so each line
        // can be checked on its own.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(raw);
        if (decoder.hasError())
            return {kTextNotRecovered, lineNumber};

        if (isBlank(line) || line.trimmed().startsWith(u'#'))
            continue;

        const QList<QString> fields = line.split(u'|');
        bool ok = false;
        const int number = fields.first().trimmed().toInt(&ok);
        if (!ok || number < std::numeric_limits<qint16>::min()
            || number > std::numeric_limits<qint16>::max())
            return {kMalformedLine, lineNumber};
        if (fields.size() > 1 + kLanguageCount) // a '|' inside a text
            return {kMalformedLine, lineNumber};
        if (texts.contains(number))
            return duplicate(lineNumber);
        if (fields.size() < 1 + kRequiredLanguages)
            return missing(lineNumber);

        QList<QString> byLanguage = fields.sliced(1);
        for (const QString &text : byLanguage) {
            if (text.isEmpty())
                return missing(lineNumber);
            if (text.size() > kMaxTextLength)
                return tooLong(lineNumber);
        }
        texts.insert(number, std::move(byLanguage));
    }
    return {};
}

} // namespace

extern "C" {

int32_t lt(const char *path, int32_t /*mode: no modes are defined; always 0*/)
{
    g_texts.clear();
    g_faultLine = 0;
    if (path == nullptr)
        return kCannotOpen;

    // Opened without waiting on a FIFO (one without a writer reads as empty).
    posixio::Fd file;
    if (posixio::openForReading(path, file) != 0)
        return kCannotOpen;
    // Read in pieces, and stop one piece past the bound, so that an oversized
    // file (or an endless device) is recognised without being read whole and
    // a small file needs no buffer of the bound's size. The size a file
    // reports is not trusted: system files report none.
    QByteArray data;
    while (data.size() <= kMaxFileSize) {
        const qsizetype had = data.size();
        data.resize(had + kReadPiece);
        const ssize_t got = posixio::readFull(file.get(), data.data() + had, kReadPiece);
        if (got < 0)
            return kReadError;
        data.resize(had + got);
        if (got < kReadPiece)
            break;
    }
    if (data.size() > kMaxFileSize)
        return kTooMuchText;
    if (data.isEmpty() || data == "\xEF\xBB\xBF")
        return kFileEmpty;

    QHash<int, QList<QString>> texts;
    const LineFault fault = parse(data, texts);
    if (fault.code != 0) {
        g_faultLine = fault.line;
        return fault.code;
    }
    if (texts.isEmpty())
        return kNothingRead;
    g_texts = std::move(texts);
    return static_cast<int32_t>(g_texts.size());
}

int32_t lt_fault_line(void)
{
    return g_faultLine;
}

int32_t gt(int32_t number, int32_t language, char16_t *buffer, int32_t bufferLength,
           int32_t /*flag: always 1*/)
{
    if (buffer == nullptr || bufferLength <= 0)
        return 0;
    // During start-up no language is chosen yet (-1); English is returned then,
    // so a text looked up early equals the one looked up later in English.
    if (language == -1)
        language = 0;
    if (language < 0 || language >= kLanguageCount)
        return 0;
    const auto it = g_texts.constFind(number);
    if (it == g_texts.cend() || language >= it->size())
        return 0;
    const QString &text = it->at(language);
    const int32_t length = static_cast<int32_t>(std::min<qsizetype>(text.size(), bufferLength));
    std::memcpy(buffer, text.utf16(), static_cast<size_t>(length) * sizeof(char16_t));
    return length;
}

} // extern "C"
