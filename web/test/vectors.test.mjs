// Every vector of the test-vector kit, read by the format module: the
// outcome, the text's hash and the saved file's name and hash must be
// exactly those the kit expects. Every body goes in as the bytes of a chosen
// file, which the reader tells apart by content; an armored body also goes
// in as pasted text.
import "./webcrypto.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { readMessage } from "../src/format/index.js";
import { settled } from "./settled.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const kit = process.env.SEALPOST_VECTORS_DIR || path.resolve(here, "../../tests/vectors");

function parseVector(bytes) {
    const split = bytes.indexOf("\n\n");
    assert.ok(split > 0, "a vector has header lines and a body");
    const fields = {};
    for (const line of bytes.subarray(0, split).toString("utf8").split("\n")) {
        const colon = line.indexOf(": ");
        fields[line.slice(0, colon)] = line.slice(colon + 2);
    }
    return { fields, body: new Uint8Array(bytes.subarray(split + 2)) };
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

const vectors = fs.readdirSync(kit).filter((name) => name.endsWith(".vec")).sort();

test("the kit is there", () => {
    assert.ok(vectors.length >= 100, `vectors found in ${kit}: ${vectors.length}`);
});

for (const name of vectors) {
    test(name, async () => {
        const { fields, body } = parseVector(fs.readFileSync(path.join(kit, name)));
        const inputs = [["as a file", body]];
        if (fields.form === "armored")
            inputs.push(["as pasted text", new TextDecoder().decode(body)]);
        for (const [how, input] of inputs) {
            const result = await settled(readMessage(input, fields.key));
            assert.equal(result.outcome, fields.expect, `${how}: ${fields.about} (${result.detail || ""})`);
            if (fields.refusal !== undefined)
                assert.equal(result.reason, fields.refusal, `${how}: the cause of the refusal`);
            if (fields.expect !== "success") {
                assert.equal(result.text, undefined, `${how}: nothing is read from a refused message`);
                continue;
            }
            assert.equal(sha256(result.textField), fields["text-sha256"], how);
            assert.equal(result.fileName ?? undefined, fields["file-name"], how);
            if (fields["file-name"] !== undefined)
                assert.equal(sha256(result.fileData), fields["file-sha256"], how);
        }
    });
}
