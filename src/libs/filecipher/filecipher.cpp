/*
 * Encrypts and decrypts files or open descriptors under a key, keeping all run state in the global
 * record g and the two cost limits. allocate_buffers creates the chunk buffers and the Secrets
 * block in libsodium's guarded memory, and operation_initialization stores the key and the
 * direction. Each of the four run functions first checks readyFor, then lets a RunWiper zero the
 * buffers on every return. Encryption builds the header, derives keys and pushes chunks;
 * decryption judges the header with readHeader before decryptBody derives keys and pulls chunks.
 * deallocate_buffers frees everything and resets g, but leaves the cost limits as set.
 */
#include "libs/filecipher/filecipher.h"

#include "libs/posixio/posixio.h"

#include <sodium.h>

#include <cstring>

namespace {

constexpr size_t kChunk = kFileCipherChunkSize;
constexpr size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// A full ciphertext chunk is 65536 + 17 = 65553 bytes; decryptBody reads exactly this many each
// time, so a shorter read marks the last chunk.
constexpr size_t kCipherChunk = kChunk + kTagBytes;
constexpr size_t kHeader = kFileCipherHeaderSize;

constexpr unsigned char kMagic[8] = {'S', 'L', 'P', 'C', 'I', 'P', 'H', 0x1a};
constexpr unsigned char kMajorVersion = 1;
constexpr unsigned char kMinorVersion = 0;
constexpr unsigned char kKdfArgon2id13 = 1;

// Header offsets.
constexpr size_t kOffMajor = 8, kOffMinor = 9, kOffKdf = 10, kOffReserved = 11;
constexpr size_t kOffOps = 12, kOffMem = 16, kOffSalt = 24, kOffStream = 40;
constexpr size_t kOffKeyCheck = 64, kOffChecksum = 96;
constexpr size_t kSaltBytes = 16, kHashBytes = 32;
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
// These asserts fail the build if libsodium's sizes would make the stream header overlap the key
// check or the checksum miss the 128-byte end.
static_assert(kOffStream + crypto_secretstream_xchacha20poly1305_HEADERBYTES == kOffKeyCheck);
static_assert(kOffChecksum + kHashBytes == kHeader);

// Context string of the subkeys; subkey 1 keys the stream, subkey 2 the key check.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "SLPFCIPH";
// Both ids share one context, so they yield two unrelated keys from one master; changing either id
// changes the keys and files written before no longer decrypt.
constexpr uint64_t kStreamSubkeyId = 1, kCheckSubkeyId = 2;

// Key material of one run, kept in locked, guarded memory.
struct Secrets {
    unsigned char master[crypto_kdf_KEYBYTES];
    unsigned char streamKey[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    unsigned char checkKey[crypto_generichash_KEYBYTES];
    crypto_secretstream_xchacha20poly1305_state state;
};
// The Argon2id output goes straight into master, so its 32 bytes must be a length crypto_pwhash
// accepts.
static_assert(crypto_pwhash_BYTES_MIN <= crypto_kdf_KEYBYTES);

// allocated is true only when all four regions exist; key and mode are set apart from the buffers
// by operation_initialization.
struct State {
    bool allocated = false;
    // Two plaintext buffers let encryptStream hold the current chunk while reading the next;
    // decryptBody uses only plain[0].
    unsigned char *plain[2] = {nullptr, nullptr};
    unsigned char *cipher = nullptr;
    Secrets *secrets = nullptr;
    char *key = nullptr; // UTF-8 key bytes, locked memory
    size_t keyLength = 0;
    int mode = -1;       // 1 encrypt, 0 decrypt, -1 not set
};

State g;
// These two values are both the costs written into new headers and the ceiling a read header may
// ask for; they survive deallocate_buffers.
uint64_t gOpsLimit = kFileCipherDefaultOpsLimit;
uint64_t gMemLimit = kFileCipherDefaultMemLimit;

// Lowest byte first, higher bits beyond the width dropped: v = 256, bytes = 4 gives 00 01 00 00.
void storeLE(unsigned char *p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t loadLE(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    // Walks from the highest byte down, shifting, so 00 01 00 00 reads back as 256.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The range of costs the format allows and filecipher_set_kdf_limits takes.
bool limitsAccepted(uint64_t ops, uint64_t mem)
{
    // Bounds are inclusive on both sides; filecipher_set_kdf_limits and readHeader share this
    // test.
    return ops >= crypto_pwhash_argon2id_OPSLIMIT_MIN && ops <= kFileCipherMaxOpsLimit
        && mem >= crypto_pwhash_argon2id_MEMLIMIT_MIN && mem <= kFileCipherMaxMemLimit;
}

// The costs a file may ask of the reader: at most what this version writes.
// The header checksum needs no key, so anyone could otherwise make the
// recipient spend seconds and a gigabyte before the key check speaks.
bool costAcceptedForReading(uint64_t ops, uint64_t mem)
{
    // With the defaults, a file asking 4 passes or 512 MiB is refused although the format allows
    // it.
    return limitsAccepted(ops, mem) && ops <= gOpsLimit && mem <= gMemLimit;
}

// Wipes the plaintext buffers and every derived key when a run ends.
struct RunWiper {
    // The destructor runs on every return after readyFor passed, so a failure mid-stream still
    // wipes. It zeroes without freeing, and the key in g.key stays for further runs.
    ~RunWiper()
    {
        if (g.plain[0])
            sodium_memzero(g.plain[0], kChunk);
        if (g.plain[1])
            sodium_memzero(g.plain[1], kChunk);
        if (g.cipher)
            sodium_memzero(g.cipher, kCipherChunk);
        if (g.secrets)
            sodium_memzero(g.secrets, sizeof(Secrets));
    }
};

// Argon2id over the key, then the two subkeys; the master key is wiped at once.
int16_t deriveKeys(const unsigned char *salt, uint64_t ops, uint64_t mem)
{
    Secrets *s = g.secrets;
    int rc = crypto_pwhash(s->master, sizeof s->master, g.key, g.keyLength, salt, ops,
                           static_cast<size_t>(mem), crypto_pwhash_ALG_ARGON2ID13);
    // On failure only master can hold anything, so only it is wiped.
    if (rc != 0) {
        sodium_memzero(s->master, sizeof s->master);
        return FILECIPHER_KDF_FAILED;
    }
    crypto_kdf_derive_from_key(s->streamKey, sizeof s->streamKey, kStreamSubkeyId, kKdfContext,
                               s->master);
    crypto_kdf_derive_from_key(s->checkKey, sizeof s->checkKey, kCheckSubkeyId, kKdfContext,
                               s->master);
    // Once both subkeys exist the master is no longer needed; the subkeys last until the RunWiper.
    sodium_memzero(s->master, sizeof s->master);
    return FILECIPHER_OK;
}

void keyCheck(const unsigned char *header, unsigned char *out)
{
    // Covers bytes 0..63, so a wrong key, a changed salt, cost or stream header each give a
    // different value.
    crypto_generichash(out, kHashBytes, header, kOffKeyCheck, g.secrets->checkKey,
                       sizeof g.secrets->checkKey);
}

void checksum(const unsigned char *header, unsigned char *out)
{
    // Unkeyed and covering the key check too, so damage anywhere in bytes 0..95 is found without
    // the key.
    crypto_generichash(out, kHashBytes, header, kOffChecksum, nullptr, 0);
}

int16_t readyFor(int mode)
{
    // Missing buffers are reported before a missing key. A key set for the other direction, or an
    // empty key, gives NOT_INITIALIZED.
    if (!g.allocated)
        return FILECIPHER_NO_BUFFERS;
    if (g.mode != mode || !g.key || g.keyLength == 0)
        return FILECIPHER_NOT_INITIALIZED;
    return FILECIPHER_OK;
}

// Enciphers the source from its position into the target at its position.
// The caller has checked readyFor(1) and cleans up a failed target.
int16_t encryptStream(int src, int dst)
{
    // Zero-initialised so that no byte is left unset.
    unsigned char header[kHeader] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    header[kOffMajor] = kMajorVersion;
    header[kOffMinor] = kMinorVersion;
    header[kOffKdf] = kKdfArgon2id13;
    header[kOffReserved] = 0;
    storeLE(header + kOffOps, gOpsLimit, 4);
    storeLE(header + kOffMem, gMemLimit, 8);
    // A fresh salt per file gives fresh keys even under the same key.
    randombytes_buf(header + kOffSalt, kSaltBytes);

    if (int16_t rc = deriveKeys(header + kOffSalt, gOpsLimit, gMemLimit))
        return rc;
    crypto_secretstream_xchacha20poly1305_init_push(&g.secrets->state, header + kOffStream,
                                                    g.secrets->streamKey);
    // The key check must come before the checksum, since the checksum covers bytes 64..95.
    keyCheck(header, header + kOffKeyCheck);
    checksum(header, header + kOffChecksum);
    if (!posixio::writeFull(dst, header, kHeader))
        return FILECIPHER_TARGET_UNWRITABLE;

    // Reads one chunk ahead, so that the last chunk is known and tagged FINAL
    // even when the source length is a multiple of the chunk size.
    int cur = 0;
    ssize_t n = posixio::readFull(src, g.plain[cur], kChunk);
    if (n < 0)
        return FILECIPHER_READ_ERROR;
    bool first = true;
    for (;;) {
        ssize_t next = 0;
        // Only a full chunk can have a successor. A 65536-byte source reads n = 65536, next = 0,
        // so that chunk is FINAL; an empty source leaves n = 0, next = 0 and pushes one empty
        // FINAL chunk.
        if (static_cast<size_t>(n) == kChunk) {
            next = posixio::readFull(src, g.plain[1 - cur], kChunk);
            if (next < 0)
                return FILECIPHER_READ_ERROR;
        }
        const bool last = next == 0;
        unsigned long long clen = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &g.secrets->state, g.cipher, &clen, g.plain[cur], static_cast<size_t>(n),
            first ? header : nullptr, first ? kHeader : 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                 : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        if (!posixio::writeFull(dst, g.cipher, static_cast<size_t>(clen)))
            return FILECIPHER_TARGET_UNWRITABLE;
        if (last)
            break;
        first = false;
        // The chunk read ahead becomes current by swapping indices, with no copy.
        cur = 1 - cur;
        n = next;
    }
    return FILECIPHER_OK;
}

// Reads and judges the header of a ciphertext, before any key derivation.
int16_t readHeader(int src, unsigned char (&header)[kHeader], uint64_t &ops, uint64_t &mem)
{
    ssize_t got = posixio::readFull(src, header, kHeader);
    if (got < 0)
        return FILECIPHER_READ_ERROR;
    // A file shorter than the magic is judged foreign: 5 bytes give NOT_OURS, while 8 to 127
    // matching bytes give DAMAGED.
    if (static_cast<size_t>(got) < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return FILECIPHER_NOT_OURS;
    if (static_cast<size_t>(got) < kHeader)
        return FILECIPHER_DAMAGED; // one of ours, cut short within its header
    // The major version decides the header layout, so it is judged before the checksum.
    if (header[kOffMajor] != kMajorVersion)
        return FILECIPHER_UNSUPPORTED;
    unsigned char sum[kHashBytes];
    checksum(header, sum);
    if (std::memcmp(sum, header + kOffChecksum, kHashBytes) != 0)
        return FILECIPHER_DAMAGED;
    ops = loadLE(header + kOffOps, 4);
    mem = loadLE(header + kOffMem, 8);
    // Costs are judged only after the checksum, so a corrupted cost field shows as damage rather
    // than as unsupported.
    if (header[kOffKdf] != kKdfArgon2id13 || header[kOffReserved] != 0
        || !costAcceptedForReading(ops, mem))
        return FILECIPHER_UNSUPPORTED;
    return FILECIPHER_OK;
}

// Deciphers what follows a judged header into the target at its position.
int16_t decryptBody(int src, int dst, const unsigned char (&header)[kHeader], uint64_t ops,
                    uint64_t mem)
{
    if (int16_t rc = deriveKeys(header + kOffSalt, ops, mem))
        return rc;
    unsigned char check[kHashBytes];
    keyCheck(header, check);
    // sodium_memcmp takes the same time whatever the bytes compared.
    if (sodium_memcmp(check, header + kOffKeyCheck, kHashBytes) != 0)
        return FILECIPHER_WRONG_KEY;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&g.secrets->state, header + kOffStream,
                                                        g.secrets->streamKey)
        != 0)
        return FILECIPHER_DAMAGED;

    bool first = true;
    for (;;) {
        ssize_t c = posixio::readFull(src, g.cipher, kCipherChunk);
        if (c < 0)
            return FILECIPHER_READ_ERROR;
        // Fewer bytes than a tag cannot be a chunk.
        if (static_cast<size_t>(c) < kTagBytes)
            return FILECIPHER_DAMAGED; // ended before the FINAL chunk
        unsigned long long plen = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &g.secrets->state, g.plain[0], &plen, &tag, g.cipher, static_cast<size_t>(c),
                first ? header : nullptr, first ? kHeader : 0)
            != 0)
            return FILECIPHER_DAMAGED;
        // encryptStream writes only MESSAGE and FINAL, so any other authenticated tag is refused.
        if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
            && tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL)
            return FILECIPHER_DAMAGED;
        // Plaintext is written before later chunks are authenticated; a later failure is left to
        // the callers' target handling.
        if (!posixio::writeFull(dst, g.plain[0], static_cast<size_t>(plen)))
            return FILECIPHER_TARGET_UNWRITABLE;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            unsigned char extra;
            // A one-byte probe: any byte after FINAL counts as damage.
            ssize_t more = posixio::readFull(src, &extra, 1);
            if (more < 0)
                return FILECIPHER_READ_ERROR;
            if (more > 0)
                return FILECIPHER_DAMAGED; // bytes after the FINAL chunk
            break;
        }
        // A short chunk without FINAL means the file was cut short.
        if (static_cast<size_t>(c) < kCipherChunk)
            return FILECIPHER_DAMAGED; // file ended without a FINAL chunk
        first = false;
    }
    return FILECIPHER_OK;
}

} // namespace

extern "C" {

int32_t allocate_buffers(void)
{
    // A second call while allocated changes nothing.
    if (g.allocated)
        return 1;
    if (sodium_init() < 0)
        return 0;
    g.plain[0] = static_cast<unsigned char *>(sodium_malloc(kChunk));
    g.plain[1] = static_cast<unsigned char *>(sodium_malloc(kChunk));
    g.cipher = static_cast<unsigned char *>(sodium_malloc(kCipherChunk));
    g.secrets = static_cast<Secrets *>(sodium_malloc(sizeof(Secrets)));
    // On a partial failure the regions already obtained are freed by deallocate_buffers.
    g.allocated = g.plain[0] && g.plain[1] && g.cipher && g.secrets;
    if (!g.allocated) {
        deallocate_buffers();
        return 0;
    }
    return 1;
}

void operation_initialization(const char *key, int32_t mode, int64_t /*length*/,
                              int32_t /*flag*/)
{
    // The old key goes first, even when the new one is null or allocation fails, so no stale key
    // survives.
    if (g.key) {
        sodium_free(g.key); // sodium_free wipes before releasing
        g.key = nullptr;
        g.keyLength = 0;
    }
    // Any other mode stores -1, which readyFor refuses in both directions.
    g.mode = (mode == 1 || mode == 0) ? mode : -1;
    if (!key || sodium_init() < 0)
        return;
    size_t n = std::strlen(key);
    // An empty key still gets one byte, but keyLength 0 makes readyFor refuse it.
    g.key = static_cast<char *>(sodium_malloc(n ? n : 1));
    if (!g.key)
        return;
    std::memcpy(g.key, key, n);
    g.keyLength = n;
}

int16_t encrypt_file(const char *source, const char *target)
{
    if (int16_t rc = readyFor(1))
        return rc;
    RunWiper wiper;

    posixio::Fd src;
    if (posixio::openForReading(source, src) != 0)
        return FILECIPHER_SOURCE_UNREADABLE;
    posixio::TargetFile dst(target, 0666);
    if (dst.fd() < 0)
        return FILECIPHER_TARGET_UNWRITABLE;
    if (int16_t rc = encryptStream(src.get(), dst.fd()))
        return rc;
    return dst.commit() ? FILECIPHER_OK : FILECIPHER_TARGET_UNWRITABLE;
}

int16_t decrypt_file(const char *source, const char *target)
{
    if (int16_t rc = readyFor(0))
        return rc;
    RunWiper wiper;

    posixio::Fd src;
    if (posixio::openForReading(source, src) != 0)
        return FILECIPHER_SOURCE_UNREADABLE;
    unsigned char header[kHeader];
    uint64_t ops = 0, mem = 0;
    // The header is judged before the target is opened, so a foreign or damaged source never
    // creates a target.
    if (int16_t rc = readHeader(src.get(), header, ops, mem))
        return rc;
    // The plaintext target gets mode 0600, where encrypt_file gives its ciphertext 0666.
    posixio::TargetFile dst(target, 0600);
    if (dst.fd() < 0)
        return FILECIPHER_TARGET_UNWRITABLE;
    if (int16_t rc = decryptBody(src.get(), dst.fd(), header, ops, mem))
        return rc;
    return dst.commit() ? FILECIPHER_OK : FILECIPHER_TARGET_UNWRITABLE;
}

int16_t filecipher_encrypt_fd(int source, int target)
{
    if (int16_t rc = readyFor(1))
        return rc;
    RunWiper wiper;
    if (source < 0)
        return FILECIPHER_SOURCE_UNREADABLE;
    // keep is reached only after a successful stream; every earlier return leaves the range
    // unkept.
    posixio::WrittenRange written(target);
    if (!written.valid())
        return FILECIPHER_TARGET_UNWRITABLE;
    if (int16_t rc = encryptStream(source, target))
        return rc;
    written.keep();
    return FILECIPHER_OK;
}

int16_t filecipher_decrypt_fd(int source, int target)
{
    if (int16_t rc = readyFor(0))
        return rc;
    RunWiper wiper;
    if (source < 0)
        return FILECIPHER_SOURCE_UNREADABLE;
    unsigned char header[kHeader];
    uint64_t ops = 0, mem = 0;
    if (int16_t rc = readHeader(source, header, ops, mem))
        return rc;
    posixio::WrittenRange written(target);
    if (!written.valid())
        return FILECIPHER_TARGET_UNWRITABLE;
    if (int16_t rc = decryptBody(source, target, header, ops, mem))
        return rc;
    written.keep();
    return FILECIPHER_OK;
}

void deallocate_buffers(void)
{
    // sodium_free wipes each region before releasing it.
    sodium_free(g.plain[0]);
    sodium_free(g.plain[1]);
    sodium_free(g.cipher);
    sodium_free(g.secrets);
    sodium_free(g.key);
    // Resets mode to -1 and drops the key, but not gOpsLimit or gMemLimit.
    g = State{};
}

int32_t filecipher_starts_as_ours(const unsigned char *bytes, int64_t length)
{
    // Only the magic is compared; nothing past byte 8 is read.
    return bytes && length >= static_cast<int64_t>(sizeof kMagic)
        && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

int32_t filecipher_set_kdf_limits(uint64_t opslimit, uint64_t memlimit)
{
    // Only both zero together restores the defaults; one zero alone falls to limitsAccepted and is
    // refused.
    if (opslimit == 0 && memlimit == 0) {
        gOpsLimit = kFileCipherDefaultOpsLimit;
        gMemLimit = kFileCipherDefaultMemLimit;
        return 0;
    }
    if (!limitsAccepted(opslimit, memlimit))
        return FILECIPHER_UNSUPPORTED;
    gOpsLimit = opslimit;
    gMemLimit = memlimit;
    return 0;
}

}
