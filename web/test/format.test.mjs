// Parts of the format that the vectors cannot show: the key checksum next to
// sealpost-cli's, the writer's random fields, and the armored bound.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { cli, cliPath } from "./cli-helpers.mjs";
import { ArmorError, decodeArmored, encodeArmored, keyChecksum, loadLibraries, normalizeKey } from "../src/format/index.js";
import { makeDecoyHeader } from "../src/format/decoy.js";
import { makeFiller } from "../src/format/container.js";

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
    assert.throws(() => decodeArmored(text, bytes.length - 1), (e) => e.armorError === ArmorError.TOO_LARGE && e.line === 12);
    assert.throws(() => decodeArmored(text, 48 * 5), (e) => e.armorError === ArmorError.TOO_LARGE && e.line === 7);
});

test("armored refusals name their cause", () => {
    const good = encodeArmored(new Uint8Array([1, 2, 3, 4, 5]));
    const cases = [
        ["no block", "hello\n", ArmorError.NO_BLOCK],
        ["no END line", good.replace(/-----END.*\n/, ""), ArmorError.NO_END_LINE],
        ["an empty line", good.replace("\n", "\n\n"), ArmorError.FOREIGN_LINE],
        ["stray bits before the padding", good.replace("AQIDBAU=", "AQIDBAV="), ArmorError.BAD_BASE64],
        ["mixed quoting", good.split("\n").map((l, i) => (i === 1 ? "> " : "") + l).join("\n"), ArmorError.FOREIGN_LINE],
        ["too much white space", good.replace("AQIDBAU=", " ".repeat(65) + "AQIDBAU="), ArmorError.FOREIGN_LINE],
    ];
    for (const [label, text, cause] of cases)
        assert.throws(() => decodeArmored(text), (e) => e.armorError === cause && e.outcome === "not a message", label);
});
