// The decoy header before the cipher stage: it makes the file look like the
// start of an archive member. A reader looks at its byte 11 only.
import { HEADER_LENGTH_OFFSET, MAX_MESSAGE_FILE_SIZE, MIN_MESSAGE_FILE_LENGTH } from "./limits.js";
import { notAMessage } from "./outcome.js";
import { randomInteger } from "./random.js";

const EXTENSIONS = ["doc", "xls", "txt", "xml", "prn", "pdf", "ppt", "rtf", "odt", "ods", "lwp"];

// The cipher stage of a message file; refuses what cannot be a message.
export function cipherStageOf(file) {
    if (file.length > MAX_MESSAGE_FILE_SIZE)
        throw notAMessage("larger than the largest message file");
    if (file.length < MIN_MESSAGE_FILE_LENGTH || file[HEADER_LENGTH_OFFSET] >= file.length)
        throw notAMessage("too short, or the header length points past the end");
    return file.subarray(file[HEADER_LENGTH_OFFSET]);
}

// numerator / denominator rounded to the nearest whole number, a tie going
// to the even neighbour.
function roundHalfEven(numerator, denominator) {
    let quotient = Math.floor(numerator / denominator);
    const twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice === denominator && quotient % 2 !== 0))
        quotient += 1;
    return quotient;
}

// A new decoy header for a cipher stage of cipherLength bytes, every field
// drawn within its range.
export function makeDecoyHeader(sodium, cipherLength) {
    const n = randomInteger(sodium, 3, 8);
    const header = new Uint8Array(34 + n);
    const view = new DataView(header.buffer);
    header.set([0x50, 0x4b, 0x03, 0x04], 0);
    view.setUint16(4, 20, true);
    view.setUint16(6, sodium.randombytes_uniform(2) ? 2 : 0, true);
    view.setUint16(8, sodium.randombytes_uniform(5) === 0 ? 8 : 0, true);
    header[10] = randomInteger(sodium, 0, 255);
    header[11] = 34 + n;
    header[12] = randomInteger(sodium, 52, 64);
    header[13] = randomInteger(sodium, 60, 64);
    header.set(sodium.randombytes_buf(4), 14);
    const q = randomInteger(sodium, 5, 15);
    const p = randomInteger(sodium, 40, 75);
    const uncompressed = Math.min(roundHalfEven(cipherLength * (100 + q), 100), 0xffffffff);
    view.setUint32(18, roundHalfEven(uncompressed * p, 100), true);
    view.setUint32(22, uncompressed, true);
    view.setUint16(26, n + 4, true);
    view.setUint16(28, randomInteger(sodium, 1, 126), true);
    for (let i = 0; i < n; i++)
        header[30 + i] = 0x61 + sodium.randombytes_uniform(26);
    const extension = EXTENSIONS[sodium.randombytes_uniform(EXTENSIONS.length)];
    header.set(new TextEncoder().encode("." + extension), 30 + n);
    return header;
}
