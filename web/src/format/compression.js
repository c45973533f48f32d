// The compressed stage: zstd frames, read with the program's bounds (a
// window of at most 2^23 bytes, at most 4 MiB of output) and written at
// level 3.
import { zstdUsed } from "./libs.js";
import { MAX_CONTAINER_OUTPUT, MAX_WINDOW_LOG } from "./limits.js";
import { MessageError, Outcome, damaged } from "./outcome.js";

const FRAME_MAGIC = 0xfd2fb528;
const COMPRESSION_LEVEL = 3;

// The window a zstd frame header asks for, or -1 for a skippable frame.
// Only the header's descriptor bytes are read; the library checks the rest.
function frameWindowSize(stage, at) {
    if (stage.length - at < 5)
        return Infinity;
    const magic = new DataView(stage.buffer, stage.byteOffset + at, 4).getUint32(0, true);
    if ((magic & 0xfffffff0) === 0x184d2a50)
        return -1;
    if (magic !== FRAME_MAGIC)
        return Infinity;
    const descriptor = stage[at + 4];
    const singleSegment = (descriptor >> 5) & 1;
    if (!singleSegment) {
        if (stage.length - at < 6)
            return Infinity;
        const w = stage[at + 5];
        const windowLog = 10 + (w >> 3);
        const base = 2 ** windowLog;
        return base + (base / 8) * (w & 7);
    }
    // A single-segment frame's window is its content size.
    const sizeBytes = [1, 2, 4, 8][descriptor >> 6];
    const dictionaryBytes = [0, 1, 2, 4][descriptor & 3];
    const from = at + 5 + dictionaryBytes;
    if (stage.length < from + sizeBytes)
        return Infinity;
    let size = 0;
    for (let i = sizeBytes - 1; i >= 0; i--)
        size = size * 256 + stage[from + i];
    return sizeBytes === 2 ? size + 256 : size;
}

// Runs `work(lib, input, output, capacity)` with `bytes` copied into the
// library's memory and `capacity` bytes for its output; returns the output
// bytes `work` reports. That memory held plaintext: it is overwritten before
// it is freed, whatever happened; what zstd keeps of it in its own work
// space goes with the instance when the run is released.
function inLibraryMemory(zstd, bytes, capacity, work) {
    zstdUsed(zstd);
    const lib = zstd._zstdClass;
    const heap = zstd._mainModule;
    const input = heap.dataToHeap(bytes);
    const output = heap.malloc(capacity);
    try {
        const produced = work(lib, input.ptr, output.ptr);
        return heap._module.HEAPU8.slice(output.ptr, output.ptr + produced);
    } finally {
        heap._module.HEAPU8.fill(0, input.ptr, input.ptr + bytes.length);
        heap._module.HEAPU8.fill(0, output.ptr, output.ptr + capacity);
        heap.free(input);
        heap.free(output);
    }
}

// Every frame of the stage, decompressed one after the other; damaged when
// the stage is empty, broken, cut short, asks for a larger window, fails its
// checksum or inflates past the bound.
export function decompress(zstd, stage) {
    if (stage.length === 0)
        throw damaged("empty compressed stage");
    const capacity = MAX_CONTAINER_OUTPUT + 1;
    return inLibraryMemory(zstd, stage, capacity, (lib, input, output) => {
        for (let at = 0; at < stage.length;) {
            if (frameWindowSize(stage, at) > 2 ** MAX_WINDOW_LOG)
                throw damaged("not a zstd frame, or its window is too large");
            const frameSize = lib.findFrameCompressedSize(input + at, stage.length - at);
            if (lib.isError(frameSize))
                throw damaged("broken or cut-short zstd frame");
            at += frameSize;
        }
        const produced = lib.decompress(output, capacity, input, stage.length);
        if (lib.isError(produced))
            throw damaged(`zstd: ${lib.getErrorName(produced)}`);
        if (produced > MAX_CONTAINER_OUTPUT)
            throw damaged("the compressed stage inflates past its bound");
        return produced;
    });
}

// One zstd frame of the container at level 3.
export function compress(zstd, container) {
    const capacity = zstd._zstdClass.compressBound(container.length);
    return inLibraryMemory(zstd, container, capacity, (lib, input, output) => {
        const produced = lib.compress(output, capacity, input, container.length, COMPRESSION_LEVEL);
        if (lib.isError(produced))
            throw new MessageError(Outcome.FAILED, { detail: `zstd: ${lib.getErrorName(produced)}` });
        return produced;
    });
}
