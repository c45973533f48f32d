#pragma once
// packlib: file compression with a plain C-style contract (zstd frames,
// level 3, with a content checksum).
//
// One run: alb, cf or dcf, dalb. Paths are UTF-8 strings. Decompression stops
// with a failure once its output would pass kPacklibMaxOutput bytes, so a
// crafted stream cannot fill the disk; no partial target is ever left behind.

#include <cstdint>

// Result codes of cf and dcf.
enum PacklibResult : int32_t {
    PACKLIB_OK = 0,
    PACKLIB_NO_BUFFERS = -1,       // alb not called or failed
    PACKLIB_SOURCE_UNREADABLE = -3,
    PACKLIB_READ_ERROR = -4,
    PACKLIB_BAD_DATA = -5,         // not a valid compressed stream
    PACKLIB_TARGET_UNWRITABLE = -6,
    PACKLIB_TOO_LARGE = -7,        // decompressed output past kPacklibMaxOutput
    PACKLIB_TRUNCATED = -9,        // input ended within a frame
    PACKLIB_COMPRESS_FAILED = -10
};

// Largest output dcf writes: a little above the largest message container.
inline constexpr int64_t kPacklibMaxOutput = 4 * 1024 * 1024;

extern "C" {

// Creates the compression contexts and buffers. Non-zero ready, 0 failure.
[[nodiscard]]
int32_t alb(void);

// Compresses source into target. flag is always 0. 0 success, negative failure.
[[nodiscard]]
int32_t cf(const char *source, const char *target, int32_t flag);

// Decompresses source into target. flag is always 0. 0 success, negative failure.
[[nodiscard]]
int32_t dcf(const char *source, const char *target, int32_t flag);

// Wipes the buffers and frees them with the contexts.
void dalb(void);

}
