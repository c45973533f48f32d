// The libraries the format rests on: libsodium (Argon2id, BLAKE2b, the key
// derivation and the XChaCha20-Poly1305 stream) and zstd, both as
// WebAssembly inside their packages.
//
// Nothing a run handled may stay in their WebAssembly memory once the run
// has returned:
// - libsodium's JavaScript wrapper copies every input and output through
//   its heap and frees the copies without overwriting them. Its allocator
//   is wrapped once, so that every block it frees is overwritten first.
// - zstd keeps its own work space (literals of the compressed text) in
//   memory it frees without overwriting. Every run ends with
//   releaseLibraries, which overwrites the whole memory of a zstd instance
//   the run handed data to and drops it; the next run loads a fresh one.
// Between loadLibraries and releaseLibraries a run must not wait on
// anything (no await), so that no other run can use its zstd.
import sodiumModule from "libsodium-wrappers-sumo";
import { Zstd } from "@hpcc-js/wasm-zstd";

let sodiumReady;
// The blocks libsodium's wrapper holds now, by address: their sizes.
const sodiumBlocks = new Map();
const used = new WeakSet();
const retired = new WeakSet();

// Every block the wrapper allocates is remembered with its size and
// overwritten when it is freed.
function overwriteOnFree(heap, sizes) {
    const malloc = heap._malloc;
    const free = heap._free;
    heap._malloc = (length) => {
        const address = malloc(length);
        if (address)
            sizes.set(address, length);
        return address;
    };
    heap._free = (address) => {
        const length = sizes.get(address);
        if (length !== undefined) {
            heap.HEAPU8.fill(0, address, address + length);
            sizes.delete(address);
        }
        free(address);
    };
}

function loadSodium() {
    if (!sodiumReady) {
        sodiumReady = sodiumModule.ready.then(() => {
            overwriteOnFree(sodiumModule.libsodium, sodiumBlocks);
            return sodiumModule;
        });
    }
    return sodiumReady;
}

// The libraries for one run: { sodium, zstd }; the run ends with
// releaseLibraries.
export async function loadLibraries() {
    const sodium = await loadSodium();
    for (;;) {
        // A released instance may still be handed out until its unloading
        // has gone through; wait for the next one.
        const zstd = await Zstd.load();
        if (!retired.has(zstd))
            return { sodium, zstd };
    }
}

// Marks zstd's instance as having held a run's data (compression.js does,
// before it hands zstd anything).
export function zstdUsed(zstd) {
    used.add(zstd);
}

// Ends a run: zstd's instance, if the run used it, is taken apart, its
// whole memory overwritten and dropped; the next run loads a fresh one.
export function releaseLibraries({ zstd }) {
    if (!zstd || !used.has(zstd) || retired.has(zstd))
        return;
    retired.add(zstd);
    // The instance's own object is deleted first, while its memory is still
    // whole; unloading then only forgets the instance.
    zstd._zstd?.delete();
    zstd._zstd = undefined;
    zstd._mainModule._module.HEAPU8.fill(0);
    Zstd.unload();
}

// How many blocks libsodium's wrapper holds: none between runs, since each
// run frees (and so overwrites) all it had allocated.
export function sodiumBlocksHeld() {
    return sodiumBlocks.size;
}

// A secretstream state that the wrapper allocated and never frees: it holds
// the stream key. Freed through the wrapped allocator, it is overwritten.
export function freeStreamState(sodium, state) {
    if (typeof state === "number" && state !== 0)
        sodium.libsodium._free(state);
}
