// Writes the test-vector kit: one .vec file per vector into the folder named
// on the command line. Every message file is made with the program's own
// code (container, compression, cipher, decoy header); the cases a writer
// never produces are made by changing the bytes it wrote.
//
// The random values are fixed: the program's generator is seeded from each
// vector's name, and the cryptographic library's random source is replaced
// by a key stream from the same name. So the kit comes out the same on every
// run, and adding a vector changes no other.
//
// Usage: sealpost_make_vectors FOLDER

#include "engine/ArmoredMessage.h"
#include "engine/MessageFile.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"
#include "support/MessageTestSupport.h"
#include "support/TestFiles.h"
#include "util/Random.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// ---------------------------------------------------------------------------
// A fixed random source for the cryptographic library: each call takes the
// next block of a ChaCha20 key stream whose key is the current vector's seed.

unsigned char gSeed[randombytes_SEEDBYTES];
// Counts the draws taken since the last reseed; it is mixed into each draw's seed, so the n-th
// draw of a vector gets the same bytes on every run, whatever the other vectors drew.
quint64 gDraws = 0;

// Each call hashes the vector seed followed by the draw counter into a fresh 32-byte seed and
// fills the buffer from it with the library's deterministic generator. The first call of a vector
// uses the counter bytes 00 00 00 00 00 00 00 00, the second 01 00 00 00 00 00 00 00, so the bytes
// depend only on the vector's name and the draw's position, not on the size asked for earlier.
void fixedBuf(void *buf, size_t size)
{
    unsigned char seed[randombytes_SEEDBYTES];
    unsigned char counter[8];
    // Writes the counter little-endian, lowest byte first, so its eight bytes are the same on
    // every platform.
    for (int i = 0; i < 8; ++i)
        counter[i] = static_cast<unsigned char>(gDraws >> (8 * i));
    // Advanced before hashing, so two calls never share a seed even when they ask for the same
    // size.
    ++gDraws;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof seed);
    crypto_generichash_update(&state, gSeed, sizeof gSeed);
    crypto_generichash_update(&state, counter, sizeof counter);
    crypto_generichash_final(&state, seed, sizeof seed);
    randombytes_buf_deterministic(buf, size, seed);
}

// Takes four bytes through fixedBuf, so a whole-number draw also advances the counter and keeps
// its place in the sequence.
uint32_t fixedRandom()
{
    uint32_t v = 0;
    fixedBuf(&v, sizeof v);
    return v;
}

const char *fixedName()
{
    return "fixed";
}

// Nothing to stir: the source has no state beyond the seed and counter, which only fixRandomValues
// resets.
void fixedStir() {}

// The library's table for a random source; the uniform and close entries are left null, so the
// library builds uniform draws from fixedRandom.
randombytes_implementation gFixed = {fixedName, fixedRandom, fixedStir, nullptr, fixedBuf,
                                     nullptr};

// Both generators start again from the vector's name.
void fixRandomValues(const QString &name)
{
    // The "vector:" prefix is hashed with the name into the 32-byte vector seed; the same prefixed
    // bytes also reseed the program's own generator, so both sources restart together at every
    // reseed.
    const QByteArray n = "vector:" + name.toUtf8();
    crypto_generichash(gSeed, sizeof gSeed, reinterpret_cast<const unsigned char *>(n.constData()),
                       static_cast<unsigned long long>(n.size()), nullptr, 0);
    gDraws = 0;
    Rnd::Randomize(n);
}

// ---------------------------------------------------------------------------

const QString kKey = QStringLiteral("correct horse battery staple");
// Written as the key line of the wrong-key vector; the message itself is still sealed under kKey.
const QString kOtherKey = QStringLiteral("incorrect donkey battery staple");

// Returns the digest as lower-case hexadecimal text, the form the text-sha256 and file-sha256
// lines carry.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A container as a writer makes it.
QByteArray container(const QByteArray &text, const QByteArray &name, const QByteArray &data)
{
    // The container head for the text and name, then the payload, with the digest added over all
    // of it by WithDigest.
    return EncDecMsg2::WithDigest(EncDecMsg2::ContainerHead(text, name) + data);
}

// One .vec file: the header lines add writes, then the raw body. Fields left at their defaults
// give a binary vector opened with kKey that shows nothing.
struct Vector {
    QString name;
    // The outcome label a reader must reach, such as "success", "damaged", "wrong key", "not a
    // message" or "unverified".
    QString expect;
    QString key = kKey;
    // "binary" for a message file as is, "armored" for text that carries an armored block.
    QString form = QStringLiteral("binary");
    QString refusal; // why an armored block is refused; empty otherwise
    QString about;
    // The bytes written after the blank line: a whole message file, a changed one, or armored
    // text.
    QByteArray body;
    // Filled for the outcomes that show a message.
    bool shows = false;
    // Hashed into text-sha256 only when shows is true; an empty text still gets a hash line.
    QByteArray text;
    QString fileName; // empty: no file
    QByteArray fileData;
};

// Writes the vectors into one folder and records failures without stopping, so one run reports
// every problem. A temporary folder holds the staging files for sealing and compression, and is
// removed with the kit.
class Kit {
public:
    explicit Kit(QString folder) : m_folder(std::move(folder)) {}

    bool failed() const { return m_failed; }
    int written() const { return m_written; }

    // Seals a container (or, with compress false, a compressed stage as it
    // is) under the key at the lowest derivation cost.
    QByteArray seal(const QByteArray &stage, const QString &key = kKey, bool compress = true)
    {
        // The derivation cost is whatever the cipher library's limits are when this runs; main
        // sets the lowest, and costs changes it for its own vectors and then sets it back.
        const QByteArray sealed =
            messagetest::sealStage(stage, key, m_scratch.path(), compress);
        // An empty result marks the kit failed but is still returned, so the caller goes on and
        // the run ends with a failing exit code.
        if (sealed.isEmpty())
            fail(QStringLiteral("sealing failed"));
        return sealed;
    }

    // The compressed stage a writer makes for the bytes.
    QByteArray compress(const QByteArray &bytes)
    {
        // The same two staging names are used on every call, so each call overwrites the previous
        // stage.
        const QString plain = m_scratch.filePath(QStringLiteral("stage.plain"));
        const QString packed = m_scratch.filePath(QStringLiteral("stage.packed"));
        QByteArray out;
        // The packed file is read only if writing the plain file, alb() and cf all succeed, with
        // cf returning 0; any other path leaves out empty.
        if (testfiles::writeFile(plain, bytes) && alb()) {
            const int32_t rc = cf(QFile::encodeName(plain).constData(),
                                  QFile::encodeName(packed).constData(), 0);
            dalb();
            if (rc == 0)
                out = testfiles::readFile(packed);
        }
        // An empty result can only mean failure here, since a compressed stream is never empty.
        if (out.isEmpty())
            fail(QStringLiteral("compression failed"));
        return out;
    }

    void add(Vector v)
    {
        // The file name is the vector's name with ".vec", so two vectors with one name would
        // overwrite each other.
        const QString path = QDir(m_folder).filePath(v.name + QStringLiteral(".vec"));
        QByteArray out;
        // Lines are written in a fixed order: expect, key, form, then refusal, hashes and file
        // name only when set, then about, a blank line and the body.
        out += "expect: " + v.expect.toUtf8() + '\n';
        out += "key: " + v.key.toUtf8() + '\n';
        out += "form: " + v.form.toUtf8() + '\n';
        if (!v.refusal.isEmpty())
            out += "refusal: " + v.refusal.toUtf8() + '\n';
        // Hashes appear only for vectors that open to a message, and the file lines only when that
        // message has an appended file.
        if (v.shows) {
            out += "text-sha256: " + sha256(v.text) + '\n';
            if (!v.fileName.isEmpty()) {
                out += "file-name: " + v.fileName.toUtf8() + '\n';
                out += "file-sha256: " + sha256(v.fileData) + '\n';
            }
        }
        out += "about: " + v.about.toUtf8() + '\n';
        // The blank line ends the header; everything after it is body bytes, which may contain any
        // byte, newlines included.
        out += '\n';
        out += v.body;
        if (!testfiles::writeFile(path, out))
            fail(QStringLiteral("cannot write ") + path);
        ++m_written;
    }

    // Writes the reason to standard error and sets the flag that main turns into exit code 1.
    void fail(const QString &why)
    {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        m_failed = true;
    }

private:
    QString m_folder;
    QTemporaryDir m_scratch;
    bool m_failed = false;
    int m_written = 0;
};

// A vector that decrypts: the message is sealed from its parts.
Vector message(Kit &kit, const QString &name, const QString &about, const QByteArray &text,
               const QByteArray &storedName, const QByteArray &data,
               const QString &savedName = QString())
{
    // Reseeding from the vector's name before sealing makes the salt, nonces and filler depend on
    // this name alone.
    fixRandomValues(name);
    Vector v;
    v.name = name;
    v.expect = QStringLiteral("success");
    v.about = about;
    v.shows = true;
    v.text = text;
    // Without a stored name the writer appends filler from MakeFiller instead of a file, and the
    // data argument is ignored.
    const QByteArray payload = storedName.isEmpty() ? EncDecMsg2::MakeFiller() : data;
    v.body = kit.seal(container(text, storedName, payload));
    if (!storedName.isEmpty()) {
        // savedName is the name a reader must save the file under after it cleans the stored name;
        // when it is empty the stored name is expected unchanged.
        v.fileName = savedName.isEmpty() ? QString::fromUtf8(storedName) : savedName;
        v.fileData = data;
    }
    return v;
}

// Keeps the defaults: kKey, binary form, shows false. Callers set the shown message afterwards for
// cases that are expected to succeed.
Vector failing(const QString &name, const QString &expect, const QString &about,
               const QByteArray &body)
{
    Vector v;
    v.name = name;
    v.expect = expect;
    v.about = about;
    v.body = body;
    return v;
}

const QByteArray kSmallText = "A short message.";
const QByteArray kSmallName = "note.txt";
const QByteArray kSmallData = "x";

// The vector opens to the small message: its text and one-byte file.
void showsSmallMessage(Vector &v)
{
    v.shows = true;
    v.text = kSmallText;
    v.fileName = QString::fromUtf8(kSmallName);
    v.fileData = kSmallData;
}

// Offset of the cipher stage in a message file.
int cipherOffset(const QByteArray &file)
{
    // Read as unsigned, so the offset runs from 0 to 255; a file of fewer bytes than the offset
    // byte's position throws no error here, since QByteArray::at does not check bounds in release
    // builds.
    return static_cast<unsigned char>(file.at(EncDecMsg2::HeaderLengthOffset));
}

// The cipher header's checksum made to fit its bytes again.
void fixChecksum(QByteArray &file)
{
    // The cipher header is the 128 bytes at the cipher offset; its last 32 bytes are an unkeyed
    // hash of the first 96. Recomputing it lets a changed field reach the checks that come after
    // the checksum.
    const int at = cipherOffset(file);
    auto *header = reinterpret_cast<unsigned char *>(file.data() + at);
    crypto_generichash(header + 96, 32, header, 96, nullptr, 0);
}

void putLE(QByteArray &file, int offset, quint64 value, int bytes)
{
    // Writes the lowest `bytes` bytes of value, least significant first. For example, 4096 over 8
    // bytes becomes 00 10 00 00 00 00 00 00.
    for (int i = 0; i < bytes; ++i)
        file[offset + i] = static_cast<char>(value >> (8 * i));
}

QByteArray repeated(const QByteArray &pattern, qsizetype size)
{
    // Whole copies of the pattern are appended, then the tail is cut: a pattern "ab" and a size of
    // 5 give "ababa".
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += pattern;
    out.truncate(size);
    return out;
}

// ---------------------------------------------------------------------------

void decoyHeaders(Kit &kit)
{
    // One vector for each extension, the lengths 37 to 42 in turn: the
    // generator is drawn until it gives that pair.
    static const char *extensions[] = {"doc", "xls", "txt", "xml", "prn", "pdf",
                                       "ppt", "rtf", "odt", "ods", "lwp"};
    // Sealed once under the seed "decoy-base"; every decoy vector reuses its cipher stage, so they
    // differ only in the header in front.
    const QByteArray base = [&] {
        fixRandomValues(QStringLiteral("decoy-base"));
        return kit.seal(container(kSmallText, kSmallName, kSmallData));
    }();
    // Everything from the cipher offset on, that is, the file without its decoy header.
    const QByteArray cipher = base.mid(cipherOffset(base));
    for (int i = 0; i < 11; ++i) {
        // The length cycles through 37 to 42: i = 0 gives 37, i = 5 gives 42, and i = 6, "ppt",
        // starts again at 37. Eleven extensions give 37 to 42 once, then 37 to 41.
        const int length = 37 + i % 6;
        const QString name = QStringLiteral("decoy-%1-%2").arg(length).arg(extensions[i]);
        // Reseeding before the draws makes the number of tries, and the header found, the same on
        // every run.
        fixRandomValues(name);
        QByteArray header;
        for (int tries = 0; tries < 100000; ++tries) {
            // The decoy header is asked for with the cipher stage's size, the same for every try.
            header = EncDecMsg2::MakeDecoyHeader(cipher.size());
            if (header.size() == length && header.endsWith(QByteArray(".") + extensions[i]))
                break;
            // Cleared so that if every try misses, the header is empty and the vector is reported
            // as failed rather than written with a wrong header.
            header.clear();
        }
        if (header.isEmpty()) {
            kit.fail(QStringLiteral("no decoy header for ") + name);
            continue;
        }
        Vector v;
        v.name = name;
        v.expect = QStringLiteral("success");
        v.about = QStringLiteral("a decoy header of %1 bytes with the extension .%2")
                      .arg(length)
                      .arg(extensions[i]);
        // The found header followed by the shared cipher stage; a reader must find the stage
        // through the header's own offset byte.
        v.body = header + cipher;
        showsSmallMessage(v);
        kit.add(v);
    }

    // What a reader takes from the header is byte 11 alone.
    Vector foreign;
    foreign.name = QStringLiteral("decoy-foreign-100");
    foreign.expect = QStringLiteral("success");
    foreign.about = QStringLiteral("a header of 100 bytes that no writer makes: byte 11 alone "
                                   "says where the cipher stage starts");
    // A 17-byte phrase repeated to exactly 100 bytes; none of it comes from a writer.
    QByteArray junk = repeated("not a zip header ", 100);
    // The offset byte is set to 100, the header's own length, so the cipher stage starts right
    // after it.
    junk[EncDecMsg2::HeaderLengthOffset] = 100;
    foreign.body = junk + cipher;
    showsSmallMessage(foreign);
    kit.add(foreign);

    const QString notMessage = QStringLiteral("not a message");
    kit.add(failing(QStringLiteral("decoy-empty-file"), notMessage, QStringLiteral("an empty file"),
                    QByteArray()));
    // Bytes 0 to 10 only, so the file ends just before the offset byte.
    kit.add(failing(QStringLiteral("decoy-11-bytes"), notMessage,
                    QStringLiteral("11 bytes: too short to hold byte 11"), base.left(11)));
    // The first 60 bytes of the file, with the offset set to 60: the cipher stage would begin
    // exactly at the end, with no bytes left.
    QByteArray past = base.left(60);
    past[EncDecMsg2::HeaderLengthOffset] = 60;
    kit.add(failing(QStringLiteral("decoy-offset-at-end"), notMessage,
                    QStringLiteral("byte 11 points at the end of the file"), past));
    QByteArray zero = base;
    zero[EncDecMsg2::HeaderLengthOffset] = 0;
    kit.add(failing(QStringLiteral("decoy-offset-zero"), notMessage,
                    QStringLiteral("byte 11 is 0: the cipher stage would start with the decoy "
                                   "header, which has no cipher magic"),
                    zero));
    QByteArray shifted = base;
    // One past the real start, so the reader's view of the cipher stage begins on its second magic
    // byte.
    shifted[EncDecMsg2::HeaderLengthOffset] =
        static_cast<char>(cipherOffset(base) + 1);
    kit.add(failing(QStringLiteral("decoy-offset-one-past"), notMessage,
                    QStringLiteral("byte 11 one past the cipher stage's start"), shifted));
}

void payloads(Kit &kit)
{
    fixRandomValues(QStringLiteral("payload-data"));
    // The line is repeated and cut to MaxContainerTextBytes, which the vector's about gives as
    // 99,999; the cut may fall inside a line.
    const QByteArray largest = repeated("Sealpost vector line\r\n",
                                        EncDecMsg2::MaxContainerTextBytes);
    // An empty QByteArray as the text, with the small file appended.
    kit.add(message(kit, QStringLiteral("text-empty"),
                    QStringLiteral("a text of 0 bytes (a writer never makes one; a reader "
                                   "takes it)"),
                    QByteArray(), kSmallName, kSmallData));
    kit.add(message(kit, QStringLiteral("text-one-byte"), QStringLiteral("a text of 1 byte"), "x",
                    kSmallName, kSmallData));
    kit.add(message(kit, QStringLiteral("text-largest"),
                    QStringLiteral("a text of 99,999 bytes, the most the length field holds"),
                    largest, kSmallName, kSmallData));
    kit.add(message(kit, QStringLiteral("text-crlf-non-latin"),
                    QStringLiteral("a text with CR LF line breaks and non-Latin letters"),
                    QStringLiteral("Grüße aus Köln\r\nПривет, мир\r\n你好\r\nΚαλημέρα ✓").toUtf8(),
                    kSmallName, kSmallData));

    // No file: filler at both ends of its range.
    for (const int length : {EncDecMsg2::FillerMinLength, EncDecMsg2::FillerMaxLength}) {
        const QString name = QStringLiteral("filler-%1").arg(length);
        fixRandomValues(name);
        Vector v;
        v.name = name;
        v.expect = QStringLiteral("success");
        v.about = QStringLiteral("no appended file, %1 bytes of filler").arg(length);
        v.shows = true;
        v.text = kSmallText;
        // The filler comes from the program's generator after the reseed, and the empty name tells
        // a reader there is no file.
        v.body = kit.seal(container(kSmallText, QByteArray(), Rnd::RandomFillerBytes(length)));
        kit.add(v);
    }

    kit.add(message(kit, QStringLiteral("file-one-byte"), QStringLiteral("an appended file of 1 byte"),
                    kSmallText, "one.bin", QByteArray(1, '\0')));
    // A 2,027,520-byte file built from a pattern given with an explicit length, so the embedded
    // null bytes stay in it.
    kit.add(message(kit, QStringLiteral("file-largest"),
                    QStringLiteral("an appended file of 2,027,520 bytes, the most a writer "
                                   "appends"),
                    kSmallText, "largest.bin",
                    repeated(QByteArray("\x00\x01\x02 largest appended file \xff\xfe", 29),
                             2027520)));
}

void names(Kit &kit)
{
    struct Case {
        const char *vector;
        QByteArray stored;
        QString saved;
        const char *about;
    };
    // 986 letters plus ".txt" make the 990 characters of the stored name. The expected saved name,
    // 244 letters plus ".txt", is 248 bytes with the extension kept.
    const QString long990 = QString(986, QLatin1Char('n')) + QStringLiteral(".txt");
    // Each case pairs the raw stored name with the name a reader must save under after cleaning
    // it. Dots, control characters and lone dashes lead to the neutral name or a trimmed one;
    // invisible format characters become "_".
    const QList<Case> cases = {
        {"name-capitals", "Report.PDF", QStringLiteral("Report.PDF"),
         "a name with capitals is kept as it is stored"},
        {"name-cyrillic", QStringLiteral("Отчёт за март.txt").toUtf8(),
         QStringLiteral("Отчёт за март.txt"), "a name in Cyrillic letters with spaces"},
        {"name-cjk", QStringLiteral("報告書.pdf").toUtf8(), QStringLiteral("報告書.pdf"),
         "a name in CJK characters"},
        {"name-990", long990.toUtf8(), QString(244, QLatin1Char('n')) + QStringLiteral(".txt"),
         "a name of 990 characters, cut to 248 bytes keeping its extension"},
        {"name-folders", "../../home/user/.bashrc", QStringLiteral("bashrc"),
         "a name with folders: only the last part is kept, and its leading dot is dropped"},
        {"name-backslash", "C:\\Users\\x\\report.doc", QStringLiteral("report.doc"),
         "a name with backslash folders"},
        {"name-option", "--force.txt", QStringLiteral("force.txt"),
         "leading dashes are dropped"},
        {"name-only-dots", "...", QStringLiteral("appended-file"),
         "a name of dots alone becomes the neutral name"},
        {"name-control", "a\x01b.txt", QStringLiteral("appended-file"),
         "a name with a control character becomes the neutral name"},
        {"name-direction-override", QStringLiteral("invoice\u202Efdp.exe").toUtf8(),
         QStringLiteral("invoice_fdp.exe"), "a direction override becomes _"},
        {"name-zero-width", QStringLiteral("a\u200Bb.txt").toUtf8(), QStringLiteral("a_b.txt"),
         "a zero-width space becomes _"},
        {"name-bad-utf8", QByteArray("bad\xff\xfe.txt"), QStringLiteral("bad\uFFFD\uFFFD.txt"),
         "bytes that are not UTF-8 are read as replacement characters"},
    };
    // Every name case carries the same small file data, so only the name differs between these
    // vectors.
    for (const Case &c : cases)
        kit.add(message(kit, QString::fromLatin1(c.vector), QString::fromLatin1(c.about),
                        kSmallText, c.stored, "data of the file\n", c.saved));
}

void keys(Kit &kit)
{
    // Sealed under kKey, as message does. Only the key line is changed afterwards, so the body is
    // the ordinary small message.
    Vector wrong = message(kit, QStringLiteral("key-wrong"), QString(), kSmallText, kSmallName,
                           kSmallData);
    wrong.expect = QStringLiteral("wrong key");
    wrong.key = kOtherKey;
    // A wrong key opens nothing, so no hashes are written.
    wrong.shows = false;
    wrong.about = QStringLiteral("decrypted with another key");
    kit.add(wrong);

    Vector spelled = message(kit, QStringLiteral("key-normalised"), QString(), kSmallText,
                             kSmallName, kSmallData);
    // The body is sealed with kKey. The header line carries this spelling, which a reader must
    // normalise back to the same key; shows stays true from message.
    spelled.key = QStringLiteral("  CORRECT\tHORSE battery\u200B STAPLE ");
    spelled.about = QStringLiteral("the key typed with other case, spacing, a tab and a "
                                   "zero-width space: the same normalised key");
    kit.add(spelled);

    // A key typed as base letters and combining marks; sealed with the
    // precomposed spelling.
    fixRandomValues(QStringLiteral("key-decomposed"));
    Vector nfd;
    nfd.name = QStringLiteral("key-decomposed");
    nfd.expect = QStringLiteral("success");
    // Lower-case letters, each followed by a combining mark (u with diaeresis, e with acute),
    // while the sealing key below uses upper-case precomposed letters. Opening it needs case
    // folding and composition to agree, with ß left as it is.
    nfd.key = QStringLiteral("gru\u0308\u00dfe an jose\u0301 aus ko\u0308ln");
    nfd.about = QStringLiteral("a key typed with combining marks opens a message sealed with "
                               "the precomposed letters; ß stays ß");
    nfd.shows = true;
    nfd.text = kSmallText;
    // No file: 20,000 'f' bytes stand in as filler, so the shown text is all a reader reports.
    nfd.body = kit.seal(container(kSmallText, QByteArray(), QByteArray(20000, 'f')),
                        QStringLiteral("GRÜßE AN JOSÉ AUS KÖLN"));
    kit.add(nfd);
}

// Each case sets the derivation cost before sealing, so the sealed header records that cost. The
// two cases above the default must be refused from the header's numbers alone.
void costs(Kit &kit)
{
    struct Case {
        const char *vector;
        quint64 ops;
        quint64 mem;
        const char *expect;
        const char *about;
    };
    const QList<Case> cases = {
        {"cost-lowest", 1, 8192, "success", "the lowest derivation cost: 1 pass, 8 KiB"},
        {"cost-default", kFileCipherDefaultOpsLimit, kFileCipherDefaultMemLimit, "success",
         "this version's own cost: 3 passes, 256 MiB"},
        {"cost-passes-above", kFileCipherDefaultOpsLimit + 1, 8192, "damaged",
         "one pass more than this version's cost: refused before the derivation"},
        {"cost-memory-above", 1, kFileCipherDefaultMemLimit + 1024, "damaged",
         "1 KiB more memory than this version's cost: refused before the derivation"},
    };
    for (const Case &c : cases) {
        // The limits are global in the cipher library, so they stay set for the sealing that
        // follows in this same iteration.
        if (filecipher_set_kdf_limits(c.ops, c.mem) != 0)
            kit.fail(QStringLiteral("cost refused"));
        Vector v = message(kit, QString::fromLatin1(c.vector), QString::fromLatin1(c.about),
                           kSmallText, kSmallName, kSmallData);
        v.expect = QString::fromLatin1(c.expect);
        // Only a successful case shows the small message; the refused ones keep shows false and
        // write no hashes.
        v.shows = v.expect == QLatin1String("success");
        kit.add(v);
    }
    // Restored to the lowest cost, the one main sets, so the sections after this one seal quickly
    // and record the same cost as the ones before.
    if (filecipher_set_kdf_limits(1, 8192) != 0)
        kit.fail(QStringLiteral("lowest cost refused"));
}

void cipherHeader(Kit &kit)
{
    // One base file for every header case; each case below changes a fresh copy of it.
    fixRandomValues(QStringLiteral("cipher-base"));
    const QByteArray base = kit.seal(container(kSmallText, kSmallName, kSmallData));
    // Offsets in the cases are relative to the cipher header. They place the magic at 0 to 7, the
    // major and minor versions at 8 and 9, the derivation id at 10 and the reserved byte at 11.
    // Passes sit at 12 to 15, memory at 16 to 23, and the checksum at 96 to 127.
    const int at = cipherOffset(base);
    struct Case {
        const char *vector;
        const char *expect;
        std::function<void(QByteArray &)> change;
        const char *about;
    };
    // Returns a change that overwrites one header byte; `at` is captured by value, so each change
    // is tied to this base file's offset.
    const auto setByte = [at](int offset, char value) {
        return [at, offset, value](QByteArray &f) { f[at + offset] = value; };
    };
    const auto flipped = [at](int offset) {
        // Toggles the lowest bit, so the byte is always different from what the writer wrote.
        return [at, offset](QByteArray &f) { f[at + offset] = static_cast<char>(f[at + offset] ^ 0x01); };
    };
    // Runs a change and then recomputes the checksum. The reader then passes the checksum and
    // judges the changed field itself, which is why several "fixed" cases expect "wrong key"
    // instead of "damaged".
    const auto fixed = [](std::function<void(QByteArray &)> change) {
        return [change](QByteArray &f) {
            change(f);
            fixChecksum(f);
        };
    };
    const QList<Case> cases = {
        {"cipher-magic", "not a message", setByte(0, 'X'), "the magic's first byte changed"},
        {"cipher-magic-last", "not a message", setByte(7, 0x1b), "the magic's last byte changed"},
        {"cipher-major-version", "damaged", setByte(8, 2), "major version 2, checksum not fixed: "
                                                          "the version is judged first"},
        {"cipher-minor-version", "damaged", setByte(9, 1), "minor version changed, checksum not fixed"},
        {"cipher-minor-version-fixed", "wrong key", fixed(setByte(9, 1)),
         "minor version changed, checksum fixed: the key check covers it"},
        {"cipher-kdf-id", "damaged", fixed(setByte(10, 2)), "an unknown derivation, checksum fixed"},
        {"cipher-reserved", "damaged", fixed(setByte(11, 1)), "the reserved byte set, checksum fixed"},
        {"cipher-passes-zero", "damaged",
         fixed([at](QByteArray &f) { putLE(f, at + 12, 0, 4); }), "0 passes, checksum fixed"},
        {"cipher-passes-eleven", "damaged",
         fixed([at](QByteArray &f) { putLE(f, at + 12, 11, 4); }),
         "11 passes, past what the format allows, checksum fixed"},
        {"cipher-memory-low", "damaged",
         fixed([at](QByteArray &f) { putLE(f, at + 16, 4096, 8); }),
         "4 KiB of memory, below what the format allows, checksum fixed"},
        {"cipher-memory-huge", "damaged",
         fixed([at](QByteArray &f) { putLE(f, at + 16, quint64(1) << 40, 8); }),
         "1 TiB of memory, checksum fixed"},
        {"cipher-passes-changed", "damaged", flipped(12), "the passes changed, checksum not fixed"},
        {"cipher-salt", "damaged", flipped(24), "a salt byte changed, checksum not fixed"},
        {"cipher-salt-fixed", "wrong key", fixed(flipped(30)),
         "a salt byte changed, checksum fixed: another derived key"},
        {"cipher-stream-header", "damaged", flipped(40),
         "a stream header byte changed, checksum not fixed"},
        {"cipher-stream-header-fixed", "wrong key", fixed(flipped(50)),
         "a stream header byte changed, checksum fixed: the key check covers it"},
        {"cipher-key-check", "damaged", flipped(64), "a key check byte changed, checksum not fixed"},
        {"cipher-key-check-fixed", "wrong key", fixed(flipped(95)),
         "a key check byte changed, checksum fixed"},
        {"cipher-checksum", "damaged", flipped(127), "a checksum byte changed"},
        {"cipher-header-cut", "damaged", [at](QByteArray &f) { f.truncate(at + 100); },
         "the file ends within the cipher header"},
        {"cipher-magic-cut", "not a message", [at](QByteArray &f) { f.truncate(at + 5); },
         "the file ends within the magic"},
        {"cipher-no-chunk", "damaged", [at](QByteArray &f) { f.truncate(at + 128); },
         "the header alone, no chunk"},
        {"cipher-chunk-byte", "damaged", flipped(140), "a byte of the only chunk changed"},
        {"cipher-chunk-tag", "damaged", [](QByteArray &f) {
             // The file's last byte is the last byte of the final chunk's tag; toggling its top
             // bit breaks authentication without changing the length.
             f[f.size() - 1] = static_cast<char>(f[f.size() - 1] ^ 0x80);
         }, "the last byte of the authentication tag changed"},
        {"cipher-trailing-byte", "damaged", [](QByteArray &f) { f.append('\0'); },
         "one byte after the final chunk"},
    };
    // Copying base for each case keeps every change independent of the others.
    for (const Case &c : cases) {
        QByteArray body = base;
        c.change(body);
        kit.add(failing(QString::fromLatin1(c.vector), QString::fromLatin1(c.expect),
                        QString::fromLatin1(c.about), body));
    }
}

void chunks(Kit &kit)
{
    // An incompressible file makes the compressed stage longer than one chunk:
    // two chunks, 65,553 bytes and the rest.
    fixRandomValues(QStringLiteral("chunks-data"));
    // 70,000 random bytes barely compress, so the compressed stage, sealed in fixed-size chunks,
    // spans two chunks.
    const QByteArray data = Rnd::RandomFillerBytes(70000);
    Vector two = message(kit, QStringLiteral("chunks-two"),
                         QStringLiteral("a cipher stage of two chunks"), kSmallText, "random.bin",
                         data);
    kit.add(two);
    const QByteArray &base = two.body;
    const int at = cipherOffset(base);
    // A sealed chunk is the plaintext chunk size plus 17 bytes of overhead; by the note above this
    // gives 65,553 bytes for a full first chunk.
    const int chunk = kFileCipherChunkSize + 17;
    // The decoy header and the 128-byte cipher header together; each case below keeps this prefix
    // and rearranges or cuts the chunks after it.
    const QByteArray header = base.left(at + 128);
    const QByteArray first = base.mid(at + 128, chunk);
    // Everything after the first chunk is the final chunk, shorter than a full one.
    const QByteArray second = base.mid(at + 128 + chunk);
    const QString damaged = QStringLiteral("damaged");
    kit.add(failing(QStringLiteral("chunks-cut-at-boundary"), damaged,
                    QStringLiteral("cut after the first chunk: the final chunk is missing"),
                    header + first));
    kit.add(failing(QStringLiteral("chunks-cut-in-first"), damaged,
                    QStringLiteral("cut within the first chunk"), header + first.left(1000)));
    kit.add(failing(QStringLiteral("chunks-cut-in-last"), damaged,
                    QStringLiteral("cut within the final chunk"), header + first + second.chopped(1)));
    // Ten bytes are too few to hold a tag, so the final piece cannot even be checked.
    kit.add(failing(QStringLiteral("chunks-cut-to-tag"), damaged,
                    QStringLiteral("a final piece shorter than a tag"), header + first + second.left(10)));
    kit.add(failing(QStringLiteral("chunks-swapped"), damaged,
                    QStringLiteral("the two chunks swapped"), header + second + first));
    kit.add(failing(QStringLiteral("chunks-first-twice"), damaged,
                    QStringLiteral("the first chunk duplicated"), header + first + first + second));
    kit.add(failing(QStringLiteral("chunks-first-dropped"), damaged,
                    QStringLiteral("the first chunk dropped"), header + second));
    kit.add(failing(QStringLiteral("chunks-final-twice"), damaged,
                    QStringLiteral("the final chunk duplicated"), header + first + second + second));
}

void compressedStage(Kit &kit)
{
    // The small message's container; its compressed form is the base the damaged stages are made
    // from.
    const QByteArray good = container(kSmallText, kSmallName, kSmallData);
    const QByteArray stage = kit.compress(good);
    struct Case {
        const char *vector;
        const char *expect;
        QByteArray stage;
        const char *about;
    };
    // Each case gives the deciphered stage itself: the seal call below passes compress false, so
    // these bytes are enciphered exactly as given.
    const QList<Case> cases = {
        {"compressed-not-a-stream", "damaged", "plain text, not compressed",
         "the deciphered stage is not a compressed stream"},
        {"compressed-empty", "damaged", QByteArray(), "the deciphered stage is empty"},
        {"compressed-cut", "damaged", stage.chopped(5), "the compressed stream is cut short"},
        {"compressed-trailing-junk", "damaged", stage + "junk",
         "bytes after the compressed frame that are no frame"},
        {"compressed-past-bound", "damaged",
         kit.compress(QByteArray(4 * 1024 * 1024 + 1, '0')),
         "a stream that inflates to one byte past 4 MiB"},
        {"compressed-two-frames", "success",
         kit.compress(good.left(20)) + kit.compress(good.mid(20)),
         "the container in two compressed frames, one after the other"},
    };
    for (const Case &c : cases) {
        // Reseeded per case, so the cipher's salt and nonces for each vector depend only on its
        // name.
        fixRandomValues(QString::fromLatin1(c.vector));
        Vector v = failing(QString::fromLatin1(c.vector), QString::fromLatin1(c.expect),
                           QString::fromLatin1(c.about), kit.seal(c.stage, kKey, false));
        if (v.expect == QLatin1String("success")) {
            showsSmallMessage(v);
        }
        kit.add(v);
    }
}

void containers(Kit &kit)
{
    const QByteArray text = kSmallText;
    // The text's byte count written as a five-character number, then the text itself; the cases
    // add the name length field and what follows by hand.
    const QByteArray textField = EncDecMsg2::PaddedNumber(text.size(), 5) + text;
    struct Case {
        const char *vector;
        const char *expect;
        QByteArray container;
        const char *about;
        QByteArray shownText;
    };
    const QByteArray filler(20000, 'f');
    // Each container is assembled directly, not by container(), so its fields can be left
    // malformed while the digest still matches, except in the two digest cases.
    const QList<Case> cases = {
        {"container-text-length-letters", "success",
         EncDecMsg2::WithDigest("abcde000" + filler),
         "a text length field of letters reads as 0: an empty text", QByteArray()},
        {"container-text-length-past-end", "damaged",
         EncDecMsg2::WithDigest("99999" + text + "000"), "a text length past the end", {}},
        {"container-name-length-letters", "success",
         EncDecMsg2::WithDigest(textField + "xyz" + filler),
         "a name length field of letters reads as 0: no file", text},
        {"container-name-length-past-end", "damaged",
         EncDecMsg2::WithDigest(textField + "999short"), "a name length past the end", {}},
        {"container-no-name-field", "damaged", EncDecMsg2::WithDigest(textField),
         "the body ends before the name length field", {}},
        {"container-shorter-than-digest", "damaged", QByteArray("0000000020short"),
         "a container shorter than its digest", {}},
        {"container-digest-only", "damaged", EncDecMsg2::WithDigest(QByteArray()),
         "a container that holds its digest alone, which matches", {}},
        {"digest-mismatch", "unverified",
         container(text, kSmallName, kSmallData).chopped(1) + "0",
         "the digest does not match the container", {}},
        {"digest-lower-case", "unverified",
         EncDecMsg2::ContainerHead(text, kSmallName) + kSmallData
             + EncDecMsg2::MD5Hex(EncDecMsg2::ContainerHead(text, kSmallName) + kSmallData)
                   .toLower(),
         "the digest in lower-case hexadecimal", {}},
    };
    // Reseeded per case before sealing, as in the other sections.
    for (const Case &c : cases) {
        fixRandomValues(QString::fromLatin1(c.vector));
        Vector v = failing(QString::fromLatin1(c.vector), QString::fromLatin1(c.expect),
                           QString::fromLatin1(c.about), kit.seal(c.container));
        if (v.expect == QLatin1String("success")) {
            v.shows = true;
            // These containers carry no file, so only the text is shown: empty for the letters in
            // the text length field, the small text otherwise.
            v.text = c.shownText;
        }
        kit.add(v);
    }
}

// The names of the causes of a refused block, as the format's description
// gives them.
QString RefusalName(Armor::ArmorError error)
{
    // None maps to an empty string, which add treats as no refusal line at all.
    switch (error) {
    case Armor::ArmorError::None: break;
    case Armor::ArmorError::NoBlock: return QStringLiteral("no block");
    case Armor::ArmorError::NoEndLine: return QStringLiteral("no END line");
    case Armor::ArmorError::ForeignLine: return QStringLiteral("foreign line");
    case Armor::ArmorError::BadBase64: return QStringLiteral("bad Base64");
    case Armor::ArmorError::TooLarge: return QStringLiteral("too large");
    }
    return QString();
}

void armored(Kit &kit)
{
    // Sealed through message, so its body is the small message and the armored cases that succeed
    // show that message.
    const Vector first = message(kit, QStringLiteral("armor-base"), QString(), kSmallText,
                                 kSmallName, kSmallData);
    const QByteArray block = Armor::Encode(first.body);
    // A second message with a different text; the two-blocks case expects the first block's text,
    // so reading the second would change the hashes.
    const QByteArray other =
        Armor::Encode(message(kit, QStringLiteral("armor-second"), QString(), "Another one.",
                              kSmallName, kSmallData)
                          .body);
    const auto lines = [](const QByteArray &b) { return b.split('\n'); };
    // Wraps each non-empty line in a prefix, a suffix and a line end. Empty pieces, such as the
    // one after the block's final newline, are dropped.
    const auto joined = [](const QList<QByteArray> &ls, const QByteArray &prefix,
                           const QByteArray &suffix, const QByteArray &end) {
        QByteArray out;
        for (const QByteArray &l : ls) {
            if (!l.isEmpty())
                out += prefix + l + suffix + end;
        }
        return out;
    };
    const QList<QByteArray> ls = lines(block);
    // The block with one of its lines replaced.
    const auto withLine = [&](int index, const QByteArray &line) {
        QList<QByteArray> copy = ls;
        copy[index] = line;
        return joined(copy, "", "", "\n");
    };
    QByteArray damagedFile = first.body;
    // The last bit of the file's final byte is toggled, inside the final tag. The armor stays well
    // formed while the message inside no longer authenticates.
    damagedFile[damagedFile.size() - 1] = static_cast<char>(damagedFile.back() ^ 1);

    struct Case {
        const char *vector;
        const char *expect;
        QByteArray text;
        const char *about;
        Armor::ArmorError refusal = Armor::ArmorError::None;
    };
    QList<QByteArray> mixed = ls;
    // Only the second line gets an extra "> ", so after the "> " quoting below it is quoted twice
    // while the others are quoted once.
    mixed[1] = ">> " + mixed[1];
    using Armor::ArmorError;
    const QList<Case> cases = {
        {"armor-plain", "success", block, "the block as a writer writes it"},
        {"armor-crlf", "success", joined(ls, "", "", "\r\n"), "lines ending in CR LF"},
        {"armor-spaces", "success", joined(ls, " \t ", "   ", "\n"),
         "spaces and tabs around every line"},
        {"armor-quoted-once", "success", joined(ls, "> ", "", "\n"), "quoted once, \"> \""},
        {"armor-quoted-twice", "success", joined(ls, ">> ", "", "\r\n"),
         "quoted twice, \">> \", with CR LF"},
        {"armor-quoted-no-space", "success", joined(ls, ">", "", "\n"), "quoted as \">\""},
        {"armor-text-around", "success",
         "Hello,\n\nhere is the message:\n\n" + block + "\nRegards\n",
         "text before and after the block"},
        {"armor-two-blocks", "success", block + "\n" + other, "two blocks: the first is read"},
        {"armor-damaged-message", "damaged", Armor::Encode(damagedFile),
         "a well-formed block around a damaged message file"},
        {"armor-no-end", "not a message", block.left(block.indexOf("-----END")),
         "no END line", ArmorError::NoEndLine},
        {"armor-cut-mid-line", "not a message", ls.mid(0, 3).join('\n') + '\n' + ls[3].left(37),
         "cut in the middle of a line, before the END line", ArmorError::NoEndLine},
        {"armor-bad-character", "not a message", withLine(1, "*" + ls[1].mid(1)),
         "a character outside the Base64 alphabet", ArmorError::ForeignLine},
        {"armor-wrong-padding", "not a message",
         withLine(ls.size() - 3, ls[ls.size() - 3] + "="), "padding the writer would not write",
         ArmorError::BadBase64},
        {"armor-line-too-long", "not a message", withLine(1, ls[1] + ls[2].left(4)),
         "a line of 68 characters", ArmorError::BadBase64},
        {"armor-mixed-quoting", "not a message", joined(mixed, "> ", "", "\n"),
         "one line quoted once more than the others", ArmorError::ForeignLine},
        {"armor-empty-line", "not a message", withLine(2, QByteArray(" ")),
         "an empty line inside the block", ArmorError::ForeignLine},
        {"armor-none", "not a message", "Just a mail with no block in it.\n",
         "a text without a block"},
    };
    for (const Case &c : cases) {
        Vector v = failing(QString::fromLatin1(c.vector), QString::fromLatin1(c.expect),
                           QString::fromLatin1(c.about), c.text);
        v.form = QStringLiteral("armored");
        // Each refused case is decoded here as well, and the vector is marked failed if the
        // decoder gives a different cause from the one written.
        if (c.refusal != ArmorError::None) {
            v.refusal = RefusalName(c.refusal);
            if (Armor::Decode(c.text).error != c.refusal)
                kit.fail(v.name + QStringLiteral(": refused for another cause"));
        }
        if (v.expect == QLatin1String("success")) {
            showsSmallMessage(v);
        }
        kit.add(v);
    }
}

} // namespace

// Exit code 2 means wrong usage. Exit code 1 means the random source or folder could not be set
// up, or any vector failed, though the other vectors are still written.
int main(int argc, char **argv)
{
    // Before anything starts the cryptographic library.
    if (randombytes_set_implementation(&gFixed) != 0 || sodium_init() < 0) {
        // The fixed source must be installed before the library starts, since the library selects
        // its random implementation during initialisation.
        std::fprintf(stderr, "cannot fix the random source\n");
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sealpost_make_vectors FOLDER\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    // The folder and any missing parents are created; the lowest derivation cost is set before any
    // section seals.
    if (!QDir().mkpath(folder) || filecipher_set_kdf_limits(1, 8192) != 0) {
        std::fprintf(stderr, "cannot prepare %s\n", argv[1]);
        return 1;
    }
    // The sections run in a fixed order. Each one reseeds per vector, and costs restores the
    // lowest cost, so the sections leave each other's bytes unchanged.
    Kit kit(folder);
    decoyHeaders(kit);
    payloads(kit);
    names(kit);
    keys(kit);
    costs(kit);
    cipherHeader(kit);
    chunks(kit);
    compressedStage(kit);
    containers(kit);
    armored(kit);
    std::printf("%d vectors written\n", kit.written());
    // Any recorded failure gives exit code 1, even though the written count still includes every
    // file attempted.
    return kit.failed() ? 1 : 0;
}
