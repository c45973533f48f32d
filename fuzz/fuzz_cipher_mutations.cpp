// The file cipher's decryption on altered copies of one real encrypted file
// of three chunks. The input is a script of alterations: bit flips,
// overwritten or inserted bytes, cuts, chunks swapped, duplicated or
// deleted, and header fields rewritten with the header checksum made to fit
// again. No file that differs from the original may ever decrypt, and a
// refused one leaves no output.

#include "support/FuzzSupport.h"

#include "TestFiles.h"
#include "libs/filecipher/filecipher.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kHeader = kFileCipherHeaderSize;
constexpr qsizetype kChunk = kFileCipherChunkSize + 17;
constexpr qsizetype kChecksumOffset = 96;
const char kCipherKey[] = "a cipher key for the altered-file search, sixty-four characters!";

struct Original {
    QByteArray plain;
    QByteArray cipher;
};

const Original &TheOriginal()
{
    static const Original original = [] {
        Original o;
        // Two full chunks and a part of a third.
        o.plain = testfiles::randomBytes(2 * kFileCipherChunkSize + 4321, 7);
        const QDir scratch(fuzzsupport::Setup().scratch);
        const QString plain = scratch.filePath(QStringLiteral("original.plain"));
        const QString cipher = scratch.filePath(QStringLiteral("original.cipher"));
        fuzzsupport::WriteOrDie(plain, o.plain);
        FUZZ_CHECK(allocate_buffers() != 0);
        operation_initialization(kCipherKey, 1, o.plain.size(), 0);
        FUZZ_CHECK(encrypt_file(QFile::encodeName(plain).constData(),
                                QFile::encodeName(cipher).constData())
                   == FILECIPHER_OK);
        deallocate_buffers();
        o.cipher = testfiles::readFile(cipher);
        FUZZ_CHECK(o.cipher.size() == kHeader + 3 * kChunk - (kFileCipherChunkSize - 4321));
        QFile::remove(plain);
        QFile::remove(cipher);
        return o;
    }();
    return original;
}

// Reads the script one byte or one 24-bit number at a time; zeros once used up.
class Script {
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t number() { return byte() | (uint32_t(byte()) << 8) | (uint32_t(byte()) << 16); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

qsizetype Position(Script &s, qsizetype size)
{
    return size > 0 ? static_cast<qsizetype>(s.number() % static_cast<uint32_t>(size)) : 0;
}

void FixChecksum(QByteArray &file)
{
    if (file.size() < kHeader)
        return;
    auto *bytes = reinterpret_cast<unsigned char *>(file.data());
    crypto_generichash(bytes + kChecksumOffset, 32, bytes, kChecksumOffset, nullptr, 0);
}

QByteArray ChunkAt(const QByteArray &file, qsizetype index)
{
    return file.mid(kHeader + index * kChunk, kChunk);
}

qsizetype ChunkCount(const QByteArray &file)
{
    return file.size() <= kHeader ? 0 : (file.size() - kHeader + kChunk - 1) / kChunk;
}

void Alter(QByteArray &file, Script &s)
{
    const uint8_t op = s.byte() % 9;
    const qsizetype chunks = ChunkCount(file);
    switch (op) {
    case 0: { // flip one bit
        if (file.isEmpty())
            return;
        const qsizetype at = Position(s, file.size());
        file[at] = static_cast<char>(file.at(at) ^ (1 << (s.byte() % 8)));
        break;
    }
    case 1: { // overwrite a byte of the header, keeping its checksum right
        const qsizetype at = Position(s, kChecksumOffset);
        if (at < file.size())
            file[at] = static_cast<char>(s.byte());
        FixChecksum(file);
        break;
    }
    case 2: // cut the file short
        file.truncate(Position(s, file.size()));
        break;
    case 3: // append bytes
        file.append(QByteArray(1 + s.byte() % 64, static_cast<char>(s.byte())));
        break;
    case 4: { // swap two chunks
        if (chunks < 2)
            return;
        const qsizetype a = Position(s, chunks - 1); // the last one is shorter
        const qsizetype b = Position(s, chunks - 1);
        const QByteArray ca = ChunkAt(file, a), cb = ChunkAt(file, b);
        file.replace(kHeader + a * kChunk, kChunk, cb);
        file.replace(kHeader + b * kChunk, kChunk, ca);
        break;
    }
    case 5: { // duplicate a chunk in place
        if (chunks < 1)
            return;
        const qsizetype a = Position(s, chunks);
        file.insert(kHeader + a * kChunk, ChunkAt(file, a));
        break;
    }
    case 6: { // delete a chunk
        if (chunks < 1)
            return;
        const qsizetype a = Position(s, chunks);
        file.remove(kHeader + a * kChunk, kChunk);
        break;
    }
    case 7: { // insert a byte
        file.insert(Position(s, file.size() + 1), static_cast<char>(s.byte()));
        break;
    }
    case 8: { // rewrite the key-derivation cost, keeping the checksum right
        if (file.size() < kHeader)
            return;
        const uint32_t passes = s.byte() % 12;
        const uint64_t memory = uint64_t(1) << (s.byte() % 40);
        for (int i = 0; i < 4; ++i)
            file[12 + i] = static_cast<char>(passes >> (8 * i));
        for (int i = 0; i < 8; ++i)
            file[16 + i] = static_cast<char>(memory >> (8 * i));
        FixChecksum(file);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TheOriginal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Original &original = TheOriginal();
    QByteArray file = original.cipher;
    Script script(data, size);
    for (int step = 0; step < 8 && !script.done(); ++step)
        Alter(file, script);

    const QDir scratch(fuzzsupport::Setup().scratch);
    static const QString source = scratch.filePath(QStringLiteral("altered.cipher"));
    static const QString target = scratch.filePath(QStringLiteral("altered.plain"));
    fuzzsupport::WriteOrDie(source, file);
    QFile::remove(target);

    FUZZ_CHECK(allocate_buffers() != 0);
    operation_initialization(kCipherKey, 0, file.size(), 0);
    const int16_t result = decrypt_file(QFile::encodeName(source).constData(),
                                        QFile::encodeName(target).constData());
    deallocate_buffers();

    if (file == original.cipher) {
        FUZZ_CHECK(result == FILECIPHER_OK);
        FUZZ_CHECK(testfiles::readFile(target) == original.plain);
    } else {
        FUZZ_CHECK_MSG(result != FILECIPHER_OK, QStringLiteral("an altered file decrypted"));
        FUZZ_CHECK(!QFile::exists(target));
    }
    return 0;
}
