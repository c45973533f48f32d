// The container inside the compressed stage: text length (5 digits), text,
// name length (3 digits), name, the appended file or filler, and the MD5 of
// all of it as upper-case hexadecimal.
import SparkMD5 from "spark-md5";
import {
    DIGEST_LENGTH, FILLER_MAX_LENGTH, FILLER_MIN_LENGTH, MAX_NAME_BYTES, MAX_NAME_CHARACTERS,
    MAX_SAVED_NAME_BYTES, NEUTRAL_FILE_NAME,
} from "./limits.js";
import { damaged } from "./outcome.js";
import { randomInteger } from "./random.js";

const encoder = new TextEncoder();
const ASCII_ZERO = 0x30;

export function md5Hex(bytes) {
    return SparkMD5.ArrayBuffer.hash(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)).toUpperCase();
}

function paddedNumber(value, width) {
    return encoder.encode(String(value).padStart(width, "0").slice(-width));
}

// The number spelled by a field's leading decimal digits (0 when it starts
// with something else).
function leadingNumber(field) {
    let value = 0;
    for (const b of field) {
        if (b < ASCII_ZERO || b > ASCII_ZERO + 9)
            break;
        value = value * 10 + (b - ASCII_ZERO);
    }
    return value;
}

// Filler for a message without a file: 20,000 to 50,000 bytes of 1..254.
export function makeFiller(sodium) {
    const filler = new Uint8Array(randomInteger(sodium, FILLER_MIN_LENGTH, FILLER_MAX_LENGTH));
    for (let i = 0; i < filler.length; i++)
        filler[i] = 1 + sodium.randombytes_uniform(254);
    return filler;
}

// The container of a text (UTF-8 bytes, CR LF) and a file name (UTF-8
// bytes, empty for none) with the data that follows them.
export function buildContainer(textBytes, nameBytes, data) {
    const head = [paddedNumber(textBytes.length, 5), textBytes, paddedNumber(nameBytes.length, 3), nameBytes, data];
    const bodyLength = head.reduce((n, part) => n + part.length, 0);
    const container = new Uint8Array(bodyLength + DIGEST_LENGTH);
    let at = 0;
    for (const part of head) {
        container.set(part, at);
        at += part.length;
    }
    container.set(encoder.encode(md5Hex(container.subarray(0, bodyLength))), bodyLength);
    return container;
}

// The digest check: { body, verified }; damaged when the container is too
// short to hold a digest.
export function checkDigest(container) {
    if (container.length < DIGEST_LENGTH)
        throw damaged("container shorter than its digest");
    const body = container.subarray(0, container.length - DIGEST_LENGTH);
    const digest = container.subarray(container.length - DIGEST_LENGTH);
    const expected = encoder.encode(md5Hex(body));
    return { body, verified: expected.every((b, i) => digest[i] === b) };
}

// Text, name and data of a container body; damaged when a length field
// points past the end.
export function parseContainerBody(body) {
    let at = 0;
    // A field of `width` digits and the bytes it counts.
    const field = (width, what) => {
        if (body.length - at < width)
            throw damaged(`no room for the ${what} length`);
        const length = leadingNumber(body.subarray(at, at + width));
        at += width;
        if (length > body.length - at)
            throw damaged(`the ${what} length points past the end`);
        at += length;
        return body.subarray(at - length, at);
    };
    const text = field(5, "text");
    const name = field(3, "name");
    return { text, name, data: name.length > 0 ? body.subarray(at) : null };
}

// The text as the container holds it: line breaks as CR LF.
export function textToContainer(text) {
    return encoder.encode(text.replace(/\r\n|\r|\n/g, "\r\n"));
}

// The text of a container with LF line breaks.
export function textFromContainer(bytes) {
    return new TextDecoder().decode(bytes).replace(/\r\n|\r/g, "\n");
}

// A file name lower-cased one character at a time, as the container holds
// it; a character whose lower case is several characters ("İ") stays.
export function lowerCaseName(name) {
    let out = "";
    for (const ch of name) {
        const lower = ch.toLowerCase();
        out += [...lower].length === 1 ? lower : ch;
    }
    return out;
}

// Whether a name fits the container: at most 990 characters and 999 bytes.
export function nameFits(name) {
    return name.length <= MAX_NAME_CHARACTERS && encoder.encode(name).length <= MAX_NAME_BYTES;
}

const HIDDEN = /^[\p{Cf}\p{Zl}\p{Zp}\p{Co}\p{Cn}]$/u;
const CONTROL = /\p{Cc}/u;

function isLoneSurrogate(ch) {
    const c = ch.charCodeAt(0);
    return ch.length === 1 && c >= 0xd800 && c <= 0xdfff;
}

function utf8Length(ch) {
    const c = ch.codePointAt(0);
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The longest start of s that takes at most `bytes` bytes as UTF-8, cut
// between characters.
function utf8Prefix(s, bytes) {
    let used = 0;
    let out = "";
    for (const ch of s) {
        const length = utf8Length(ch);
        if (used + length > bytes)
            break;
        used += length;
        out += ch;
    }
    return out;
}

const MAX_KEPT_EXTENSION_BYTES = 32;

function shortenedFileName(s) {
    if (encoder.encode(s).length <= MAX_SAVED_NAME_BYTES)
        return s;
    const dot = s.lastIndexOf(".");
    const extension = dot > 0 ? s.slice(dot) : "";
    const extensionBytes = encoder.encode(extension).length;
    if (!extension || extensionBytes > MAX_KEPT_EXTENSION_BYTES)
        return utf8Prefix(s, MAX_SAVED_NAME_BYTES);
    return utf8Prefix(s.slice(0, dot), MAX_SAVED_NAME_BYTES - extensionBytes) + extension;
}

// The name a received file is saved under: no folder, no control,
// invisible or direction-changing characters, neither hidden nor taken for
// an option, short enough for any file system.
export function safeReceivedFileName(nameBytes) {
    let s = new TextDecoder().decode(nameBytes);
    const cut = Math.max(s.lastIndexOf("/"), s.lastIndexOf("\\"));
    if (cut >= 0)
        s = s.slice(cut + 1);
    if (CONTROL.test(s))
        return NEUTRAL_FILE_NAME;
    let cleaned = "";
    for (const ch of s)
        cleaned += isLoneSurrogate(ch) || HIDDEN.test(ch) ? "_" : ch;
    cleaned = cleaned.replace(/^[.-]+/, "");
    if (!cleaned)
        return NEUTRAL_FILE_NAME;
    return shortenedFileName(cleaned);
}
