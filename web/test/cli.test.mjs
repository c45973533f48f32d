// Messages made by sealpost-cli read by the format module, and messages
// made by the module read by sealpost-cli: both must agree to the byte.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { Exit, KEY, cli, cliPath, cliWritesArmor, scratchFolder } from "./cli-helpers.mjs";
import { settled } from "./settled.mjs";
import { Outcome, decodeArmored, encodeArmored, limits, readMessage, writeMessage } from "../src/format/index.js";

const skip = cliPath ? false : "SEALPOST_CLI is not set";
const LARGEST = limits.MAX_APPENDED_FILE_BYTES;

// Messages written by sealpost-cli: each kind read back exactly.
const cliMessages = [
    { label: "no file", text: "Short note.\nSecond line.", armoredToo: true },
    { label: "a file of the largest size", text: "See the file.", fileName: "Report.PDF", fileSize: LARGEST, savedAs: "report.pdf" },
    { label: "non-Latin text and name", text: "Grüße aus Köln — Привет, 你好 🌍\r\nZweite Zeile", fileName: "Отчёт Σ 报告.txt", fileSize: 1, savedAs: "отчёт σ 报告.txt" },
];

for (const kind of cliMessages) {
    test(`a message made by sealpost-cli with ${kind.label} reads exactly`, { skip }, async () => {
        const folder = scratchFolder();
        const textPath = path.join(folder, "text.txt");
        fs.writeFileSync(textPath, kind.text);
        const args = ["encrypt", "-o", path.join(folder, "m.slp"), "-t", textPath];
        let data = null;
        if (kind.fileName) {
            data = randomBytes(kind.fileSize);
            fs.writeFileSync(path.join(folder, kind.fileName), data);
            args.push("-a", path.join(folder, kind.fileName));
        }
        const made = cli(args);
        assert.equal(made.status, Exit.DONE, made.stderr.toString());
        const file = new Uint8Array(fs.readFileSync(path.join(folder, "m.slp")));

        const read = await readMessage(file, KEY);
        assert.equal(read.outcome, Outcome.SUCCESS);
        assert.equal(read.text, kind.text.replace(/\r\n/g, "\n"));
        assert.equal(read.fileName, kind.savedAs ?? null);
        if (data)
            assert.ok(Buffer.from(read.fileData).equals(data), "the appended file comes back byte for byte");

        if (!kind.armoredToo)
            return;
        // The same file as armored text: pasted with text around it, and
        // saved as a text file with reply quoting and CR LF.
        const armored = encodeArmored(file);
        const pasted = "Here it is:\n\n" + armored + "\n-- \nA signature\n";
        const quoted = armored.trimEnd().split("\n").map((l) => ">> " + l).join("\r\n") + "\r\n";
        for (const received of [pasted, new TextEncoder().encode(quoted)]) {
            const again = await readMessage(received, KEY);
            assert.equal(again.outcome, Outcome.SUCCESS);
            assert.equal(again.text, read.text);
        }
    });
}

test("an armored message written by sealpost-cli reads exactly", { skip: skip || (!cliWritesArmor() && "this sealpost-cli writes no armored form yet") }, async () => {
    const text = "Armored from the command line.\nÄÖÜ ß";
    const made = cli(["encrypt", "--armor", "-o", "-"], { input: text });
    assert.equal(made.status, Exit.DONE, made.stderr.toString());
    const read = await readMessage(made.stdout.toString(), KEY);
    assert.equal(read.outcome, Outcome.SUCCESS);
    assert.equal(read.text, text);
});

// Messages written by the module: sealpost-cli reads each exactly.
const moduleMessages = [
    { label: "no file", text: "Answer without a file." },
    { label: "a non-Latin name", text: "Ответ — réponse — 回答", file: { name: "İstanbul Данные ÄÖ Ÿ.CSV", data: randomBytes(4096) }, savedAs: "İstanbul данные äö ÿ.csv" },
    { label: "a file of the largest size", text: "Big one.", file: { name: "big.bin", data: randomBytes(LARGEST) }, savedAs: "big.bin" },
];

for (const kind of moduleMessages) {
    test(`a message written by the module with ${kind.label} reads exactly in sealpost-cli`, { skip }, async () => {
        const folder = scratchFolder();
        const bytes = await writeMessage({ text: kind.text, file: kind.file, key: KEY });
        fs.writeFileSync(path.join(folder, "m.slp"), bytes);
        fs.mkdirSync(path.join(folder, "out"));
        const read = cli(["decrypt", path.join(folder, "m.slp"), "-d", path.join(folder, "out")]);
        assert.equal(read.status, Exit.DONE, read.stderr.toString());
        assert.equal(read.stdout.toString(), kind.text);
        const saved = fs.readdirSync(path.join(folder, "out"));
        assert.deepEqual(saved, kind.savedAs ? [kind.savedAs] : []);
        if (kind.file)
            assert.ok(fs.readFileSync(path.join(folder, "out", kind.savedAs)).equals(kind.file.data));
    });
}

test("an armored message written by the module reads in sealpost-cli", { skip }, async () => {
    const folder = scratchFolder();
    const text = "As text for the mail body.";
    const armored = await writeMessage({ text, key: KEY, armored: true });
    assert.match(armored, /^-----BEGIN SEALPOST MESSAGE-----\n([A-Za-z0-9+/=]{1,64}\n)+-----END SEALPOST MESSAGE-----\n$/);
    let read;
    if (cliWritesArmor()) {
        read = cli(["decrypt", "-"], { input: "> " + armored.trimEnd().split("\n").join("\n> ") + "\n" });
    } else {
        // A sealpost-cli that knows no armored form yet reads the bytes inside.
        fs.writeFileSync(path.join(folder, "m.slp"), decodeArmored(armored));
        read = cli(["decrypt", path.join(folder, "m.slp")]);
    }
    assert.equal(read.status, Exit.DONE, read.stderr.toString());
    assert.equal(read.stdout.toString(), text);
});

// Refusals: the module and sealpost-cli give the same outcome.
test("wrong key, damage, a cost above the bound and junk are refused alike", { skip }, async () => {
    const folder = scratchFolder();
    const good = await writeMessage({ text: "To be spoilt.", key: KEY, cost: { ops: 1, mem: 8192 } });
    const flipped = good.slice();
    flipped[flipped.length - 40] ^= 1;
    const tooCostly = await writeMessage({ text: "Costly.", key: KEY, cost: { ops: 4, mem: 8192 } });
    const cases = [
        { label: "wrong key", bytes: good, key: "another key of sixteen", outcome: Outcome.WRONG_KEY, exit: Exit.WRONG_KEY },
        { label: "a flipped byte in the last chunk", bytes: flipped, outcome: Outcome.DAMAGED, exit: Exit.NOT_A_MESSAGE },
        { label: "cut short", bytes: good.subarray(0, good.length - 1), outcome: Outcome.DAMAGED, exit: Exit.NOT_A_MESSAGE },
        { label: "a byte appended", bytes: Uint8Array.from([...good, 0]), outcome: Outcome.DAMAGED, exit: Exit.NOT_A_MESSAGE },
        { label: "more passes than this version's", bytes: tooCostly, outcome: Outcome.DAMAGED, exit: Exit.NOT_A_MESSAGE },
        { label: "junk", bytes: new Uint8Array(randomBytes(5000)), outcome: null, exit: Exit.NOT_A_MESSAGE },
        { label: "eleven bytes", bytes: good.subarray(0, 11), outcome: Outcome.NOT_A_MESSAGE, exit: Exit.NOT_A_MESSAGE },
    ];
    for (const c of cases) {
        const read = await settled(readMessage(c.bytes, c.key ?? KEY));
        if (c.outcome)
            assert.equal(read.outcome, c.outcome, c.label);
        else
            assert.ok([Outcome.DAMAGED, Outcome.NOT_A_MESSAGE].includes(read.outcome), c.label);
        assert.equal(read.text, undefined, `${c.label}: nothing is shown`);
        const file = path.join(folder, "case.slp");
        fs.rmSync(file, { force: true });
        fs.writeFileSync(file, c.bytes);
        assert.equal(cli(["decrypt", file], { key: c.key ?? KEY }).status, c.exit, `${c.label} in sealpost-cli`);
    }
});
