// A received message file, every byte chosen by its sender, through the
// whole decryption of the engine: decoy header, cipher header, key
// derivation, chunks, decompression, container and saving. Whatever the
// bytes, the run ends with a message, writes nothing outside the chosen
// folder and leaves nothing on the work root.

#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using EncDecMsg2::Outcome;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const fuzzsupport::Decryption run = fuzzsupport::Decrypt(bytes);
    // Every run ends with at least one message, and only a finished run
    // shows text or saves a file.
    FUZZ_CHECK(run.boxes > 0);
    if (run.outcome != Outcome::Done) {
        FUZZ_CHECK(run.details.savedPath.isEmpty());
    }
    FUZZ_CHECK(run.outcome != Outcome::Refused);
    return 0;
}
