/*
 * Gives C callers MD5 by building a QCryptographicHash inside the caller's fixed-size context
 * record. MD5Init2 constructs it in place, MD5Update2 feeds it bytes, and MD5Final2 writes the
 * 16-byte digest, destroys the hash and zeroes the record. A marker word at the record's start
 * tells a live record from any other. Update ignores a record without the marker, and Final writes
 * a zero digest for one.
 */
#include "libs/digestlib/digestlib.h"

#include <QCryptographicHash>

#include <cstring>
#include <new>

namespace {

// What MD5Init2 builds inside the context record. The marker tells a record
// that holds a live hash from one that does not.
struct Md5State {
    static constexpr uint64_t kLive = 0x32444d5054534c53ull; // "SLSTPMD2"
    uint64_t marker = kLive;
    QCryptographicHash hash{QCryptographicHash::Md5};
};
// These asserts make the placement new below fit the record's size and alignment.
static_assert(sizeof(Md5State) <= sizeof(MD5Context2::record));
static_assert(alignof(Md5State) <= alignof(MD5Context2));

Md5State *liveState(MD5Context2 *context)
{
    if (!context)
        return nullptr;
    uint64_t marker;
    // memcpy reads the marker without assuming that an object already lives in the record.
    std::memcpy(&marker, context->record, sizeof marker);
    if (marker != Md5State::kLive)
        return nullptr;
    return std::launder(reinterpret_cast<Md5State *>(context->record));
}

} // namespace

extern "C" {

void MD5Init2(MD5Context2 *context)
{
    if (!context)
        return;
    std::memset(context->record, 0, sizeof context->record);
    new (context->record) Md5State;
}

void MD5Update2(MD5Context2 *context, const unsigned char *bytes, size_t count)
{
    Md5State *state = liveState(context);
    // A null pointer with a zero count is taken as empty input.
    if (!state || (!bytes && count > 0))
        return;
    state->hash.addData(QByteArrayView(reinterpret_cast<const char *>(bytes),
                                       static_cast<qsizetype>(count)));
}

void MD5Final2(unsigned char digest[16], MD5Context2 *context)
{
    Md5State *state = liveState(context);
    if (!state) {
        if (digest)
            std::memset(digest, 0, 16);
        return;
    }
    const QByteArray result = state->hash.result();
    if (digest)
        std::memcpy(digest, result.constData(), 16);
    // Zeroing after destruction clears the marker, so a second Final gives zeros until MD5Init2
    // runs again.
    state->~Md5State();
    std::memset(context->record, 0, sizeof context->record);
}

}
