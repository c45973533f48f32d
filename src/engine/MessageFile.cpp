#include "engine/MessageFile.h"

#include "engine/EncDecMsg2.h"
#include "engine/MessageWindow.h"
#include "engine/WorkFolder.h"
#include "files/DiskProc.h"
#include "keys/CRC.h"
#include "libs/digestlib/digestlib.h"
#include "util/Random.h"
#include "util/StrProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>

namespace EncDecMsg2 {

namespace {

// Extensions of the decoy name, chosen uniformly.
constexpr std::array<const char *, 11> kDecoyExtensions = {
    "doc", "xls", "txt", "xml", "prn", "pdf", "ppt", "rtf", "odt", "ods", "lwp"};

// numerator / denominator rounded to the nearest integer, a tie going to the
// even neighbour. Both are non-negative.
qint64 RoundHalfEven(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    const qint64 twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (quotient % 2) != 0))
        ++quotient;
    return quotient;
}

void AppendLittleEndian16(QByteArray &out, quint32 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

bool IsControl(QChar c)
{
    return c.category() == QChar::Other_Control;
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
        if (c < '0' || c > '9')
            break;
        if (value > (Q_INT64_C(1) << 58))
            break; // far beyond any field width; stop before overflowing
        value = value * 10 + (c - '0');
    }
    return value;
}

bool AppendedFileNameFits(const QString &fileName)
{
    return fileName.size() <= lngMaxFileNameLength
           && fileName.toUtf8().size() <= MaxContainerNameBytes;
}

QByteArray ContainerHead(const QByteArray &text, const QByteArray &name)
{
    QByteArray head;
    head.reserve(5 + text.size() + 3 + name.size());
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
    if (container.size() < DigestLength)
        return false;
    body = container.left(container.size() - DigestLength);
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
    parts.text = body.mid(textStart, textLength);
    parts.name = body.mid(pos, nameLength);
    pos += nameLength;
    if (nameLength > 0)
        parts.data = body.mid(pos);
    return true;
}

QByteArray TextToContainer(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

QString TextFromContainer(const QByteArray &bytes)
{
    QString t = QString::fromUtf8(bytes);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QByteArray MakeFiller()
{
    const int length = StrProc::RandomInteger(FillerMinLength, FillerMaxLength, false);
    return Rnd::RandomFillerBytes(length);
}

QByteArray MakeDecoyHeader(qint64 cipherLength)
{
    const int n = static_cast<int>(6 * Rnd::Rnd()) + 3;
    const int flags = Rnd::Rnd() > 0.5 ? 2 : 0;
    const int method = Rnd::Rnd() <= 0.2 ? 8 : 0;
    const int timeLow = StrProc::RandomInteger(0, 255, false);
    const int dateLow = StrProc::RandomInteger(52, 64, false);
    const int dateHigh = StrProc::RandomInteger(60, 64, false);
    QByteArray crc;
    for (int i = 0; i < 4; ++i)
        crc.append(static_cast<char>(StrProc::RandomInteger(0, 255, false)));
    const int q = StrProc::RandomInteger(5, 15, false);
    const int p = StrProc::RandomInteger(40, 75, false);
    const int extra = StrProc::RandomInteger(1, 126, false);
    const QString word = StrProc::LowerCaseAll(StrProc::RandomWord(n, n, false, false, 0));
    const char *extension =
        kDecoyExtensions[static_cast<size_t>(StrProc::RandomInteger(0, 10, false))];

    const qint64 c = qMax<qint64>(cipherLength, 0);
    const qint64 uncompressed = qMin<qint64>(RoundHalfEven(c * (100 + q), 100), 0xFFFFFFFFLL);
    const qint64 compressed = RoundHalfEven(uncompressed * p, 100);

    QByteArray header;
    header.reserve(34 + n);
    header.append("PK\x03\x04", 4);
    AppendLittleEndian16(header, 20);
    AppendLittleEndian16(header, static_cast<quint32>(flags));
    AppendLittleEndian16(header, static_cast<quint32>(method));
    header.append(static_cast<char>(timeLow));
    header.append(static_cast<char>(34 + n)); // the header's own length
    header.append(static_cast<char>(dateLow));
    header.append(static_cast<char>(dateHigh));
    header += crc;
    header += DiskProc::LongToBytes(static_cast<quint32>(compressed));
    header += DiskProc::LongToBytes(static_cast<quint32>(uncompressed));
    AppendLittleEndian16(header, static_cast<quint32>(n + 4));
    AppendLittleEndian16(header, static_cast<quint32>(extra));
    header += word.toLatin1();
    header += '.';
    header += extension;
    return header;
}

// The normalised key repeated to 64 characters, built in one buffer that is
// the result, so no partial copy of the key is left in freed memory; the
// normalised key itself is wiped.
QString CipherKeyFromKey(const QString &key)
{
    QString normalized = CRC::NormalizeKey(key);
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
    const QString cipherKey = key.isEmpty() ? QString() : CipherKeyFromKey(key);
    if (cipherKey.isEmpty())
        NoKeyErrorMsg(window);
    return cipherKey;
}

QString SafeReceivedFileName(const QByteArray &name)
{
    QString s = QString::fromUtf8(name);
    const qsizetype cut = qMax(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        return QString::fromLatin1(NeutralFileName);
    for (const QChar c : s) {
        if (IsControl(c))
            return QString::fromLatin1(NeutralFileName);
    }
    return s;
}

QString NumberedFileName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    if (dot > 0)
        return name.left(dot) + suffix + name.mid(dot);
    return name + suffix;
}

QString SaveAsNewFile(const QString &folder, const QString &name, const QByteArray &data,
                      QString &savedPath)
{
    savedPath.clear();
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');

    // Each candidate is created exclusively, so an existing file (or a link
    // planted under that name) is never replaced; a clash tries the next number.
    constexpr int kMaxCandidates = 9999;
    QString lastError;
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const QString path = prefix + NumberedFileName(name, n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QFileInfo info(path);
            if (info.exists() || info.isSymLink()) {
                lastError = file.errorString();
                continue;
            }
            return file.errorString();
        }
        if (file.write(data) != data.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            QFile::remove(path);
            return error;
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            const QString error = file.errorString();
            QFile::remove(path);
            return error;
        }
        savedPath = path;
        return QString();
    }
    return lastError;
}

} // namespace EncDecMsg2
