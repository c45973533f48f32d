// The decompression of a received message's compressed stage, on any bytes,
// against a plain one-call decode of the same bytes with the same limits:
// a stream of complete frames must decode to exactly the same output, one
// that ends inside a frame must be reported truncated, one that the decoder
// rejects must be refused, and one whose output passes the limit must stop.

#include "support/FuzzSupport.h"

#include "libs/packlib/packlib.h"

#include <QDir>
#include <QFile>

#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The window limit the program's decoder uses.
constexpr int kWindowLogMax = 23;

struct Reference {
    int32_t result = PACKLIB_OK;
    QByteArray output;
};

// All of the input handed to the decoder at once, the output taken in as
// large a piece as the limit allows.
Reference Decode(const uint8_t *data, size_t size)
{
    Reference ref;
    if (size == 0) {
        ref.result = PACKLIB_BAD_DATA;
        return ref;
    }
    static ZSTD_DCtx *dctx = ZSTD_createDCtx();
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
    ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, kWindowLogMax);
    static std::vector<char> out(static_cast<size_t>(kPacklibMaxOutput) + 1);
    ZSTD_inBuffer input{data, size, 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    size_t last = 1;
    while (input.pos < input.size || (last != 0 && output.pos < output.size)) {
        const size_t before = output.pos + input.pos;
        last = ZSTD_decompressStream(dctx, &output, &input);
        if (ZSTD_isError(last)) {
            ref.result = PACKLIB_BAD_DATA;
            return ref;
        }
        if (output.pos > static_cast<size_t>(kPacklibMaxOutput)) {
            ref.result = PACKLIB_TOO_LARGE;
            return ref;
        }
        if (output.pos + input.pos == before)
            break; // no progress: the input is used up within a frame
    }
    ref.result = last == 0 ? PACKLIB_OK : PACKLIB_TRUNCATED;
    ref.output = QByteArray(out.data(), static_cast<qsizetype>(output.pos));
    return ref;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    FUZZ_CHECK(alb() != 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir scratch(fuzzsupport::Setup().scratch);
    static const QString source = scratch.filePath(QStringLiteral("stage.packlib"));
    static const QString target = scratch.filePath(QStringLiteral("stage.dcr"));
    static const QByteArray source8 = QFile::encodeName(source);
    static const QByteArray target8 = QFile::encodeName(target);
    fuzzsupport::WriteOrDie(source,
                            QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    QFile::remove(target);

    const int32_t result = dcf(source8.constData(), target8.constData(), 0);
    const Reference ref = Decode(data, size);
    // Where a stream passes the limit and is also broken further on, which
    // is noticed first depends on how much output each decoder call is
    // given room for: the decoder works a block ahead of what it hands out.
    // Both are refusals; otherwise the two must agree exactly.
    const bool eitherTooLarge = result == PACKLIB_TOO_LARGE || ref.result == PACKLIB_TOO_LARGE;
    const bool bothRefuse = result != PACKLIB_OK && ref.result != PACKLIB_OK;
    FUZZ_CHECK_MSG(result == ref.result || (eitherTooLarge && bothRefuse),
                   QStringLiteral("dcf %1, reference %2").arg(result).arg(ref.result));
    if (result == PACKLIB_OK) {
        QFile out(target);
        FUZZ_CHECK(out.open(QIODevice::ReadOnly));
        FUZZ_CHECK(out.readAll() == ref.output);
    } else {
        // A refused stream leaves no output behind.
        FUZZ_CHECK(!QFile::exists(target));
    }
    return 0;
}
