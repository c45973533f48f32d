// A received text, every byte chosen by its sender, through the engine's
// reading path: as a received file and as text held in memory. A text that
// holds an armored block gives the same run both ways, and the same run as
// the message file the block carries; a block that is refused, or a text in
// memory without one, ends as a damaged file with one message before any
// work is started. Whatever the text, the checks of a whole decryption hold
// (nothing written outside the chosen folder, nothing left on the work root).

#include "support/FuzzSupport.h"

#include "engine/ArmoredMessage.h"

#include <cstddef>
#include <cstdint>

using EncDecMsg2::Outcome;

namespace {

bool SameRun(const fuzzsupport::Decryption &a, const fuzzsupport::Decryption &b)
{
    return a.outcome == b.outcome && a.text == b.text && a.saved == b.saved
           && a.details.verified == b.details.verified && a.details.fileName == b.details.fileName;
}

void CheckRefused(const fuzzsupport::Decryption &run)
{
    FUZZ_CHECK(run.outcome == Outcome::BadMessage);
    FUZZ_CHECK(run.boxes == 1);
    FUZZ_CHECK(!run.workStarted);
    FUZZ_CHECK(run.text.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Armor::Decoded decoded = Armor::Decode(text);
    // A text is taken for armored exactly when the reader finds a BEGIN line.
    const bool holdsBlock = Armor::HoldsBlock(text);
    FUZZ_CHECK(holdsBlock == (decoded.error != Armor::ArmorError::NoBlock));

    const fuzzsupport::Decryption fromFile = fuzzsupport::Decrypt(text);
    FUZZ_CHECK(fromFile.boxes > 0);
    FUZZ_CHECK(fromFile.outcome != Outcome::Refused);
    const fuzzsupport::Decryption fromMemory = fuzzsupport::Decrypt(text, true);
    if (!holdsBlock) {
        CheckRefused(fromMemory);
        return 0;
    }
    FUZZ_CHECK(SameRun(fromFile, fromMemory));
    if (!decoded.ok()) {
        CheckRefused(fromFile);
        return 0;
    }
    // The block's bytes as the received file give the same run, unless they
    // hold a block themselves: a file is unwrapped once, and such bytes
    // received as a file would be unwrapped again.
    if (!Armor::HoldsBlock(decoded.bytes))
        FUZZ_CHECK(SameRun(fromFile, fuzzsupport::Decrypt(decoded.bytes)));
    return 0;
}
