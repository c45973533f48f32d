// The armored form: the message file's bytes as Base64 in lines of 64
// characters between a BEGIN and an END line, for the body of a mail. The
// reader takes exactly what mail programs do to such a block (CR LF, white
// space around lines, reply quoting) and refuses everything else.
import { MAX_MESSAGE_FILE_SIZE } from "./limits.js";
import { MessageError, Outcome } from "./outcome.js";

export const BEGIN_LINE = "-----BEGIN SEALPOST MESSAGE-----";
export const END_LINE = "-----END SEALPOST MESSAGE-----";
const LINE_CHARACTERS = 64;
const BYTES_PER_LINE = LINE_CHARACTERS / 4 * 3;
const MAX_SURROUNDING_WHITE_SPACE = 64;
// Many mail services cut or refuse a mail body longer than about this; a
// longer armored text is still given, with the advice to send the message
// file as an attachment instead. The program's number.
export const MAIL_BODY_WARNING_SIZE = 100000;

// Whether an armored text (a string of its ASCII characters) is too long for
// many mail bodies.
export function tooLargeForMailBody(armored) {
    return armored.length > MAIL_BODY_WARNING_SIZE;
}

const LF = 0x0a, CR = 0x0d, SPACE = 0x20, TAB = 0x09, QUOTE = 0x3e, PAD = 0x3d;
const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const BASE64_VALUE = new Int16Array(256).fill(-1);
for (let i = 0; i < BASE64_ALPHABET.length; i++)
    BASE64_VALUE[BASE64_ALPHABET.charCodeAt(i)] = i;

const encoder = new TextEncoder();
const BEGIN_BYTES = encoder.encode(BEGIN_LINE);
const END_BYTES = encoder.encode(END_LINE);

// Why a block was refused.
export const ArmorError = Object.freeze({
    NO_BLOCK: "no block",
    NO_END_LINE: "no END line",
    FOREIGN_LINE: "foreign line",
    BAD_BASE64: "bad Base64",
    TOO_LARGE: "too large",
});

function base64Encode(bytes) {
    let out = "";
    for (let i = 0; i < bytes.length; i += 3) {
        const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
        out += BASE64_ALPHABET[(n >> 18) & 63] + BASE64_ALPHABET[(n >> 12) & 63]
            + (i + 1 < bytes.length ? BASE64_ALPHABET[(n >> 6) & 63] : "=")
            + (i + 2 < bytes.length ? BASE64_ALPHABET[n & 63] : "=");
    }
    return out;
}

// The armored text of a message file, lines ending in LF.
export function encodeArmored(bytes) {
    const lines = [BEGIN_LINE];
    for (let at = 0; at < bytes.length; at += BYTES_PER_LINE)
        lines.push(base64Encode(bytes.subarray(at, Math.min(at + BYTES_PER_LINE, bytes.length))));
    lines.push(END_LINE);
    return lines.join("\n") + "\n";
}

function sameBytes(view, bytes) {
    if (view.length !== bytes.length)
        return false;
    for (let i = 0; i < bytes.length; i++) {
        if (view[i] !== bytes[i])
            return false;
    }
    return true;
}

// One line without its line end, taken apart: quoting, content and the
// white space around it. CR LF and LF end a line, a lone CR does not.
function readLine(line) {
    let end = line.length;
    if (end > 0 && line[end - 1] === CR)
        end -= 1;
    let at = 0, quoting = 0, spaceBefore = 0;
    while (at < end && (line[at] === SPACE || line[at] === TAB || line[at] === QUOTE)) {
        if (line[at] === QUOTE)
            quoting += 1;
        else
            spaceBefore += 1;
        at += 1;
    }
    let spaceAfter = 0;
    while (end > at && (line[end - 1] === SPACE || line[end - 1] === TAB)) {
        end -= 1;
        spaceAfter += 1;
    }
    return { quoting, spaceBefore, spaceAfter, content: line.subarray(at, end) };
}

function* linesOf(text) {
    let at = 0;
    while (at < text.length) {
        let end = text.indexOf(LF, at);
        if (end < 0)
            end = text.length;
        yield text.subarray(at, end);
        at = end + 1;
    }
}

// White space, line ends and reply quoting: what a line that adds nothing
// to a text holds.
function isBlank(b) {
    return b === SPACE || b === TAB || b === CR || b === LF || b === QUOTE;
}

// Just past the last character of a text that is not blank.
function contentEndOf(bytes) {
    let end = bytes.length;
    while (end > 0 && isBlank(bytes[end - 1]))
        end -= 1;
    return end;
}

function isBase64Character(b) {
    return BASE64_VALUE[b] >= 0 || b === PAD;
}

function refused(cause, line) {
    return new MessageError(Outcome.NOT_A_MESSAGE, { reason: cause, line, detail: "armored block refused" });
}

function asBytes(text) {
    return typeof text === "string" ? encoder.encode(text) : text;
}

// The message file's bytes from the first block in a text (a string or
// UTF-8 bytes); throws a "not a message" MessageError whose reason is one
// of ArmorError and whose line is the line it is about. A text
// that ends inside the block, before any END line, was cut (NO_END_LINE)
// whatever its last line holds; blank lines after it do not count.
export function decodeArmored(text, maxBytes = MAX_MESSAGE_FILE_SIZE) {
    const bytes = asBytes(text);
    const lines = linesOf(bytes);
    const contentEnd = contentEndOf(bytes);
    let at = 0; // where the line after the one last taken starts
    let number = 0;
    let line = null;
    // A plain loop: leaving a for-of would close the generator.
    for (let next = lines.next(); !next.done; next = lines.next()) {
        number += 1;
        at += next.value.length + 1;
        const read = readLine(next.value);
        if (sameBytes(read.content, BEGIN_BYTES)) {
            line = read;
            break;
        }
    }
    if (!line)
        throw refused(ArmorError.NO_BLOCK, 0);
    const beginNumber = number;
    const quoting = line.quoting;
    const tooMuchSpace = (l) => l.spaceBefore > MAX_SURROUNDING_WHITE_SPACE || l.spaceAfter > MAX_SURROUNDING_WHITE_SPACE;
    if (tooMuchSpace(line))
        throw refused(ArmorError.FOREIGN_LINE, beginNumber);
    const kept = [];
    let characters = 0;
    let lastLineSeen = false;
    for (;;) {
        const next = lines.next();
        if (next.done)
            throw refused(ArmorError.NO_END_LINE, beginNumber);
        number += 1;
        at += next.value.length + 1;
        const read = readLine(next.value);
        // The text's last line, and not the END line: the block was cut,
        // whatever that line holds (perhaps half of a line of Base64).
        if (at >= contentEnd && !sameBytes(read.content, END_BYTES))
            throw refused(ArmorError.NO_END_LINE, beginNumber);
        if (read.quoting !== quoting || tooMuchSpace(read))
            throw refused(ArmorError.FOREIGN_LINE, number);
        const content = read.content;
        if (sameBytes(content, END_BYTES))
            break;
        if (content.length === 0 || !content.every(isBase64Character))
            throw refused(ArmorError.FOREIGN_LINE, number);
        if (lastLineSeen)
            throw refused(ArmorError.BAD_BASE64, number);
        const padding = content.length >= 2 && content[content.length - 1] === PAD && content[content.length - 2] === PAD ? 2
            : content[content.length - 1] === PAD ? 1 : 0;
        if (content.subarray(0, content.length - padding).includes(PAD))
            throw refused(ArmorError.BAD_BASE64, number);
        if (content.length !== LINE_CHARACTERS || padding > 0) {
            if (content.length % 4 !== 0 || content.length > LINE_CHARACTERS)
                throw refused(ArmorError.BAD_BASE64, number);
            lastLineSeen = true;
        }
        // The bound is checked before the line is kept, so a block of any
        // length costs no more than the bound's worth of lines.
        if (Math.floor((characters + content.length) / 4) * 3 - padding > maxBytes)
            throw refused(ArmorError.TOO_LARGE, number);
        kept.push(content);
        characters += content.length;
    }
    return decodeBase64Strictly(kept, characters, beginNumber);
}

// Decodes the kept lines. Padding can only stand at the end of the last
// line (the lines were checked for that); only Base64 that encodes back to
// the same characters is taken, so there are no stray bits before it.
function decodeBase64Strictly(kept, characters, beginNumber) {
    const all = new Uint8Array(characters);
    let at = 0;
    for (const part of kept) {
        all.set(part, at);
        at += part.length;
    }
    let padding = 0;
    while (padding < characters && all[characters - 1 - padding] === PAD)
        padding += 1;
    const out = new Uint8Array(characters / 4 * 3 - padding);
    let bits = 0, value = 0, to = 0;
    for (let i = 0; i < characters - padding; i++) {
        value = (value << 6) | BASE64_VALUE[all[i]];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[to++] = (value >> bits) & 0xff;
        }
    }
    if (base64Encode(out) !== new TextDecoder().decode(all))
        throw refused(ArmorError.BAD_BASE64, beginNumber);
    return out;
}

// Whether any line of a text (a string or bytes) reads as the BEGIN line,
// after white space and quoting, as decodeArmored finds it: a received file
// that holds one is read as armored text, with a greeting or anything else
// before the block, and otherwise as the message file itself, whose bytes
// after the decoy header are ciphertext. The program decides the same way.
export function holdsBlock(text) {
    const bytes = asBytes(text);
    // Each place the BEGIN text appears is checked for a line around it of
    // white space, quoting and a line end alone; those walks cover only such
    // characters, none twice, so a text costs one search however long its
    // lines.
    for (let at = indexOfBytes(bytes, BEGIN_BYTES, 0); at >= 0; at = indexOfBytes(bytes, BEGIN_BYTES, at + 1)) {
        let before = at;
        while (before > 0 && (bytes[before - 1] === SPACE || bytes[before - 1] === TAB || bytes[before - 1] === QUOTE))
            before -= 1;
        let after = at + BEGIN_BYTES.length;
        while (after < bytes.length && (bytes[after] === SPACE || bytes[after] === TAB))
            after += 1;
        if (after < bytes.length && bytes[after] === CR && (after + 1 === bytes.length || bytes[after + 1] === LF))
            after += 1;
        const lineStarts = before === 0 || bytes[before - 1] === LF;
        const lineEnds = after === bytes.length || bytes[after] === LF;
        if (lineStarts && lineEnds)
            return true;
    }
    return false;
}

function indexOfBytes(bytes, pattern, from) {
    const first = pattern[0];
    for (let at = bytes.indexOf(first, from); at >= 0 && at + pattern.length <= bytes.length; at = bytes.indexOf(first, at + 1)) {
        let i = 1;
        while (i < pattern.length && bytes[at + i] === pattern[i])
            i += 1;
        if (i === pattern.length)
            return at;
    }
    return -1;
}
