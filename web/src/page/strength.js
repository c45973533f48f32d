// How hard a new key is to guess, estimated with zxcvbn-ts and its English
// and German dictionaries, as the program estimates it: on the key's
// significant characters in lower case, since spaces and letter case do not
// make a key harder to guess. A key scoring below 3 is weak; it is only
// warned about, never refused.
import { ZxcvbnFactory } from "@zxcvbn-ts/core";
import * as common from "@zxcvbn-ts/language-common";
import * as english from "@zxcvbn-ts/language-en";
import * as german from "@zxcvbn-ts/language-de";
import { normalizeKey } from "../format/key.js";

export const WEAK_BELOW_SCORE = 3;

let estimator = null;

// The kind of pattern that covers most of a weak key: "repeated",
// "sequence", "common", "date" or "short"; null for a key that is not weak.
export function weakness(key) {
    const significant = normalizeKey(key).toLowerCase();
    if (!significant)
        return "short";
    estimator ??= new ZxcvbnFactory({
        graphs: common.adjacencyGraphs,
        dictionary: { ...common.dictionary, ...english.dictionary, ...german.dictionary },
    });
    const result = estimator.check(significant);
    if (result.score >= WEAK_BELOW_SCORE)
        return null;
    let widest = null;
    for (const match of result.sequence) {
        if (match.pattern === "bruteforce")
            continue;
        if (!widest || match.j - match.i > widest.j - widest.i)
            widest = match;
    }
    switch (widest?.pattern) {
    case "repeat": return "repeated";
    case "sequence":
    case "spatial": return "sequence";
    case "dictionary": return "common";
    case "date":
    case "regex": return "date";
    default: return "short";
    }
}
