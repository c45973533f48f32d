#pragma once
// filecipher: authenticated file encryption with a plain C-style contract.
//
// One run: allocate_buffers, operation_initialization, encrypt_file or
// decrypt_file, deallocate_buffers (the last whatever the result). Paths and
// the key are UTF-8 strings.
//
// Ciphertext layout (all numbers little-endian), 128-byte header, then chunks:
//   0   8  magic "SLPCIPH\x1a"
//   8   1  major version (1); a reader refuses another major version
//   9   1  minor version (0); changes that old readers can ignore
//   10  1  key derivation id: 1 = Argon2id v1.3
//   11  1  reserved, 0
//   12  4  Argon2id passes (opslimit)
//   16  8  Argon2id memory in bytes (memlimit)
//   24  16 random salt
//   40  24 XChaCha20-Poly1305 secretstream header
//   64  32 key check: BLAKE2b-256 of bytes 0..63 keyed with a subkey of the
//          derived master key (tells a wrong key from damage, commits the key)
//   96  32 checksum: plain BLAKE2b-256 of bytes 0..95 (finds damage before the
//          slow key derivation)
//   128 .. secretstream chunks: 64 KiB of plaintext each plus 17 bytes; the
//          last chunk carries the FINAL tag, the first one the whole header as
//          additional data. An empty source gives one empty FINAL chunk.
// The stream key and the key-check key are two subkeys (crypto_kdf) of the
// 32-byte Argon2id output.

#include <cstdint>

// Result codes of encrypt_file and decrypt_file.
enum FileCipherResult : int16_t {
    FILECIPHER_OK = 0,
    FILECIPHER_NO_BUFFERS = -1,       // allocate_buffers not called or failed
    FILECIPHER_NOT_INITIALIZED = -2,  // no key, or the run was set up for the other direction
    FILECIPHER_SOURCE_UNREADABLE = -3,
    FILECIPHER_READ_ERROR = -4,
    FILECIPHER_NOT_OURS = -5,         // bad magic, or too short to hold the magic
    FILECIPHER_TARGET_UNWRITABLE = -6,// target cannot be created or written
    FILECIPHER_UNSUPPORTED = -7,      // unknown version or algorithm, or a derivation cost above this version's
    FILECIPHER_WRONG_KEY = -8,
    FILECIPHER_DAMAGED = -9,          // header checksum, chunk authentication, truncation, trailing bytes
    FILECIPHER_KDF_FAILED = -10       // key derivation failed (out of memory)
};

extern "C" {

// Prepares the chunk buffers and the locked memory for key material.
// Result: non-zero ready, 0 failure.
[[nodiscard]]
int32_t allocate_buffers(void);

// Sets the key (UTF-8, copied into locked memory) and the direction of the
// next run: mode 1 encrypt, 0 decrypt. length (size of the source) and flag
// (always 0) are accepted for the contract and not needed.
void operation_initialization(const char *key, int32_t mode, int64_t length, int32_t flag);

// Enciphers source into target. 0 success, negative failure (FileCipherResult).
// A failed run never leaves partial output: the target is either not touched
// (the run stopped before opening it) or removed.
[[nodiscard]]
int16_t encrypt_file(const char *source, const char *target);

// Deciphers source into target. 0 success, negative failure (FileCipherResult).
// The header is judged before the target is opened and before the slow key
// derivation; a failed run never leaves partial output (target untouched or
// removed).
[[nodiscard]]
int16_t decrypt_file(const char *source, const char *target);

// The same two runs on descriptors the caller holds open: the source is read
// from its current position, the target written at its current position
// (a regular file; it is not closed and not synced). A failed run overwrites
// what it wrote with zeros and cuts the target back to where it began.
int16_t filecipher_encrypt_fd(int source, int target);
int16_t filecipher_decrypt_fd(int source, int target);

// Wipes and frees the buffers and the key.
void deallocate_buffers(void);

// Whether `length` bytes begin as a ciphertext of this library does: with
// the magic that decrypt_file looks for before anything else. Needs no key
// and says nothing of damage further on. Result: non-zero yes, 0 no (also
// for fewer bytes than the magic).
[[nodiscard]]
int32_t filecipher_starts_as_ours(const unsigned char *bytes, int64_t length);

// Key-derivation cost for the following encryptions, and the most that the
// following decryptions accept: decrypt_file refuses a file that asks for
// more passes or more memory as FILECIPHER_UNSUPPORTED, before it allocates
// anything; lower costs are accepted. For tests and benchmarks only, the
// program keeps the defaults (3 passes, 256 MiB). opslimit 0 and memlimit 0
// restore the defaults. Values outside what the format allows (1..10 passes,
// 8 KiB..1 GiB) are refused.
// Result: 0 set, FILECIPHER_UNSUPPORTED refused.
[[nodiscard]]
int32_t filecipher_set_kdf_limits(uint64_t opslimit, uint64_t memlimit);

}

// Header geometry, for tests that craft headers.
inline constexpr int kFileCipherHeaderSize = 128;
inline constexpr int kFileCipherChunkSize = 64 * 1024;
inline constexpr uint64_t kFileCipherDefaultOpsLimit = 3;
inline constexpr uint64_t kFileCipherDefaultMemLimit = 256ull * 1024 * 1024;
inline constexpr uint64_t kFileCipherMaxOpsLimit = 10;
inline constexpr uint64_t kFileCipherMaxMemLimit = 1024ull * 1024 * 1024;
