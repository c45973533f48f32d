#include "util/StrProc.h"

#include "util/Random.h"

#include <QLocale>

#include <cmath>
#include <utility>

namespace StrProc {

namespace {

std::function<void()> &eventPump()
{
    static std::function<void()> pump;
    return pump;
}

const QString &accentedCapitals()
{
    static const QString s = QString::fromUtf8("ŠŸÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝ");
    return s;
}

const QString &accentedSmalls()
{
    static const QString s = QString::fromUtf8("šÿàáâãäåçèéêëìíîïðñòóôõöøùúûüý");
    return s;
}

// Applies `map` to every code point of s. A surrogate pair is one code
// point; a result that would need a different number of code units than the
// character it replaces is not taken, so the length stays the same.
template <typename Map>
QString mapEachChar(const QString &s, Map map)
{
    QString out = s;
    const qsizetype n = out.size();
    QChar *d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(d[i], d[i + 1]));
            if (QChar::requiresSurrogates(mapped)) {
                d[i] = QChar(QChar::highSurrogate(mapped));
                d[i + 1] = QChar(QChar::lowSurrogate(mapped));
            }
            ++i;
            continue;
        }
        const char32_t mapped = map(char32_t(d[i].unicode()));
        if (!QChar::requiresSurrogates(mapped))
            d[i] = QChar(char16_t(mapped));
    }
    return out;
}

// Maps the characters of `from` onto those of `to` at the same position and
// applies `rest` to everything between them, running the event hook once
// after each mapped letter.
template <typename Rest>
QString convertCase(const QString &s, const QString &from, const QString &to, Rest rest)
{
    QString out;
    out.reserve(s.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype k = from.indexOf(s.at(i));
        if (k < 0)
            continue;
        out += rest(s.mid(runStart, i - runStart));
        out += to.at(k);
        runStart = i + 1;
        if (const auto &pump = eventPump())
            pump();
    }
    out += rest(s.mid(runStart));
    return out;
}

QString groupedWhole(double x)
{
    return QLocale().toString(x, 'f', 0);
}

bool inRange(int c, int lo, int hi)
{
    return c >= lo && c <= hi;
}

} // namespace

void SetEventPump(std::function<void()> pump)
{
    eventPump() = std::move(pump);
}

QString TrimSpaces(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString UpperCaseEachChar(const QString &s)
{
    return mapEachChar(s, [](char32_t c) { return QChar::toUpper(c); });
}

QString LowerCaseEachChar(const QString &s)
{
    return mapEachChar(s, [](char32_t c) { return QChar::toLower(c); });
}

QString LowerCaseAll(const QString &s)
{
    return convertCase(s, accentedCapitals(), accentedSmalls(), LowerCaseEachChar);
}

QString UpperCaseAll(const QString &s)
{
    return convertCase(s, accentedSmalls(), accentedCapitals(), UpperCaseEachChar);
}

QString FileNameOfPath(const QString &path, bool lowerCase)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString name = path.mid(slash + 1);
    return lowerCase ? LowerCaseAll(name) : name;
}

QString FileExtension(const QString &path, bool lowerCase)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = name.mid(dot + 1);
    return lowerCase ? LowerCaseEachChar(ext) : ext;
}

void RemoveTrailingBackslashes(QString &path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
}

void EnsureTrailingBackslash(QString &path)
{
    if (path.isEmpty())
        return;
    RemoveTrailingSuffix(path, QStringLiteral("/"));
    path.append(QLatin1Char('/'));
}

void RemoveTrailingSuffix(QString &s, const QString &suffix)
{
    if (suffix.isEmpty())
        return;
    while (s.endsWith(suffix))
        s.chop(suffix.size());
}

void RemoveTrailingControlChars(QString &s)
{
    while (!s.isEmpty() && s.back().unicode() < 32)
        s.chop(1);
}

QString FormatKb(qint32 n)
{
    if (n == 0)
        return QStringLiteral("0 KB");
    const qint64 v = n;
    const qint64 k = (v % 1024 == 0) ? v / 1024 : (v - 1) / 1024 + 1;
    return QLocale().toString(k) + QStringLiteral(" KB");
}

QString FormatBytes(double x, bool german)
{
    // German keeps a unit after a number uninflected, "3.427 Byte", as the
    // help and the browser page write it.
    const QString unit = german ? QStringLiteral("Byte") : QStringLiteral("bytes");
    if (x < 0)
        return QString();
    if (x == 0)
        return QStringLiteral("0 ") + unit;
    return groupedWhole(x) + QLatin1Char(' ') + unit;
}

QString FormatBytesAndKb(qint32 n, bool german)
{
    if (n < 0)
        return QString();
    QString s = FormatBytes(n, german);
    if (n > 1024)
        s += QStringLiteral(" (") + FormatKb(n) + QLatin1Char(')');
    return s;
}

QString FormatByteSize(double x, int decimals)
{
    if (x < 0)
        return QString();
    if (x == 0)
        return QStringLiteral("0 bytes");
    if (x < 1024)
        return QString::number(static_cast<qint64>(x)) + QStringLiteral(" bytes");
    const int d = decimals < 0 ? 0 : decimals;
    if (x < 1048576)
        return QLocale().toString(x / 1024, 'f', d) + QStringLiteral(" KB");
    return QLocale().toString(x / 1048576, 'f', d) + QStringLiteral(" MB");
}

QString HexString(const QByteArray &s, bool spaced, bool lowerCase, bool reversed)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(s.size() * 3);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        QString pair;
        pair.append(QLatin1Char(digits[c / 16]));
        pair.append(QLatin1Char(digits[c % 16]));
        if (spaced)
            pair.append(QLatin1Char(' '));
        if (reversed)
            out.prepend(pair);
        else
            out.append(pair);
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return lowerCase ? out.toLower() : out;
}

qsizetype FindFirstOfChars(const QString &s, qsizetype start, const QString &set,
                           qsizetype &indexInSet)
{
    indexInSet = 0;
    if (s.isEmpty() || set.isEmpty())
        return 0;
    for (qsizetype p = std::max<qsizetype>(start, 1); p <= s.size(); ++p) {
        const qsizetype k = set.indexOf(s.at(p - 1));
        if (k >= 0) {
            indexInSet = k + 1;
            return p;
        }
    }
    return 0;
}

qsizetype FindFirstNotOfChars(const QString &s, qsizetype start, const QString &set)
{
    if (s.isEmpty())
        return 0;
    if (set.isEmpty())
        return 1;
    for (qsizetype p = std::max<qsizetype>(start, 1); p <= s.size(); ++p) {
        if (!set.contains(s.at(p - 1)))
            return p;
    }
    return 0;
}

QString RemoveCharsOfSet(const QString &s, const QString &set, qsizetype start)
{
    QString out = s;
    if (set.isEmpty())
        return out;
    qsizetype idx = 0;
    qsizetype p = FindFirstOfChars(out, start, set, idx);
    // Cut out one run of set characters at a time.
    while (p > 0) {
        const qsizetype q = FindFirstNotOfChars(out, p, set);
        if (q == 0) {
            out.truncate(p - 1);
            break;
        }
        out.remove(p - 1, q - p);
        p = FindFirstOfChars(out, p, set, idx);
    }
    return out;
}

QString RemoveSpaces(const QString &s)
{
    return RemoveCharsOfSet(s, QStringLiteral(" "), 1);
}

bool IsOneRepeatedChar(const QString &s)
{
    QString t = TrimSpaces(s);
    if (t.isEmpty())
        return false;
    const QChar first = t.at(0);
    t.remove(first);
    return t.isEmpty();
}

QString RepairUtf8Pairs(const QString &s)
{
    QString out = s;

    // Pairs led by 194: 128..159 are C1 controls and are dropped; 160..191
    // stand for themselves.
    qsizetype from = 0; // 0-based search position
    while (true) {
        const qsizetype p = out.indexOf(QChar(194), from);
        if (p < 0 || p == out.size() - 1)
            break;
        const int c = out.at(p + 1).unicode();
        const QString pair = QString(QChar(194)) + QChar(c);
        if (inRange(c, 128, 159)) {
            out.remove(pair);
            // The character now at p followed the removed pair; it may lead
            // a pair of its own, so it is looked at next.
            from = p;
            continue;
        }
        if (inRange(c, 160, 191))
            out.replace(pair, QString(QChar(c)));
        from = p + 1;
    }

    // Pairs led by 195 stand for 192..255.
    from = 0;
    while (true) {
        const qsizetype p = out.indexOf(QChar(195), from);
        if (p < 0 || p == out.size() - 1)
            break;
        const int c = out.at(p + 1).unicode();
        if (inRange(c, 128, 191))
            out.replace(QString(QChar(195)) + QChar(c), QString(QChar(c + 64)));
        from = p + 1;
    }

    // c with caron, the one common letter outside Latin-1 in these texts.
    out.replace(QString(QChar(196)) + QChar(141), QStringLiteral("c"));
    return out;
}

QString PlainTypographicPunctuation(const QString &s)
{
    const QString lead = QString(QChar(226)) + QChar(128);
    const qsizetype p = s.indexOf(lead);
    if (p < 0)
        return s;

    const int x = (p + 2 < s.size()) ? s.at(p + 2).unicode() : -1;
    const bool known = inRange(x, 144, 159) || x == 162 || x == 166 || x == 185 || x == 186;
    if (!known) {
        // An unknown (or cut-off) sequence is removed where it stands.
        QString out = s;
        out.remove(p, std::min<qsizetype>(3, s.size() - p));
        return out;
    }

    static const std::pair<int, QString> table[] = {
        {144, QStringLiteral("-")},    {145, QStringLiteral("-")},
        {146, QStringLiteral("-")},    {147, QStringLiteral("-")},
        {148, QStringLiteral(" -- ")}, {149, QStringLiteral("--")},
        {150, QStringLiteral("|")},    {151, QString(QChar(137))},
        {152, QStringLiteral("'")},    {153, QStringLiteral("'")},
        {154, QStringLiteral("'")},    {155, QStringLiteral("'")},
        {156, QStringLiteral("\"")},   {157, QStringLiteral("\"")},
        {158, QStringLiteral("\"")},   {159, QStringLiteral("\"")},
        {162, QStringLiteral(" . ")},  {166, QStringLiteral("...")},
        {185, QStringLiteral("<")},    {186, QStringLiteral(">")},
    };
    QString out = s;
    for (const auto &[code, replacement] : table)
        out.replace(lead + QChar(code), replacement);
    return out;
}

int RandomInteger(int low, int high, bool even)
{
    const double r = Rnd::Rnd();
    int result = low + static_cast<int>((static_cast<double>(high) - low + 1) * r);
    if (even && result % 2 != 0)
        result += (result > low) ? -1 : 1;
    return result;
}

QString RandomTriplet(const QString &s)
{
    const qsizetype k = s.size() / 3;
    const double r = Rnd::Rnd();
    const qsizetype j = static_cast<qsizetype>(static_cast<double>(k) * r) + 1;
    return s.mid(3 * j - 3, 3);
}

namespace {

// The drawn length of RandomString and RandomWord.
qint64 drawLength(qint32 minLen, qint32 maxLen)
{
    const double r = Rnd::Rnd();
    return qint64(minLen) + static_cast<qint64>((double(maxLen) - minLen + 1) * r);
}

QString cutTo(const QString &s, qint64 n)
{
    return n <= 0 ? QString() : s.left(static_cast<qsizetype>(n));
}

// n characters drawn one by one from nextChar. The fast way draws 4,096 of
// them and then repeats random pieces (20 to 160 characters starting within
// the first 3,900) until there are n.
template <typename NextChar>
QString randomText(qint64 n, bool fast, NextChar nextChar)
{
    QString s;
    if (!fast) {
        if (n > 0)
            s.reserve(static_cast<qsizetype>(n));
        for (qint64 i = 0; i < n; ++i)
            s.append(nextChar());
        return s;
    }
    s.reserve(static_cast<qsizetype>(std::max<qint64>(n, 4096)) + 160);
    for (int i = 0; i < 4096; ++i)
        s.append(nextChar());
    while (s.size() < n) {
        const int start = RandomInteger(1, 3900, false);
        const int len = RandomInteger(20, 160, false);
        s.append(s.mid(start - 1, len));
    }
    return cutTo(s, n);
}

} // namespace

QString RandomString(qint32 minLen, qint32 maxLen, int lowCode, int highCode, bool fast)
{
    const qint64 n = drawLength(minLen, maxLen);
    const double span = double(highCode) - lowCode + 1;
    auto nextChar = [&] {
        const int code = lowCode + static_cast<int>(span * Rnd::Rnd());
        return QChar(static_cast<char16_t>(code));
    };
    return randomText(n, fast, nextChar);
}

QString RandomWord(qint32 minLen, qint32 maxLen, bool fast, bool spaces, int caseMode)
{
    if (maxLen == 0)
        return QString();
    const qint64 n = drawLength(minLen, maxLen);

    // Every letter appears twice in each case in P and P is used twice; the
    // vowels are added once more in P and once between the two copies. After
    // lower-casing: consonants weight 8, vowels weight 14.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "abcdefghijklmnopqrstuvwxyz");
    static const QString vowels = QStringLiteral("AEIOUaeiou");
    const QString blanks(48, QLatin1Char(' '));
    QString p = letters + letters + vowels;
    if (spaces)
        p += blanks;
    QString pool = p + vowels;
    if (spaces)
        pool += blanks;
    pool += p;
    const int poolLen = static_cast<int>(pool.size());

    auto nextChar = [&] { return pool.at(RandomInteger(1, poolLen, false) - 1); };

    QString s = randomText(n, fast, nextChar);

    s = TrimSpaces(s);
    if (!s.isEmpty())
        s = UpperCaseAll(s.left(1)) + s.mid(1);
    if (caseMode == 1)
        s = UpperCaseAll(s);
    else if (caseMode == -1)
        s = LowerCaseAll(s);
    return s;
}

} // namespace StrProc
