// Parts of the format that the vectors cannot show: the key checksum next to
// sealpost-cli's, the writer's random fields, and the armored bound.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { cli, cliPath, scratchFolder } from "./cli-helpers.mjs";
import fs from "node:fs";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { fileURLToPath } from "node:url";
import {
    ArmorError, MessageError, Outcome, Refusal, Stage, decodeArmored, encodeArmored, keyChecksum, limits, loadLibraries,
    normalizeKey, readMessage, writeMessage,
} from "../src/format/index.js";
import { MAIL_BODY_WARNING_SIZE, tooLargeForMailBody } from "../src/format/armor.js";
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
    const seen = new Set();
    for (let i = 0; i < 20; i++) {
        const filler = makeFiller(sodium);
        assert.ok(filler.length >= 20000 && filler.length <= 50000);
        assert.ok(filler.every((b) => b >= 1 && b <= 254));
        filler.forEach((b) => seen.add(b));
    }
    // Every value turns up in 400,000 bytes or more.
    assert.equal(seen.size, 254);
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
        ["too much white space before the BEGIN line", " ".repeat(65) + good, ArmorError.FOREIGN_LINE],
        ["too much white space after the BEGIN line", good.replace("-----\n", "-----" + "\t".repeat(65) + "\n"), ArmorError.FOREIGN_LINE],
    ];
    for (const [label, text, cause] of cases)
        assert.throws(() => decodeArmored(text), (e) => e.reason === cause && e.outcome === "not a message", label);
    // The limit itself is white space a line may have.
    const widest = good.split("\n").map((l) => l && " ".repeat(64) + l + "\t".repeat(64)).join("\n");
    assert.deepEqual([...decodeArmored(widest)], [1, 2, 3, 4, 5]);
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

// A text that ends inside the block was cut, whatever its last line holds;
// blank and quoting-only lines after it add nothing. The rows of the
// program's own table.
test("a block cut before its END line is told from other damage", () => {
    const block = encodeArmored(new Uint8Array(100).map((_, i) => (i * 131 + 7) & 0xff));
    const lines = block.split("\n"); // BEGIN, lines of 64, 64 and 8 characters, END, ""
    const quoted = (text) => text.split("\n").map((l) => "> " + l).join("\r\n");
    const cases = [
        ["cut after a line", block.slice(0, 98), ArmorError.NO_END_LINE, 1],
        ["cut inside a line", block.slice(0, 100), ArmorError.NO_END_LINE, 1],
        ["cut inside a line, line end after it", block.slice(0, 100) + "\r\n", ArmorError.NO_END_LINE, 1],
        ["cut inside the last line", lines.slice(0, 3).join("\n") + "\n" + lines[3].slice(0, 5), ArmorError.NO_END_LINE, 1],
        ["cut inside the END line", block.slice(0, block.indexOf("-----END") + 12), ArmorError.NO_END_LINE, 1],
        ["cut, then blank lines", lines.slice(0, 3).join("\n") + "\n\n \t\r\n\n", ArmorError.NO_END_LINE, 1],
        ["cut inside a line, quoted, then quoting alone", quoted(block.slice(0, 100)) + "\r\n>\r\n> \r\n", ArmorError.NO_END_LINE, 1],
        ["cut after a line of other quoting", `> ${lines[0]}\n> ${lines[1]}\n${lines[2]}`, ArmorError.NO_END_LINE, 1],
        ["BEGIN line alone", lines[0] + "\n", ArmorError.NO_END_LINE, 1],
        ["BEGIN line, then an empty line", lines[0] + "\n\n", ArmorError.NO_END_LINE, 1],
        ["stops early, text after it", lines.slice(0, 3).join("\n") + "\n\nThanks, Bob\n", ArmorError.FOREIGN_LINE, 4],
        ["cut inside a line, text after it", block.slice(0, 100) + "\nThanks, Bob\n", ArmorError.BAD_BASE64, 3],
        ["END line unquoted", quoted(lines.slice(0, 4).join("\n")) + "\n" + lines[4] + "\n", ArmorError.FOREIGN_LINE, 5],
    ];
    for (const [label, text, cause, line] of cases) {
        assert.throws(() => decodeArmored(text), (e) => e.reason === cause && e.line === line, label);
        assert.throws(() => decodeArmored(new TextEncoder().encode(text)), (e) => e.reason === cause && e.line === line, `${label}, as bytes`);
    }
});

// The page and sealpost-cli give the same advice for the same text: a
// message file of one line's worth less or more than fits the limit.
test("a text too long for a mail body is warned about where sealpost-cli warns", { skip: cliPath ? false : "SEALPOST_CLI is not set" }, () => {
    const folder = scratchFolder();
    for (const appended of [0, 70000, 80000]) {
        const args = ["encrypt", "--armor", "-o", "-"];
        if (appended) {
            fs.writeFileSync(path.join(folder, "data.bin"), randomBytes(appended));
            args.push("-a", path.join(folder, "data.bin"));
        }
        const made = cli(args, { input: "the message" });
        assert.equal(made.status, 0, made.stderr.toString());
        const armored = made.stdout.toString();
        assert.equal(made.stderr.length > 0, tooLargeForMailBody(armored), `${appended} bytes appended: ${made.stderr}`);
    }
    assert.equal(tooLargeForMailBody("x".repeat(MAIL_BODY_WARNING_SIZE)), false);
    assert.equal(tooLargeForMailBody("x".repeat(MAIL_BODY_WARNING_SIZE + 1)), true);
});
