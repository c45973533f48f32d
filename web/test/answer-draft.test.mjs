// When the page asks before it is left: while an answer is typed and not
// yet taken away encrypted.
import { test } from "node:test";
import assert from "node:assert/strict";
import { leavingLosesAnswer } from "../src/page/answer-draft.js";

test("leaving asks only while a typed answer has not been taken away encrypted", () => {
    const rows = [
        ["nothing typed", "", null, false],
        ["only spaces and line breaks", "  \n\t ", null, false],
        ["typed, never encrypted", "My answer", null, true],
        ["typed, encrypted and saved", "My answer", "My answer", false],
        ["changed after it was saved", "My answer, longer", "My answer", true],
        ["a space added after it was saved", "My answer ", "My answer", true],
        ["emptied after it was saved", "", "My answer", false],
    ];
    for (const [label, answer, taken, asks] of rows)
        assert.equal(leavingLosesAnswer(answer, taken), asks, label);
});
