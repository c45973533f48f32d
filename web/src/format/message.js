// A whole message: read a received message file (either form) and write
// one, through the stages in the program's order.
import { decodeArmored, encodeArmored, holdsBlock } from "./armor.js";
import { decipher, encipher } from "./cipher.js";
import { compress, decompress } from "./compression.js";
import {
    buildContainer, checkDigest, lowerCaseName, makeFiller, nameFits, parseContainerBody,
    safeReceivedFileName, textFromContainer, textToContainer,
} from "./container.js";
import { cipherStageOf, makeDecoyHeader } from "./decoy.js";
import { cipherKeyBytes } from "./key.js";
import { loadLibraries } from "./libs.js";
import { MAX_APPENDED_FILE_BYTES, MAX_ARMORED_TEXT_SIZE, MAX_MESSAGE_FILE_SIZE, MAX_TEXT_BYTES } from "./limits.js";
import { MessageError, Outcome, notAMessage, wipe } from "./outcome.js";

// Why a message could not be written; the page shows the program's text
// for each.
export const Refusal = Object.freeze({
    NO_KEY: "no key",
    EMPTY_TEXT: "empty text",
    TEXT_TOO_LONG: "text too long",
    EMPTY_FILE: "empty file",
    FILE_TOO_LARGE: "file too large",
    NAME_TOO_LONG: "name too long",
});

export class RefusedError extends Error {
    constructor(refusal) {
        super(refusal);
        this.name = "RefusedError";
        this.refusal = refusal;
    }
}

// Where a reader stopped: the page shows the program's text for each.
export const Stage = Object.freeze({
    FILE: "file",
    CIPHER: "cipher",
    COMPRESSION: "compression",
    CONTAINER: "container",
});

function inStage(stage, step) {
    try {
        return step();
    } catch (e) {
        if (e instanceof MessageError && !e.stage)
            e.stage = stage;
        throw e;
    }
}

// The message file's bytes of a received file, decided by its content as
// the program decides: a file in which any line reads as the BEGIN line
// (after white space and quoting) is armored text, such as a mail saved with
// a greeting before the block, and its first block is the message file;
// anything else is the message file itself. Each form has its own bound.
export function messageFileBytes(received) {
    if (holdsBlock(received)) {
        if (received.length > MAX_ARMORED_TEXT_SIZE)
            throw notAMessage("larger than the largest armored text");
        return decodeArmored(received);
    }
    if (received.length > MAX_MESSAGE_FILE_SIZE)
        throw notAMessage("larger than the largest message file");
    return received;
}

// Reads a received message (bytes of a file, or a text holding an armored
// block) with a key as typed. Returns { outcome, text, textField, fileName,
// fileData, verified }: textField is the text as the container holds it
// (UTF-8, CR LF), text the same with LF line breaks; outcome is one of Outcome; text and file only for success (or
// for an unverified message when acceptUnverified is set). fileData is null
// for a message without a file. A refused armored block also gives its
// cause as armorError (one of ArmorError), so that a cut block can be told.
export async function readMessage(received, key, { acceptUnverified = false, limits } = {}) {
    const { sodium, zstd } = await loadLibraries();
    const keyBytes = cipherKeyBytes(key);
    if (!keyBytes)
        throw new RefusedError(Refusal.NO_KEY);
    let deciphered, container;
    try {
        // A string is pasted text: its first armored block is the message.
        const stage = inStage(Stage.FILE, () => cipherStageOf(
            typeof received === "string" ? decodeArmored(received) : messageFileBytes(received)));
        deciphered = inStage(Stage.CIPHER, () => decipher(sodium, stage, keyBytes, limits));
        container = inStage(Stage.COMPRESSION, () => decompress(zstd, deciphered));
        const { body, verified } = inStage(Stage.CONTAINER, () => checkDigest(container));
        if (!verified && !acceptUnverified)
            return { outcome: Outcome.UNVERIFIED, verified: false };
        const parts = inStage(Stage.CONTAINER, () => parseContainerBody(body));
        return {
            outcome: verified ? Outcome.SUCCESS : Outcome.UNVERIFIED,
            verified,
            text: textFromContainer(parts.text),
            textField: parts.text.slice(),
            fileName: parts.data ? safeReceivedFileName(parts.name) : null,
            fileData: parts.data ? parts.data.slice() : null,
        };
    } catch (e) {
        if (e instanceof MessageError)
            return { outcome: e.outcome, stage: e.stage, detail: e.detail, armorError: e.armorError, verified: false };
        throw e;
    } finally {
        wipe(keyBytes);
        wipe(deciphered);
        wipe(container);
    }
}

// Writes a message file: text (trimmed of spaces, never empty), an
// optional file { name, data } and a key as typed. cost is for tests only;
// messages are written with this version's cost. Returns the bytes of the
// message file; armored: true returns the armored text instead.
export async function writeMessage({ text, file = null, key, armored = false, cost }) {
    const { sodium, zstd } = await loadLibraries();
    const trimmed = text.replace(/^ +| +$/g, "");
    if (!trimmed)
        throw new RefusedError(Refusal.EMPTY_TEXT);
    const textBytes = textToContainer(trimmed);
    if (textBytes.length > MAX_TEXT_BYTES)
        throw new RefusedError(Refusal.TEXT_TOO_LONG);
    let nameBytes = new Uint8Array(0);
    let data;
    if (file) {
        if (file.data.length === 0)
            throw new RefusedError(Refusal.EMPTY_FILE);
        if (file.data.length > MAX_APPENDED_FILE_BYTES)
            throw new RefusedError(Refusal.FILE_TOO_LARGE);
        const name = lowerCaseName(file.name);
        if (!nameFits(name))
            throw new RefusedError(Refusal.NAME_TOO_LONG);
        nameBytes = new TextEncoder().encode(name);
        data = file.data;
    } else {
        data = makeFiller(sodium);
    }
    const keyBytes = cipherKeyBytes(key);
    if (!keyBytes)
        throw new RefusedError(Refusal.NO_KEY);
    let container, packed;
    try {
        container = buildContainer(textBytes, nameBytes, data);
        packed = compress(zstd, container);
        const stage = encipher(sodium, packed, keyBytes, cost);
        const decoy = makeDecoyHeader(sodium, stage.length);
        const out = new Uint8Array(decoy.length + stage.length);
        out.set(decoy, 0);
        out.set(stage, decoy.length);
        return armored ? encodeArmored(out) : out;
    } finally {
        wipe(keyBytes);
        wipe(textBytes);
        wipe(container);
        wipe(packed);
    }
}
