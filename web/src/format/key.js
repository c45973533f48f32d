// The key as a person types it, turned into the cipher key, and its
// four-digit checksum.

const DROPPED = /^[\p{Cc}\p{Cf}\p{Z}]$/u;

// Upper case of one character on its own: a character whose upper case is
// several characters ("ß", "ᾳ") stays as it is, as in the program.
function upperOne(ch) {
    const upper = ch.toUpperCase();
    return [...upper].length === 1 ? upper : ch;
}

// NFC; controls, format characters and white space dropped; each character
// upper-cased on its own; NFC once more.
export function normalizeKey(key) {
    if (!key)
        return "";
    let kept = "";
    for (const ch of key.normalize("NFC")) {
        if (!DROPPED.test(ch))
            kept += upperOne(ch);
    }
    return kept.normalize("NFC");
}

// The number of characters that count, as the key rules count them (UTF-16
// code units of the normalised key).
export function significantLength(key) {
    return normalizeKey(key).length;
}

// UTF-8 of a string in which a lone surrogate becomes "?".
export function utf8WithLoneSurrogatesAsQuestionMarks(s) {
    return new TextEncoder().encode(s.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "?"));
}

// The normalised key repeated and cut to 64 UTF-16 code units, as UTF-8
// bytes; null when nothing of the key counts. The caller wipes the bytes.
export function cipherKeyBytes(key) {
    const normalized = normalizeKey(key);
    if (!normalized)
        return null;
    let repeated = "";
    while (repeated.length < 64)
        repeated += normalized.slice(0, 64 - repeated.length);
    return utf8WithLoneSurrogatesAsQuestionMarks(repeated);
}

let crcTable;

function crc32OfLowBytes(text) {
    if (!crcTable) {
        crcTable = new Uint32Array(256);
        for (let n = 0; n < 256; n++) {
            let c = n;
            for (let bit = 0; bit < 8; bit++)
                c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
            crcTable[n] = c >>> 0;
        }
    }
    let crc = 0xffffffff;
    for (let i = 0; i < text.length; i++)
        crc = (crcTable[(crc ^ text.charCodeAt(i)) & 0xff] ^ (crc >>> 8)) >>> 0;
    return (crc ^ 0xffffffff) >>> 0;
}

// The checksum shown beside the key: 1000..9999, the same on both sides.
export function keyChecksum(key) {
    const signed = crc32OfLowBytes(normalizeKey(key)) | 0;
    return Math.abs(signed % 9000) + 1000;
}
