// The armor reader on any text. Every refusal is one of the reader's own
// causes and leaves no bytes; whatever it accepts encodes back to the block
// it was read from once line ends, white space and quoting are normalised;
// and any bytes, encoded, decode back to themselves.

#include "support/FuzzSupport.h"

#include "engine/ArmoredMessage.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

// The first block of the text as encoding writes it: each line without its
// line end, the spaces, tabs and ">" before it and the white space after it,
// from the first line that reads BEGIN to the next that reads END, each
// ended by LF. Empty when there is no whole block.
QByteArray NormalisedFirstBlock(const QByteArray &text)
{
    QByteArray block;
    bool inside = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype from = 0;
        while (from < line.size() && (line[from] == ' ' || line[from] == '\t' || line[from] == '>'))
            ++from;
        qsizetype to = line.size();
        while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t'))
            --to;
        const QByteArray content = line.mid(from, to - from);
        if (!inside && content == Armor::BeginLine)
            inside = true;
        if (inside) {
            block += content + '\n';
            if (content == Armor::EndLine)
                return block;
        }
    }
    return QByteArray();
}

bool IsOwnRefusal(Armor::ArmorError error)
{
    switch (error) {
    case Armor::ArmorError::NoBlock:
    case Armor::ArmorError::NoEndLine:
    case Armor::ArmorError::ForeignLine:
    case Armor::ArmorError::BadBase64:
    case Armor::ArmorError::TooLarge:
        return true;
    case Armor::ArmorError::None:
        break;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qint64 lines = text.count('\n') + 1;
    // A small bound too, so that the search reaches the size refusal.
    for (const qint64 bound : {qint64(200), EncDecMsg2::MaxMessageFileSize}) {
        const Armor::Decoded decoded = Armor::Decode(text, bound);
        FUZZ_CHECK(decoded.line >= 0 && decoded.line <= lines);
        if (!decoded.ok()) {
            FUZZ_CHECK(IsOwnRefusal(decoded.error));
            FUZZ_CHECK(decoded.bytes.isEmpty());
            continue;
        }
        FUZZ_CHECK(decoded.line == 0);
        FUZZ_CHECK(decoded.bytes.size() <= bound);
        FUZZ_CHECK_MSG(Armor::Encode(decoded.bytes) == NormalisedFirstBlock(text),
                       QString::fromLatin1(text.left(200).toPercentEncoding()));
    }

    const Armor::Decoded back = Armor::Decode(Armor::Encode(text), qint64(size));
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(back.bytes == text);
    return 0;
}
