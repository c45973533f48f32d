/*
 * Builds and reads the plaintext container of a message, puts a decoy header before the
 * ciphertext, derives the cipher key and turns received names into names that can be saved. A
 * container is a 5-digit text length, the text, a 3-digit name length, the name and the appended
 * file's data, then the uppercase hex MD5 of all of that: ContainerHead and WithDigest build it,
 * and CheckDigest then ParseContainerBody take it apart in that order. The decoy header begins
 * like a ZIP local file header, and its length byte lets StartsAsMessageFile find where the
 * ciphertext starts. SaveAsNewFile writes a decrypted appended file under a name from
 * SafeReceivedFileName, numbering it when that name is taken.
 */
#include "engine/MessageFile.h"

#include "engine/EncDecMsg2.h"
#include "engine/MessageWindow.h"
#include "engine/WorkFolder.h"
#include "files/DiskProc.h"
#include "files/PosixIo.h"
#include "keys/CRC.h"
#include "libs/digestlib/digestlib.h"
#include "libs/filecipher/filecipher.h"
#include "util/Random.h"
#include "util/StrProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <unistd.h>

namespace EncDecMsg2 {

namespace {

// Extensions of the decoy name, chosen uniformly.
constexpr std::array<const char *, 11> kDecoyExtensions = {
    "doc", "xls", "txt", "xml", "prn", "pdf", "ppt", "rtf", "odt", "ods", "lwp"};

// numerator / denominator rounded to the nearest integer, a tie going to the
// even neighbour. Both are non-negative.
qint64 RoundHalfEven(qint64 numerator, qint64 denominator)
{
    // Ties go to the even neighbour: 250/100 gives quotient 2 with twice == 100, and 2 is even, so
    // it stays 2; 350/100 gives 3, which is odd, so it becomes 4.
    qint64 quotient = numerator / denominator;
    const qint64 twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (quotient % 2) != 0))
        ++quotient;
    return quotient;
}

void AppendLittleEndian16(QByteArray &out, quint32 value)
{
    // Low byte first, then the high byte; bits above the lowest 16 are dropped.
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

bool IsHiddenOrUnassigned(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    // Lone surrogates and unassigned code points are caught here too, so a name shows nothing that
    // cannot be seen or printed.
    case QChar::Other_Format:         // direction overrides, zero-width characters
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// Characters that are invisible, turn the text around ("invoice", U+202E,
// "fdp.exe" shows as "invoiceexe.pdf") or mean nothing to anyone else become
// "_", one for each character.
QString WithoutHiddenCharacters(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A valid surrogate pair is judged as one code point and becomes a single "_" when hidden;
        // a lone surrogate is never kept.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            const char32_t codePoint = QChar::surrogateToUcs4(c, s.at(i + 1));
            if (IsHiddenOrUnassigned(codePoint))
                out += QLatin1Char('_');
            else
                out.append(s.constData() + i, 2);
            ++i;
        } else if (c.isSurrogate() || IsHiddenOrUnassigned(c.unicode())) {
            out += QLatin1Char('_');
        } else {
            out += c;
        }
    }
    return out;
}

// Bytes of one character in UTF-8, starting at s[i] (a pair of surrogates
// being one character); `units` is set to its length in UTF-16.
int Utf8Length(const QString &s, qsizetype i, int &units)
{
    units = 1;
    const char16_t u = s.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        units = 2;
        return 4;
    }
    // A single code unit outside a valid pair takes 1, 2 or 3 bytes by its value: 0x41 takes 1,
    // 0xE9 takes 2, 0x20AC takes 3.
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// The longest start of s that takes at most `bytes` bytes as UTF-8, cut
// between characters.
QString Utf8Prefix(const QString &s, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        int units = 1;
        const int length = Utf8Length(s, i, units);
        // With "aé€" (1 + 2 + 3 bytes) and a limit of 4 bytes, the loop stops before "€" and
        // returns "aé"; a character is never split.
        if (used + length > bytes)
            break;
        used += length;
        i += units;
    }
    return s.left(i);
}

// An extension longer than this is no extension worth keeping whole.
constexpr qsizetype kMaxKeptExtensionBytes = 32;

// The name cut to MaxSavedNameBytes as UTF-8, between characters, keeping
// its extension when it has a short one.
QString ShortenedFileName(const QString &s)
{
    if (s.toUtf8().size() <= MaxSavedNameBytes)
        return s;
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // dot > 0 means a name that starts with its only dot, such as ".profile", has no extension.
    const QString extension = dot > 0 ? s.mid(dot) : QString();
    const qsizetype extensionBytes = extension.toUtf8().size();
    // When there is no extension, or it is longer than 32 bytes, the whole name is simply cut;
    // otherwise the stem is cut so that stem plus extension fit.
    if (extension.isEmpty() || extensionBytes > kMaxKeptExtensionBytes)
        return Utf8Prefix(s, MaxSavedNameBytes);
    return Utf8Prefix(s.left(dot), MaxSavedNameBytes - extensionBytes) + extension;
}

} // namespace

QByteArray MD5Digest(const QByteArray &bytes)
{
    MD5Context2 context;
    MD5Init2(&context);
    MD5Update2(&context, reinterpret_cast<const unsigned char *>(bytes.constData()),
               static_cast<size_t>(bytes.size()));
    unsigned char digest[16];
    MD5Final2(digest, &context);
    return QByteArray(reinterpret_cast<const char *>(digest), 16);
}

QByteArray MD5Hex(const QByteArray &bytes)
{
    return MD5Digest(bytes).toHex().toUpper();
}

QByteArray PaddedNumber(qint64 value, int width)
{
    QByteArray digits = QByteArray::number(value).rightJustified(width, '0');
    return digits.right(width);
}

qint64 LeadingNumber(const QByteArray &field)
{
    qint64 value = 0;
    for (const char c : field) {
        // Parsing stops at the first non-digit: "012" gives 12, "00a12" gives 0 and "abc" gives 0.
        if (c < '0' || c > '9')
            break;
        // Past 2^58 one more step (times 10 plus 9) still fits in a qint64, so the value cannot
        // overflow.
        if (value > (Q_INT64_C(1) << 58))
            break; // far beyond any field width; stop before overflowing
        value = value * 10 + (c - '0');
    }
    return value;
}

bool AppendedFileNameFits(const QString &fileName)
{
    // Both limits must hold: the length in UTF-16 units and the length in UTF-8 bytes, which can
    // be up to three times as many.
    return fileName.size() <= lngMaxFileNameLength
           && fileName.toUtf8().size() <= MaxContainerNameBytes;
}

QByteArray ContainerHead(const QByteArray &text, const QByteArray &name)
{
    QByteArray head;
    head.reserve(5 + text.size() + 3 + name.size());
    // PaddedNumber keeps only the rightmost digits, so a 123456-byte text would be written as
    // 23456; the text and name limits must be checked before this is called.
    head += PaddedNumber(text.size(), 5);
    head += text;
    head += PaddedNumber(name.size(), 3);
    head += name;
    return head;
}

QByteArray WithDigest(const QByteArray &body)
{
    QByteArray container;
    container.reserve(body.size() + DigestLength);
    container += body;
    container += MD5Hex(body);
    return container;
}

bool CheckDigest(const QByteArray &container, QByteArray &body, bool &matches)
{
    matches = false;
    body.clear();
    // False only when the container cannot even hold a digest; a wrong digest still returns true,
    // with the body filled and `matches` false.
    if (container.size() < DigestLength)
        return false;
    body = container.left(container.size() - DigestLength);
    // The digest is compared as uppercase hex, the form WithDigest appends.
    matches = (MD5Hex(body) == container.right(DigestLength));
    return true;
}

bool ParseContainerBody(const QByteArray &body, ContainerParts &parts)
{
    parts = ContainerParts();
    const qint64 size = body.size();
    qint64 pos = 0;
    if (size - pos < 5)
        return false;
    const qint64 textLength = LeadingNumber(body.mid(pos, 5));
    pos += 5;
    // Each length is checked against what is left before slicing, so a damaged length field makes
    // the parse fail rather than read past the end.
    if (textLength > size - pos)
        return false;
    const qint64 textStart = pos;
    pos += textLength;
    if (size - pos < 3)
        return false;
    const qint64 nameLength = LeadingNumber(body.mid(pos, 3));
    pos += 3;
    if (nameLength > size - pos)
        return false;
    // For example, "00002hi003a.bXYZ" gives text "hi", name "a.b" and data "XYZ".
    parts.text = body.mid(textStart, textLength);
    parts.name = body.mid(pos, nameLength);
    pos += nameLength;
    // Data is taken only after a non-empty name, so bytes following an empty name are ignored.
    if (nameLength > 0)
        parts.data = body.mid(pos);
    return true;
}

QByteArray TextToContainer(const QString &text)
{
    QString t = text;
    // CRLF is turned into LF before lone CRs are, or each CRLF would become two line ends;
    // afterwards every line end is CRLF, so "a\rb\nc" becomes "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

QString TextFromContainer(const QByteArray &bytes)
{
    QString t = QString::fromUtf8(bytes);
    // Every kind of line end comes back as LF, the form the text field uses.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QByteArray MakeFiller()
{
    const int length = StrProc::RandomInteger(FillerMinLength, FillerMaxLength, false);
    return Rnd::RandomFillerBytes(length);
}

bool StartsAsMessageFile(QByteArrayView file)
{
    if (file.size() < MinimumMessageFileLength)
        return false;
    // The byte at HeaderLengthOffset is taken as the decoy header's length, and the ciphertext is
    // expected to start right after it.
    const qsizetype headerLength = static_cast<unsigned char>(file.at(HeaderLengthOffset));
    if (headerLength >= file.size())
        return false;
    const auto *cipher = reinterpret_cast<const unsigned char *>(file.data()) + headerLength;
    return filecipher_starts_as_ours(cipher, file.size() - headerLength) != 0;
}

DecoyHeader DrawDecoyHeader()
{
    // n is the length of the random word in the decoy name: for Rnd() = 0.5, n = 6, the name is 6
    // + 1 + 3 = 10 bytes long and the header is 34 + 6 = 40 bytes.
    const int n = static_cast<int>(6 * Rnd::Rnd()) + 3;
    const int flags = Rnd::Rnd() > 0.5 ? 2 : 0;
    const int method = Rnd::Rnd() <= 0.2 ? 8 : 0;
    const int timeLow = StrProc::RandomInteger(0, 255, false);
    const int dateLow = StrProc::RandomInteger(52, 64, false);
    const int dateHigh = StrProc::RandomInteger(60, 64, false);
    QByteArray crc;
    for (int i = 0; i < 4; ++i)
        crc.append(static_cast<char>(StrProc::RandomInteger(0, 255, false)));
    DecoyHeader drawn;
    drawn.q = StrProc::RandomInteger(5, 15, false);
    drawn.p = StrProc::RandomInteger(40, 75, false);
    const int extra = StrProc::RandomInteger(1, 126, false);
    const QString word = StrProc::LowerCaseAll(StrProc::RandomWord(n, n, false, false, 0));
    const char *extension =
        kDecoyExtensions[static_cast<size_t>(StrProc::RandomInteger(0, 10, false))];

    QByteArray &header = drawn.bytes;
    header.reserve(34 + n);
    header.append("PK\x03\x04", 4);
    AppendLittleEndian16(header, 20);
    AppendLittleEndian16(header, static_cast<quint32>(flags));
    AppendLittleEndian16(header, static_cast<quint32>(method));
    header.append(static_cast<char>(timeLow));
    // The header is 30 fixed bytes, n letters, the dot and a 3-letter extension, 34 + n bytes in
    // all; this byte is what StartsAsMessageFile reads to skip it.
    header.append(static_cast<char>(34 + n)); // the header's own length
    header.append(static_cast<char>(dateLow));
    header.append(static_cast<char>(dateHigh));
    header += crc;
    header += QByteArray(8, '\0'); // the two sizes, set with the ciphertext's length
    // The name length field counts the word, the dot and the three extension letters.
    AppendLittleEndian16(header, static_cast<quint32>(n + 4));
    AppendLittleEndian16(header, static_cast<quint32>(extra));
    header += word.toLatin1();
    header += '.';
    header += extension;
    drawn.setCipherLength(0);
    return drawn;
}

void DecoyHeader::setCipherLength(qint64 cipherLength)
{
    const qint64 c = qMax<qint64>(cipherLength, 0);
    // Both sizes are derived from the ciphertext length and the drawn q and p: with 1000 bytes, q
    // = 10 and p = 50, uncompressed = 1100 and compressed = 550; the clamp keeps uncompressed
    // within 32 bits.
    const qint64 uncompressed = qMin<qint64>(RoundHalfEven(c * (100 + q), 100), 0xFFFFFFFFLL);
    const qint64 compressed = RoundHalfEven(uncompressed * p, 100);
    // The two size fields sit at offsets 18 (compressed) and 22 (uncompressed), right after the 4
    // random CRC bytes.
    bytes.replace(18, 4, DiskProc::LongToBytes(static_cast<quint32>(compressed)));
    bytes.replace(22, 4, DiskProc::LongToBytes(static_cast<quint32>(uncompressed)));
}

QByteArray MakeDecoyHeader(qint64 cipherLength)
{
    DecoyHeader header = DrawDecoyHeader();
    header.setCipherLength(cipherLength);
    return header.bytes;
}

// The normalised key repeated to 64 characters, built in one buffer that is
// the result, so no partial copy of the key is left in freed memory; the
// normalised key itself is wiped.
QString CipherKeyFromKey(const QString &key)
{
    QString normalized = CRC::NormalizeKey(key);
    // An empty normalized key returns here; the loop below would otherwise never end.
    if (normalized.isEmpty())
        return QString();
    QString cipherKey;
    cipherKey.reserve(64);
    while (cipherKey.size() < 64)
        cipherKey.append(normalized.constData(), qMin(normalized.size(), 64 - cipherKey.size()));
    sodium_memzero(normalized.data(), static_cast<size_t>(normalized.size()) * sizeof(QChar));
    return cipherKey;
}

QString MakeCipherKey(MessageWindow &window)
{
    const QString key = window.quickKey();
    // A key that is empty, or that becomes empty once normalized, shows the no-key message, and
    // the empty result tells the caller to stop.
    const QString cipherKey = key.isEmpty() ? QString() : CipherKeyFromKey(key);
    if (cipherKey.isEmpty())
        NoKeyErrorMsg(window);
    return cipherKey;
}

QString SafeReceivedFileName(const QByteArray &name)
{
    QString s = QString::fromUtf8(name);
    // Only the part after the last "/" or "\" is kept, so "..\..\x.txt" becomes "x.txt" and no
    // folder part can lead out of the chosen folder.
    const qsizetype cut = qMax(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    // A name with any control character is replaced as a whole, not repaired.
    for (const QChar c : s) {
        if (IsControl(c))
            return QString::fromLatin1(NeutralFileName);
    }
    s = WithoutHiddenCharacters(s);
    // Neither a hidden file nor a name that a command takes for an option.
    qsizetype lead = 0;
    // For example, "-.x.txt" becomes "x.txt", and ".." becomes empty and so gets the neutral name.
    while (lead < s.size() && (s.at(lead) == QLatin1Char('.') || s.at(lead) == QLatin1Char('-')))
        ++lead;
    s.remove(0, lead);
    if (s.isEmpty())
        return QString::fromLatin1(NeutralFileName);
    return ShortenedFileName(s);
}

QString NumberedFileName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    // "report.pdf" with n = 2 gives "report (2).pdf"; ".bashrc" (dot at 0) gives ".bashrc (2)".
    if (dot > 0)
        return name.left(dot) + suffix + name.mid(dot);
    return name + suffix;
}

QString SaveAsNewFile(const QString &folder, const QString &name, const QByteArray &data,
                      QString &savedPath)
{
    savedPath.clear();
    QString base = folder;
    // Trailing slashes are trimmed, but a lone "/" is kept, so the root folder still gives
    // "/name".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');

    // Each candidate is created exclusively, so an existing file (or a link
    // planted under that name) is never replaced; a clash tries the next number.
    // The file holds decrypted content: it is created for the owner alone,
    // whatever the umask lets through.
    QString lastError;
    for (int n = 1; n <= MaxSaveCandidates; ++n) {
        const QString path = prefix + NumberedFileName(name, n);
        const QByteArray native = FileProc::detail::nativePath(path);
        posixio::Fd file(posixio::createExclusive(native.constData(), 0600));
        if (!file.valid()) {
            const int error = errno;
            // Only a name that already exists moves on to the next number; any other error ends
            // the save at once with its description.
            if (error == EEXIST) {
                lastError = FileProc::detail::errorDescription(error);
                continue;
            }
            return FileProc::detail::errorDescription(error);
        }
        int error = 0;
        if (!posixio::writeFull(file.get(), data.constData(), static_cast<size_t>(data.size())))
            error = errno;
        if (const int closeError = file.close(); !error)
            error = closeError;
        // After a failed write or close the partial file is removed, so no truncated decrypted
        // data stays behind.
        if (error) {
            ::unlink(native.constData());
            return FileProc::detail::errorDescription(error);
        }
        savedPath = path;
        // An empty return means success, with savedPath set; otherwise savedPath stays empty.
        return QString();
    }
    // Every candidate up to MaxSaveCandidates was already taken: the last "exists" description is
    // returned.
    return lastError;
}

} // namespace EncDecMsg2
