// Parts of the format that the vectors cannot show: the key checksum next to
// sealpost-cli's, the writer's random fields, and the armored bound.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { cli, cliPath } from "./cli-helpers.mjs";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
    ArmorError, MessageError, Outcome, Refusal, Stage, decodeArmored, encodeArmored, keyChecksum, limits, loadLibraries,
    normalizeKey, readMessage, writeMessage,
} from "../src/format/index.js";
import { settled } from "./settled.mjs";
import { makeDecoyHeader } from "../src/format/decoy.js";
import { makeFiller } from "../src/format/container.js";

const KEY_16 = "a key of sixteen letters or more";
const CHEAP = { ops: 1, mem: 8192 };

const keys = [
    "correct horse battery staple",
    "Straße der Einheit 1990 ẞ",
    "ᾳ ᾀ ᾗ ᾼ — ΐ ΰ Σίσυφος κύκλος",
    "e\u0301te\u0301 a\u0300 la plage ensoleille\u0301e",
    "\u200bzero\u200dwidth\tand\u00a0spaces\u2028lines",
    "𝔘𝔫𝔦𝔠𝔬𝔡𝔢 😀 outside the BMP 𐐨𐐩",
    "ǅemal İstanbul ŉ ﬀ ǰ",
];

test("the key checksum is the one sealpost-cli shows", { skip: cliPath ? false : "SEALPOST_CLI is not set" }, () => {
    for (const key of keys) {
        const shown = cli(["checksum"], { key });
        assert.equal(shown.status, 0, shown.stderr.toString());
        assert.equal(String(keyChecksum(key)), shown.stdout.toString().trim(), key);
    }
});

test("key normalisation drops spaces and case, keeps one character per character", () => {
    assert.equal(normalizeKey("correct horse"), normalizeKey("CORRECTHORSE"));
    assert.equal(normalizeKey("straße"), "STRAßE");
    assert.equal(normalizeKey("e\u0301"), "\u00c9");
    assert.equal(normalizeKey(" \t\u200b"), "");
});

test("the decoy header's fields stay within their ranges", async () => {
    const { sodium } = await loadLibraries();
    const extensions = new Set(["doc", "xls", "txt", "xml", "prn", "pdf", "ppt", "rtf", "odt", "ods", "lwp"]);
    for (let i = 0; i < 300; i++) {
        const cipherLength = 1000 + i * 997;
        const h = makeDecoyHeader(sodium, cipherLength);
        const v = new DataView(h.buffer);
        const n = h.length - 34;
        assert.ok(n >= 3 && n <= 8);
        assert.deepEqual([...h.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04]);
        assert.equal(v.getUint16(4, true), 20);
        assert.ok([0, 2].includes(v.getUint16(6, true)));
        assert.ok([0, 8].includes(v.getUint16(8, true)));
        assert.equal(h[11], h.length);
        assert.ok(h[12] >= 52 && h[12] <= 64 && h[13] >= 60 && h[13] <= 64);
        const uncompressed = v.getUint32(22, true);
        assert.ok(uncompressed >= cipherLength * 1.05 - 1 && uncompressed <= cipherLength * 1.15 + 1);
        const compressed = v.getUint32(18, true);
        assert.ok(compressed >= uncompressed * 0.4 - 1 && compressed <= uncompressed * 0.75 + 1);
        assert.equal(v.getUint16(26, true), n + 4);
        assert.ok(v.getUint16(28, true) >= 1 && v.getUint16(28, true) <= 126);
        const name = new TextDecoder().decode(h.subarray(30));
        assert.match(name, /^[a-z]{3,8}\.[a-z]{3}$/);
        assert.ok(extensions.has(name.slice(-3)));
    }
});

test("filler is 20,000 to 50,000 bytes of 1 to 254", async () => {
    const { sodium } = await loadLibraries();
    for (let i = 0; i < 20; i++) {
        const filler = makeFiller(sodium);
        assert.ok(filler.length >= 20000 && filler.length <= 50000);
        assert.ok(filler.every((b) => b >= 1 && b <= 254));
    }
});

test("an armored block past the size bound is refused at the line that passes it", () => {
    const bytes = new Uint8Array(48 * 10 + 1).fill(7);
    const text = encodeArmored(bytes);
    assert.equal(decodeArmored(text, bytes.length).length, bytes.length);
    assert.throws(() => decodeArmored(text, bytes.length - 1), (e) => e.reason === ArmorError.TOO_LARGE && e.line === 12);
    assert.throws(() => decodeArmored(text, 48 * 5), (e) => e.reason === ArmorError.TOO_LARGE && e.line === 7);
});

// A block of 100 bytes: two full lines and a last one of 8 characters.
const long = encodeArmored(new Uint8Array(100).map((_, i) => i));
const splitFirstLine = (text) => text.replace(/\n(.{32})(.{32})\n/, "\n$1\n$2\n");
const joinLastLines = (text) => text.replace(/\n(.{64})\n(.{8})\n-----END/, "\n$1$2\n-----END");

test("armored refusals name their cause", () => {
    const good = encodeArmored(new Uint8Array([1, 2, 3, 4, 5]));
    assert.equal(decodeArmored(long).length, 100, "the block the rows spoil reads");
    const cases = [
        ["no block", "hello\n", ArmorError.NO_BLOCK],
        ["no END line", good.replace(/-----END.*\n/, ""), ArmorError.NO_END_LINE],
        ["an empty line", good.replace("\n", "\n\n"), ArmorError.FOREIGN_LINE],
        ["stray bits before the padding", good.replace("AQIDBAU=", "AQIDBAV="), ArmorError.BAD_BASE64],
        ["mixed quoting", good.split("\n").map((l, i) => (i === 1 ? "> " : "") + l).join("\n"), ArmorError.FOREIGN_LINE],
        ["too much white space", good.replace("AQIDBAU=", " ".repeat(65) + "AQIDBAU="), ArmorError.FOREIGN_LINE],
        ["a short line before the last", splitFirstLine(long), ArmorError.BAD_BASE64],
        ["the last two lines joined", joinLastLines(long), ArmorError.BAD_BASE64],
        ["a last line of 7 characters", good.replace("AQIDBAU=", "AQIDBAU"), ArmorError.BAD_BASE64],
        ["padding inside the last line", good.replace("AQIDBAU=", "AQ=DBAU="), ArmorError.BAD_BASE64],
    ];
    for (const [label, text, cause] of cases)
        assert.throws(() => decodeArmored(text), (e) => e.reason === cause && e.outcome === "not a message", label);
});

// Byte 11 of the decoy header says where the cipher stage starts: an
// offset at or past the end, or a file shorter than 12 bytes, is refused as
// a file that is too short or inconsistent (the FILE stage); an offset just
// before the end leaves a stage that is judged, and refused, by the cipher.
test("the decoy header's offset is checked against the file's length", async () => {
    const file = (length, offset) => {
        const bytes = new Uint8Array(length).fill(0x41);
        if (length > limits.HEADER_LENGTH_OFFSET)
            bytes[limits.HEADER_LENGTH_OFFSET] = offset;
        return bytes;
    };
    const rows = [
        ["eleven bytes", file(11, 0), Stage.FILE],
        ["twelve bytes, offset 12", file(12, 12), Stage.FILE],
        ["offset equal to the length", file(40, 40), Stage.FILE],
        ["offset past the length", file(40, 200), Stage.FILE],
        ["offset one before the length", file(40, 39), Stage.CIPHER],
        ["offset 34, a stage without the cipher's magic", file(300, 34), Stage.CIPHER],
    ];
    for (const [label, bytes, stage] of rows) {
        const result = await settled(readMessage(bytes, "a key of sixteen letters or more"));
        assert.ok(result instanceof MessageError, label);
        assert.equal(result.outcome, Outcome.NOT_A_MESSAGE, label);
        assert.equal(result.stage, stage, label);
    }
});

// A message whose digest does not match is read only when the caller asks
// for it, and a sound one reads as verified either way.
test("an unverified message is given only with acceptUnverified", async () => {
    const kit = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "vectors");
    const vector = fs.readFileSync(path.join(kit, "digest-mismatch.vec"));
    const unverified = new Uint8Array(vector.subarray(vector.indexOf("\n\n") + 2));
    const sound = await writeMessage({ text: "Sound.", key: KEY_16, cost: CHEAP });
    const rows = [
        ["unverified, not accepted", unverified, false, Outcome.UNVERIFIED, false],
        ["unverified, accepted", unverified, true, Outcome.UNVERIFIED, true],
        ["sound, not accepted", sound, false, Outcome.SUCCESS, true],
        ["sound, accepted", sound, true, Outcome.SUCCESS, true],
    ];
    for (const [label, bytes, acceptUnverified, outcome, read] of rows) {
        const key = bytes === sound ? KEY_16 : "correct horse battery staple";
        // Not accepting is the default.
        const result = await settled(readMessage(bytes, key, acceptUnverified ? { acceptUnverified } : {}));
        assert.equal(result.outcome, outcome, label);
        assert.equal(result instanceof MessageError, !read, label);
        assert.equal(typeof result.text === "string" && result.text.length > 0, read, label);
        if (read)
            assert.equal(result.verified, outcome === Outcome.SUCCESS, label);
    }
});

// Every refusal is a MessageError with the outcome REFUSED and its reason;
// nothing is thrown in any other shape.
test("what cannot be written or read is refused with its reason", async () => {
    const rows = [
        ["empty text", () => writeMessage({ text: "   ", key: KEY_16 }), Refusal.EMPTY_TEXT],
        ["text too long", () => writeMessage({ text: "x".repeat(limits.MAX_TEXT_BYTES + 1), key: KEY_16 }), Refusal.TEXT_TOO_LONG],
        ["empty file", () => writeMessage({ text: "t", file: { name: "a", data: new Uint8Array(0) }, key: KEY_16 }), Refusal.EMPTY_FILE],
        ["file too large", () => writeMessage({ text: "t", file: { name: "a", data: new Uint8Array(limits.MAX_APPENDED_FILE_BYTES + 1) }, key: KEY_16 }), Refusal.FILE_TOO_LARGE],
        ["name too long", () => writeMessage({ text: "t", file: { name: "n".repeat(limits.MAX_NAME_CHARACTERS + 1), data: new Uint8Array(1) }, key: KEY_16 }), Refusal.NAME_TOO_LONG],
        ["no key to write", () => writeMessage({ text: "t", key: " \t " }), Refusal.NO_KEY],
        ["no key to read", () => readMessage(new Uint8Array(100), ""), Refusal.NO_KEY],
    ];
    for (const [label, run, reason] of rows) {
        const result = await settled(run());
        assert.ok(result instanceof MessageError, label);
        assert.equal(result.outcome, Outcome.REFUSED, label);
        assert.equal(result.reason, reason, label);
    }
});
