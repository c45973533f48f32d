/*
 * Decides how a file should be loaded as text and decodes its bytes. FileTextEncoding checks the
 * path with stat, reads the first five bytes and matches them against fixed signatures; only for
 * files of a text type with no signature does it search the first lines for a UTF-8 declaration.
 * IsTextFile builds on that code: it returns at once for failures, RTF, UTF-8 and wide text, and
 * otherwise reads up to maxBytes and weighs the share of control bytes against a threshold.
 * DecodeText turns loaded bytes into a QString, trying strict UTF-8 first. Reads go through the
 * FileProc::detail helpers, and their errno results become PermissionDenied or ReadFailed.
 */
#include "files/IsTextFileFns.h"

#include "files/PosixIo.h"
#include "util/StrProc.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cerrno>
#include <sys/stat.h>

namespace IsTextFileFns {

namespace {

// EACCES and EPERM become PermissionDenied and every other errno becomes ReadFailed, ENOENT
// included; that is why the stat failure tests ENOENT and ENOTDIR before calling this.
qint16 failureCode(int error)
{
    return (error == EACCES || error == EPERM) ? PermissionDenied : ReadFailed;
}

// Only bytes below 32 can count against a file, so bytes 0x7F and above (Latin-1 or UTF-8 letters)
// never do.
bool isNonTextByte(quint8 b)
{
    return b < 0x20 && b != 0x08 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D;
}

// The tests run in order and the first match wins, so a file beginning FF FE is reported as
// Utf16LittleEndian whatever its third and fourth bytes are.
qint16 signatureCode(const quint8 b[5], const QString &path)
{
    if (b[0] == '{' && b[1] == '\\' && b[2] == 'r' && b[3] == 't' && b[4] == 'f')
        return RtfDocument;
    if (b[0] == 0xFF && b[1] == 0xFE)
        return Utf16LittleEndian;
    if (b[0] == 0xFE && b[1] == 0xFF)
        return Utf16BigEndian;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Utf8;
    if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF)
        return Utf32BigEndian;
    // An xml file without a mark tells its width from its first two bytes: '<' then a non-zero
    // byte is single-byte text, '<' then 0 is UTF-16 little-endian, and 0 then '<' is UTF-16
    // big-endian.
    if (StrProc::FileExtension(path, true) == QLatin1String("xml")) {
        if (b[0] == '<' && b[1] != 0)
            return Utf8;
        if (b[0] == '<' && b[1] == 0)
            return Utf16LittleEndian;
        if (b[0] == 0 && b[1] == '<')
            return Utf16BigEndian;
    }
    return NoSignature;
}

} // namespace

bool HasTextExtension(const QString &path)
{
    static const char *const extensions[] = {"txt", "log",   "xml",  "htm",   "html", "shtm",
                                             "shtml", "xhtm", "xhtml", "csv", "prn"};
    const QString ext = StrProc::FileExtension(path, true);
    for (const char *e : extensions) {
        if (ext == QLatin1String(e))
            return true;
    }
    return false;
}

qint16 FileTextEncoding(const QString &path, bool searchDeclaration)
{
    if (path.isEmpty())
        return NameEmpty;
    struct stat st {};
    if (::stat(FileProc::detail::nativePath(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return NotFound;
        return failureCode(errno);
    }
    // Only a regular file holds text to detect: a folder has none, and a
    // FIFO or a device would give its bytes to this look and not to the
    // loading that follows, or wait for a writer.
    if (!S_ISREG(st.st_mode))
        return NotFound;

    // Zero-filled, so that a read returning fewer than five bytes (the file shrank after its size
    // was taken) leaves zeros in the signature test and not stale values.
    quint8 b[5] = {0, 0, 0, 0, 0};
    {
        FileProc::detail::Fd fd;
        qint64 size = 0;
        if (const int error = FileProc::detail::openForReading(path, fd, size))
            return failureCode(error);
        // The size is checked before any read: 0 bytes gives FileEmpty and 1 to 4 bytes give
        // TooShort, so signatureCode only sees files that held at least five bytes when opened.
        if (size == 0)
            return FileEmpty;
        if (size < 5)
            return TooShort;
        QByteArray head;
        if (const int error = FileProc::detail::readUpTo(fd.get(), 5, head))
            return failureCode(error);
        for (qsizetype i = 0; i < head.size() && i < 5; ++i)
            b[i] = quint8(head.at(i));
    }

    qint16 result = signatureCode(b, path);
    // The line search runs only when no signature matched, the caller asked for it and the
    // extension is a text type; in every other case the signature code, NoSignature included, is
    // final.
    if (result != NoSignature || !searchDeclaration || !HasTextExtension(path))
        return result;

    // The first ten non-empty lines, searched for a UTF-8 declaration or for
    // the lead bytes of UTF-8 punctuation (typographic quotes and dashes).
    int linesRead = 0;
    bool declared = false;
    // Returning false stops forEachLine, either once a declaration is found or after the tenth
    // non-empty line; empty lines are skipped without being counted.
    const int error = FileProc::detail::forEachLine(path, [&](const QByteArray &line) {
        if (line.isEmpty())
            return true;
        if (line.contains("charset=UTF-8") || line.contains("charset=\"UTF-8\"")
            || line.contains("\xE2\x80"))
            declared = true;
        return ++linesRead < 10 && !declared;
    });
    // A read error wins even when a declaration was already found before it.
    if (error)
        return failureCode(error);
    return declared ? Utf8 : NoSignature;
}

qint16 IsTextFile(const QString &path, qint32 maxBytes, quint8 &firstNonTextByte,
                  qint32 &position, double threshold, double &percentage, bool &utf8,
                  bool searchDeclaration)
{
    const qint16 encoding = FileTextEncoding(path, searchDeclaration);
    // Only NoSignature goes on to the byte scan; UTF-8 and the wide encodings are decided without
    // looking at more bytes.
    if (encoding < 0 || encoding == RtfDocument)
        return encoding;
    if (encoding == Utf8) {
        utf8 = true;
        return PlainText;
    }
    if (encoding == Utf16LittleEndian || encoding == Utf16BigEndian || encoding == Utf32BigEndian)
        return WideText;

    percentage = 0;
    firstNonTextByte = 32;
    qint64 count = 0;
    bool sawCarriageReturn = false;
    bool sawLineFeed = false;

    QByteArray bytes;
    {
        FileProc::detail::Fd fd;
        qint64 size = 0;
        if (const int error = FileProc::detail::openForReading(path, fd, size))
            return failureCode(error);
        if (size == 0)
            return FileEmpty;
        // Reads min(maxBytes, size) bytes, with a negative maxBytes read as 0: maxBytes 4096 on a
        // 100-byte file reads 100 bytes, and 0 bytes read gives PlainText with percentage 0.
        const qint64 n = maxBytes < size ? qMax<qint64>(maxBytes, 0) : size;
        if (const int error = FileProc::detail::readUpTo(fd.get(), n, bytes))
            return failureCode(error);
    }

    const qint64 n = bytes.size();
    // The early stop is based on maxBytes, not on the bytes read: with maxBytes 1000 and threshold
    // 2, from byte 201 on the running share is tested against 20%, so 50 non-text bytes among the
    // first 201 (about 24.9%) give NotText at once; a file shorter than a fifth of maxBytes never
    // reaches this test.
    const double earlyStopAfter = double(maxBytes) / 5.0;
    for (qint64 i = 1; i <= n; ++i) {
        const quint8 b = quint8(bytes.at(i - 1));
        // CR and LF are below 32 but are only recorded for the line-end kind, never counted as
        // non-text.
        if (b == 0x0A) {
            sawLineFeed = true;
        } else if (b == 0x0D) {
            sawCarriageReturn = true;
        } else if (isNonTextByte(b)) {
            ++count;
            if (firstNonTextByte == 32) {
                firstNonTextByte = b;
                position = qint32(i);
            }
        }
        if (double(i) > earlyStopAfter) {
            percentage = double(count) * 100.0 / double(i);
            if (percentage > 10.0 * threshold)
                return NotText;
        }
    }

    // The final share is taken over all bytes read: 3 non-text bytes in 300 give 1.0%, which is
    // NotText only when threshold is below 1.0.
    percentage = count == 0 ? 0.0 : double(count) * 100.0 / double(n);
    if (percentage > threshold)
        return NotText;
    // Both kinds of line end, or neither, give PlainText.
    if (sawCarriageReturn && sawLineFeed)
        return PlainText;
    if (sawCarriageReturn)
        return CarriageReturnsOnly;
    if (sawLineFeed)
        return LineFeedsOnly;
    return PlainText;
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
// bytes there keep their Latin-1 (C1) meaning.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString DecodeText(const QByteArray &bytes)
{
    // A stateless decoder decodes the whole array in one call, so hasError covers any invalid
    // sequence in it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    QString out;
    out.reserve(bytes.size());
    // The fallback maps byte by byte: bytes below 0x80 and from 0xA0 keep their Latin-1 code
    // point, and 0x80 to 0x9F are looked up in kWindows1252High at b - 0x80.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b <= 0x9F) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace IsTextFileFns
