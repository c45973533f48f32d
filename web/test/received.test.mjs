// Which form a received file is, decided by its content as the program
// decides: a mail saved as text, with a greeting before the block, CR LF
// line ends or reply quoting, is read from its bytes like the block alone,
// and the bytes of a message file are never taken for text.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { ArmorError, BEGIN_LINE, END_LINE, Outcome, encodeArmored, holdsBlock, limits, readMessage, writeMessage } from "../src/format/index.js";
import { settled } from "./settled.mjs";

const KEY = "a key of sixteen letters or more";
const CHEAP = { ops: 1, mem: 8192 };
const bytesOf = (text) => new TextEncoder().encode(text);

// The rows of the program's own table for the same rule, so that both
// readers take the same files as armored text.
test("a text holds a block when any line reads as the BEGIN line", () => {
    const block = encodeArmored(new Uint8Array(10).fill(7));
    const rows = [
        ["block", block, true],
        ["text first", "Hello,\n\nhere it is:\n" + block, true],
        ["quoted after a reply line", "You wrote:\r\n> >\t" + block, true],
        ["BEGIN line alone, CR LF", `text\r\n${BEGIN_LINE}\r\n`, true],
        ["BEGIN line last, with CR and spaces", `text\n${BEGIN_LINE} \t\r`, true],
        ["BEGIN within a line of text", `see ${BEGIN_LINE} here\n`, false],
        ["BEGIN after a lone CR", `Hello\r${BEGIN_LINE}\n`, false],
        ["BEGIN with a CR before spaces", `${BEGIN_LINE}\r \n`, false],
        ["BEGIN with two CRs", `${BEGIN_LINE}\r\r\n`, false],
        ["BEGIN twice on a line", `${BEGIN_LINE}${BEGIN_LINE}\n`, false],
        ["BEGIN cut short", `${BEGIN_LINE.slice(0, -1)}\n`, false],
        ["END line only", `${END_LINE}\n`, false],
        ["empty", "", false],
    ];
    for (const [label, text, holds] of rows) {
        assert.equal(holdsBlock(text), holds, `${label}, as text`);
        assert.equal(holdsBlock(bytesOf(text)), holds, `${label}, as bytes`);
    }
    const messageBytes = new Uint8Array(312);
    messageBytes.set([0x50, 0x4b, 0x03, 0x04, 0x14, 0, 0, 0, 8, 0, 0x0a, 0x0a]);
    assert.equal(holdsBlock(messageBytes), false, "message file bytes");
});

// A saved mail in the shapes mail programs and people give it, each as the
// bytes of a chosen file.
const savedMails = [
    ["greeting and signature", (a) => `Hi Ann,\n\nhere is the message we spoke of.\n\n${a}\n-- \nBob\n`],
    ["CR LF throughout", (a) => `Hi Ann,\r\n\r\n${a.replace(/\n/g, "\r\n")}Bob\r\n`],
    ["quoted with \"> \" in a reply", (a) => `On Monday, Bob wrote:\n${a.trimEnd().split("\n").map((l) => "> " + l).join("\n")}\n> \n> Bob\n\nThanks!\n`],
    ["quoted, CR LF, after a header block", (a) => `Subject: Re: plans\r\nFrom: ann@example.org\r\n\r\n${a.trimEnd().split("\n").map((l) => ">> " + l).join("\r\n")}\r\n`],
];

test("a saved mail with text around the block decrypts as a chosen file", async () => {
    const text = "Saturday at noon, at the station.\nÄÖÜ ß";
    const armored = await writeMessage({ text, key: KEY, armored: true, cost: CHEAP });
    for (const [label, shape] of savedMails) {
        const file = bytesOf(shape(armored));
        const result = await readMessage(file, KEY);
        assert.equal(result.outcome, Outcome.SUCCESS, `${label}: ${result.detail || ""}`);
        assert.equal(result.text, text, label);
    }
});

test("a saved mail whose block is refused, or one without a block, is not a message", async () => {
    const armored = await writeMessage({ text: "Cut short.", key: KEY, armored: true, cost: CHEAP });
    const cut = armored.split("\n").filter((l) => !l.startsWith("-----END")).join("\n");
    const damagedLine = armored.replace(/\n([A-Za-z0-9+/]{64})\n/, "\n$1 junk\n");
    const cutMidLine = armored.slice(0, armored.indexOf("\n", 40) + 30);
    for (const [label, received, cause] of [
        ["no END line", `Hello,\n${cut}`, ArmorError.NO_END_LINE],
        ["cut inside a line", `Hello,\n${cutMidLine}`, ArmorError.NO_END_LINE],
        ["a foreign line in the block", `Hello,\n${damagedLine}`, ArmorError.FOREIGN_LINE],
        ["a greeting and no block", "Hello, I forgot the message.\n", undefined],
    ]) {
        for (const [how, input] of [["as a file", bytesOf(received)], ["as pasted text", received]]) {
            const result = await settled(readMessage(input, KEY));
            assert.equal(result.outcome, Outcome.NOT_A_MESSAGE, `${label}, ${how}`);
            assert.equal(result.reason, typeof input === "string" && !cause ? ArmorError.NO_BLOCK : (cause ?? ""), `${label}, ${how}`);
        }
    }
});

test("a file with a block past the bound of armored text is refused unread", async () => {
    const file = new Uint8Array(limits.MAX_ARMORED_TEXT_SIZE + 1).fill(0x20);
    file.set(bytesOf(`Hello\n${BEGIN_LINE}\n`), 0);
    const result = await settled(readMessage(file, KEY));
    assert.equal(result.outcome, Outcome.NOT_A_MESSAGE);
    assert.match(result.detail, /largest armored text/);
});
