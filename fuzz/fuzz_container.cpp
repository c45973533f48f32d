// The decrypted container (text length, text, name length, name, the
// appended file or filler, digest), every byte chosen by the sender, sealed
// under the right key and run through the engine's decryption. A container
// that reads consistently shows its text and saves its file, byte for byte,
// under a harmless name in the chosen folder; any other is refused as
// inconsistent. Nothing is ever written elsewhere or left on the work root.

#include "support/FuzzSupport.h"

#include "MessageTestSupport.h"
#include "engine/MessageFile.h"

#include <cstddef>
#include <cstdint>

using namespace EncDecMsg2;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzzsupport::Environment &env = fuzzsupport::Setup();
    const QByteArray container(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    fuzzsupport::Empty(env.scratch);
    const QByteArray sealed = messagetest::seal(container, fuzzsupport::kKey, env.scratch);
    FUZZ_CHECK(!sealed.isEmpty());
    const fuzzsupport::Decryption run = fuzzsupport::Decrypt(sealed);

    // What the container holds, read on its own. Every question is answered
    // with its default, which shows a message whose digest does not match.
    QByteArray body;
    bool matches = false;
    ContainerParts parts;
    const bool consistent = CheckDigest(container, body, matches) && ParseContainerBody(body, parts);
    if (!consistent) {
        FUZZ_CHECK(run.outcome == Outcome::BadMessage);
        FUZZ_CHECK(run.text.isEmpty() && run.details.savedPath.isEmpty());
        return 0;
    }
    FUZZ_CHECK(run.outcome == Outcome::Done);
    FUZZ_CHECK(run.details.verified == matches);
    FUZZ_CHECK(run.text == TextFromContainer(parts.text));
    if (parts.name.isEmpty()) {
        FUZZ_CHECK(run.details.savedPath.isEmpty() && run.details.fileName.isEmpty());
    } else {
        FUZZ_CHECK(!run.details.savedPath.isEmpty());
        FUZZ_CHECK(run.details.fileName == SafeReceivedFileName(parts.name));
        FUZZ_CHECK(run.saved == parts.data);
    }
    return 0;
}
