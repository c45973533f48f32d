#include "keys/CRC.h"

#include "util/StrProc.h"

namespace CRC {

namespace {
constexpr quint32 kPolynomial = 0xEDB88320u;

quint8 byteOf(QChar c)
{
    return static_cast<quint8>(c.unicode() & 0xFFu);
}
} // namespace

quint32 ShiftRightOne(quint32 value)
{
    return value >> 1;
}

void Crc32UpdateByte(quint32 &crc, quint8 byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        if (crc & 1u)
            crc = ShiftRightOne(crc) ^ kPolynomial;
        else
            crc = ShiftRightOne(crc);
    }
}

namespace {
// Characters that never count in a key: controls, format characters and
// white space.
bool isDropped(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format
           || QChar::isSpace(c);
}
} // namespace

QString NormalizeKey(const QString &key)
{
    if (key.isEmpty())
        return QString();
    const QString composed = key.normalized(QString::NormalizationForm_C);
    QString kept;
    kept.reserve(composed.size());
    const qsizetype n = composed.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A surrogate pair is one character and is kept or dropped whole.
        const QChar c = composed.at(i);
        if (c.isHighSurrogate() && i + 1 < n && composed.at(i + 1).isLowSurrogate()) {
            if (!isDropped(QChar::surrogateToUcs4(c, composed.at(i + 1))))
                kept.append(composed.constData() + i, 2);
            ++i;
            continue;
        }
        if (!isDropped(c.unicode()))
            kept.append(c);
    }
    return StrProc::UpperCaseEachChar(kept).normalized(QString::NormalizationForm_C);
}

QString Crc32Hex(const QString &text)
{
    quint32 crc = 0xFFFFFFFFu;
    for (QChar c : text)
        Crc32UpdateByte(crc, byteOf(c));
    crc = ~crc;
    return QString::number(crc, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

qint16 KeyChecksum(const QString &key)
{
    const QString hex = Crc32Hex(NormalizeKey(key));
    // The register read as a signed 32-bit number: a CRC with bit 31 set is
    // negative. The remainder keeps the sign, its magnitude is used.
    const qint32 v = static_cast<qint32>(hex.toUInt(nullptr, 16));
    const qint32 r = v % 9000;
    return static_cast<qint16>((r < 0 ? -r : r) + 1000);
}

} // namespace CRC
