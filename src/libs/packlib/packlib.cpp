#include "libs/packlib/packlib.h"

#include "libs/posixio/posixio.h"

#include <sodium.h>
#include <zstd.h>

#include <new>

namespace {

constexpr int kLevel = 3;
// Largest window a frame may ask for when decompressing: enough for any
// output up to the bound, and it keeps a crafted frame from claiming
// hundreds of megabytes of memory.
constexpr int kMaxWindowLog = 23;

struct State {
    ZSTD_CCtx *cctx = nullptr;
    ZSTD_DCtx *dctx = nullptr;
    unsigned char *in = nullptr;
    unsigned char *out = nullptr;
    size_t inSize = 0;
    size_t outSize = 0;
};

State g;

// Targets are made private to the user, since both directions write
// (compressed) plaintext.
constexpr mode_t kTargetMode = 0600;

// The buffers carry plaintext; they are wiped when a run ends.
struct RunWiper {
    ~RunWiper()
    {
        if (g.in)
            sodium_memzero(g.in, g.inSize);
        if (g.out)
            sodium_memzero(g.out, g.outSize);
    }
};

// Compresses the source from its position into the target at its position.
int32_t compressStream(int src, int dst)
{
    ZSTD_CCtx_reset(g.cctx, ZSTD_reset_session_and_parameters);
    if (ZSTD_isError(ZSTD_CCtx_setParameter(g.cctx, ZSTD_c_compressionLevel, kLevel))
        || ZSTD_isError(ZSTD_CCtx_setParameter(g.cctx, ZSTD_c_checksumFlag, 1)))
        return PACKLIB_COMPRESS_FAILED;

    for (;;) {
        ssize_t n = posixio::readFull(src, g.in, g.inSize);
        if (n < 0)
            return PACKLIB_READ_ERROR;
        const bool last = static_cast<size_t>(n) < g.inSize;
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{g.in, static_cast<size_t>(n), 0};
        bool finished = false;
        while (!finished) {
            ZSTD_outBuffer output{g.out, g.outSize, 0};
            size_t remaining = ZSTD_compressStream2(g.cctx, &output, &input, mode);
            if (ZSTD_isError(remaining))
                return PACKLIB_COMPRESS_FAILED;
            if (!posixio::writeFull(dst, g.out, output.pos))
                return PACKLIB_TARGET_UNWRITABLE;
            finished = last ? remaining == 0 : input.pos == input.size;
        }
        if (last)
            break;
    }
    return PACKLIB_OK;
}

// Decompresses the source from its position into the target at its position.
int32_t decompressStream(int src, int dst)
{
    ZSTD_DCtx_reset(g.dctx, ZSTD_reset_session_and_parameters);
    if (ZSTD_isError(ZSTD_DCtx_setParameter(g.dctx, ZSTD_d_windowLogMax, kMaxWindowLog)))
        return PACKLIB_BAD_DATA;

    int64_t total = 0;
    bool frameComplete = false; // the last decoder call finished a frame
    bool sawInput = false;
    for (;;) {
        ssize_t n = posixio::readFull(src, g.in, g.inSize);
        if (n < 0)
            return PACKLIB_READ_ERROR;
        if (n == 0)
            break;
        sawInput = true;
        ZSTD_inBuffer input{g.in, static_cast<size_t>(n), 0};
        // A zero result means a frame is complete and flushed; any other
        // result means the frame goes on. The decoder is called again while
        // input is left (more of this frame, or a next frame), or while a
        // frame is unfinished and filled the output buffer (it may hold
        // more output to flush). A frame that is complete when its output
        // ends exactly at the buffer's end needs no further call: one would
        // only report what a next frame would need and hide the completion.
        for (;;) {
            ZSTD_outBuffer output{g.out, g.outSize, 0};
            size_t result = ZSTD_decompressStream(g.dctx, &output, &input);
            if (ZSTD_isError(result))
                return PACKLIB_BAD_DATA;
            total += static_cast<int64_t>(output.pos);
            if (total > kPacklibMaxOutput)
                return PACKLIB_TOO_LARGE;
            if (!posixio::writeFull(dst, g.out, output.pos))
                return PACKLIB_TARGET_UNWRITABLE;
            frameComplete = result == 0;
            if (input.pos < input.size)
                continue;
            if (frameComplete || output.pos < output.size)
                break;
        }
    }
    if (!sawInput)
        return PACKLIB_BAD_DATA;
    // The stream ended within a frame.
    if (!frameComplete)
        return PACKLIB_TRUNCATED;
    return PACKLIB_OK;
}

// One run of `stream` between descriptors the caller holds.
int32_t runOnDescriptors(int32_t (*stream)(int, int), bool ready, int source, int target)
{
    if (!ready)
        return PACKLIB_NO_BUFFERS;
    RunWiper wiper;
    if (source < 0)
        return PACKLIB_SOURCE_UNREADABLE;
    posixio::WrittenRange written(target);
    if (!written.valid())
        return PACKLIB_TARGET_UNWRITABLE;
    const int32_t rc = stream(source, target);
    if (rc == PACKLIB_OK)
        written.keep();
    return rc;
}

// One run of `stream` between two named files.
int32_t runOnPaths(int32_t (*stream)(int, int), bool ready, const char *source,
                   const char *target)
{
    if (!ready)
        return PACKLIB_NO_BUFFERS;
    RunWiper wiper;
    posixio::Fd src;
    if (posixio::openForReading(source, src) != 0)
        return PACKLIB_SOURCE_UNREADABLE;
    posixio::TargetFile dst(target, kTargetMode);
    if (dst.fd() < 0)
        return PACKLIB_TARGET_UNWRITABLE;
    if (const int32_t rc = stream(src.get(), dst.fd()))
        return rc;
    return dst.commit() ? PACKLIB_OK : PACKLIB_TARGET_UNWRITABLE;
}

} // namespace

extern "C" {

int32_t alb(void)
{
    if (g.cctx)
        return 1;
    g.cctx = ZSTD_createCCtx();
    g.dctx = ZSTD_createDCtx();
    g.inSize = ZSTD_CStreamInSize() > ZSTD_DStreamInSize() ? ZSTD_CStreamInSize()
                                                           : ZSTD_DStreamInSize();
    g.outSize = ZSTD_CStreamOutSize() > ZSTD_DStreamOutSize() ? ZSTD_CStreamOutSize()
                                                              : ZSTD_DStreamOutSize();
    g.in = new (std::nothrow) unsigned char[g.inSize];
    g.out = new (std::nothrow) unsigned char[g.outSize];
    if (!g.cctx || !g.dctx || !g.in || !g.out) {
        dalb();
        return 0;
    }
    return 1;
}

int32_t cf(const char *source, const char *target, int32_t /*flag*/)
{
    return runOnPaths(compressStream, g.cctx != nullptr, source, target);
}

int32_t dcf(const char *source, const char *target, int32_t /*flag*/)
{
    return runOnPaths(decompressStream, g.dctx != nullptr, source, target);
}

int32_t packlib_cf_fd(int source, int target)
{
    return runOnDescriptors(compressStream, g.cctx != nullptr, source, target);
}

int32_t packlib_dcf_fd(int source, int target)
{
    return runOnDescriptors(decompressStream, g.dctx != nullptr, source, target);
}

void dalb(void)
{
    if (g.in)
        sodium_memzero(g.in, g.inSize);
    if (g.out)
        sodium_memzero(g.out, g.outSize);
    delete[] g.in;
    delete[] g.out;
    ZSTD_freeCCtx(g.cctx);
    ZSTD_freeDCtx(g.dctx);
    g = State{};
}

}
