// Once a read or a write has returned, neither the plaintext (text and
// appended file) nor the key is left anywhere in the WebAssembly memory of
// libsodium or zstd: not in the copies libsodium's wrapper makes, not in
// zstd's work space.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { cipherKeyBytes, loadLibraries, normalizeKey, readMessage, releaseLibraries, writeMessage } from "../src/format/index.js";
import { sodiumBlocksHeld } from "../src/format/libs.js";
import { settled } from "./settled.mjs";

const KEY = "Memory check key, sixteen and more";
const CHEAP = { ops: 1, mem: 8192 };

// The heaps a run will use: libsodium's, and the zstd instance the next
// run takes (looking does not hand it any data, so it is not replaced).
async function heapsOfNextRun() {
    const libraries = await loadLibraries();
    releaseLibraries(libraries);
    return [["libsodium", libraries.sodium.libsodium], ["zstd", libraries.zstd._mainModule._module]];
}

// Pieces of a secret: its start, middle and end, each long enough to be
// found by nothing but a copy.
function piecesOf(label, bytes) {
    const size = Math.min(32, bytes.length);
    return [0, Math.floor((bytes.length - size) / 2), bytes.length - size]
        .map((at) => [`${label} at ${at}`, Buffer.from(bytes.subarray(at, at + size))]);
}

function leftovers(heaps, secrets) {
    const found = [];
    for (const [heapName, module] of heaps) {
        const heap = Buffer.from(module.HEAPU8.buffer, module.HEAPU8.byteOffset, module.HEAPU8.byteLength);
        for (const [label, piece] of secrets) {
            if (heap.indexOf(piece) >= 0)
                found.push(`${label} in ${heapName}`);
        }
    }
    return found;
}

// A text zstd keeps as literals (random hexadecimal) and one it codes
// (repeated words), a file, and the key in the forms that reach libsodium.
const text = `${randomBytes(120).toString("hex")}\n${"the same words again and again, ".repeat(40)}`;
const fileData = new Uint8Array(randomBytes(70000));
const secrets = [
    ...piecesOf("text", new TextEncoder().encode(text.replace(/\n/g, "\r\n"))),
    ...piecesOf("file", fileData),
    ["cipher key", Buffer.from(cipherKeyBytes(KEY))],
    ["normalised key", Buffer.from(normalizeKey(KEY))],
];

const written = await writeMessage({ text, file: { name: "data.bin", data: fileData.slice() }, key: KEY, cost: CHEAP });
const writtenArmored = await writeMessage({ text, key: KEY, armored: true, cost: CHEAP });
const spoilt = written.slice();
spoilt[spoilt.length - 30] ^= 1;

const runs = [
    ["writing with a file", () => writeMessage({ text, file: { name: "data.bin", data: fileData.slice() }, key: KEY, cost: CHEAP })],
    ["writing as armored text", () => writeMessage({ text, key: KEY, armored: true, cost: CHEAP })],
    ["reading a message with a file", () => readMessage(written, KEY)],
    ["reading armored text", () => readMessage(writtenArmored, KEY)],
    ["reading with a wrong key", () => readMessage(written, "Another key, also sixteen long")],
    ["reading a damaged message", () => readMessage(spoilt, KEY)],
];

for (const [label, run] of runs) {
    test(`${label} leaves no plaintext or key in WebAssembly memory`, async () => {
        const heaps = await heapsOfNextRun();
        const result = await settled(run());
        assert.ok(result, label);
        assert.deepEqual(leftovers(heaps, secrets), []);
        // Not even derived keys: the secretstream state, which holds the
        // stream key, is freed (and so overwritten) like every other block.
        assert.equal(sodiumBlocksHeld(), 0, "blocks libsodium still holds");
    });
}

test("the search finds a secret that is there", async () => {
    const heaps = await heapsOfNextRun();
    const [, sodium] = heaps[0];
    const address = sodium._malloc(fileData.length);
    sodium.HEAPU8.set(fileData, address);
    try {
        assert.deepEqual(leftovers(heaps, piecesOf("file", fileData)).length, 3);
    } finally {
        sodium._free(address);
    }
    assert.deepEqual(leftovers(heaps, piecesOf("file", fileData)), [], "and freeing overwrites it");
});
