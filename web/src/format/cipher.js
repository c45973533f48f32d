// The cipher stage: a 128-byte header (magic, version, Argon2id cost, salt,
// stream header, key check, checksum) and the chunks of an
// XChaCha20-Poly1305 secretstream, all through libsodium.
import { freeStreamState } from "./libs.js";
import { MessageError, Outcome, damaged, notAMessage, wipe } from "./outcome.js";

export const HEADER_SIZE = 128;
export const CHUNK_SIZE = 64 * 1024;
const TAG_BYTES = 17;
const CIPHER_CHUNK = CHUNK_SIZE + TAG_BYTES;
const MAGIC = [0x53, 0x4c, 0x50, 0x43, 0x49, 0x50, 0x48, 0x1a]; // "SLPCIPH" 1A
const MAJOR_VERSION = 1;
const KDF_ARGON2ID13 = 1;
const OFF_OPS = 12, OFF_MEM = 16, OFF_SALT = 24, OFF_STREAM = 40, OFF_KEY_CHECK = 64, OFF_CHECKSUM = 96;
const KDF_CONTEXT = "SLPFCIPH";

// What the format allows, and what this version writes and reads at most.
export const MIN_OPS = 1, MAX_OPS = 10;
export const MIN_MEM = 8192, MAX_MEM = 1024 * 1024 * 1024;
export const DEFAULT_OPS = 3, DEFAULT_MEM = 256 * 1024 * 1024;

function costAccepted(ops, mem, limits) {
    return ops >= MIN_OPS && ops <= MAX_OPS && mem >= MIN_MEM && mem <= MAX_MEM
        && ops <= limits.ops && mem <= limits.mem;
}

function sameBytes(sodium, a, b) {
    return a.length === b.length && sodium.memcmp(a, b);
}

// The stream key and the key-check key from the cipher key and the salt.
function deriveKeys(sodium, keyBytes, salt, ops, mem) {
    let master;
    try {
        master = sodium.crypto_pwhash(32, keyBytes, salt, ops, mem, sodium.crypto_pwhash_ALG_ARGON2ID13);
    } catch (e) {
        // Not the file's fault (most often too little memory): a failure of
        // its own, never reported as damage.
        throw new MessageError(Outcome.FAILED, { detail: `the key derivation failed: ${e?.message || e}` });
    }
    const streamKey = sodium.crypto_kdf_derive_from_key(32, 1, KDF_CONTEXT, master);
    const checkKey = sodium.crypto_kdf_derive_from_key(32, 2, KDF_CONTEXT, master);
    wipe(master);
    return { streamKey, checkKey };
}

function readUint64(header, offset) {
    const view = new DataView(header.buffer, header.byteOffset, header.byteLength);
    return Number(view.getBigUint64(offset, true));
}

// Judges the header in the program's order, before anything slow is done:
// magic, length, major version, checksum, derivation, reserved byte, cost.
export function readCipherHeader(sodium, stage, limits = { ops: DEFAULT_OPS, mem: DEFAULT_MEM }) {
    if (stage.length < MAGIC.length || MAGIC.some((b, i) => stage[i] !== b))
        throw notAMessage("no cipher magic");
    if (stage.length < HEADER_SIZE)
        throw damaged("cut short within the cipher header");
    const header = stage.subarray(0, HEADER_SIZE);
    if (header[8] !== MAJOR_VERSION)
        throw damaged("unsupported major version");
    const sum = sodium.crypto_generichash(32, header.subarray(0, OFF_CHECKSUM), null);
    if (!sameBytes(sodium, sum, header.subarray(OFF_CHECKSUM)))
        throw damaged("cipher header checksum");
    const ops = new DataView(header.buffer, header.byteOffset).getUint32(OFF_OPS, true);
    const mem = readUint64(header, OFF_MEM);
    if (header[10] !== KDF_ARGON2ID13 || header[11] !== 0 || !costAccepted(ops, mem, limits))
        throw damaged("unsupported derivation or cost");
    return { header, ops, mem };
}

// The deciphered bytes of a cipher stage, or a MessageError.
export function decipher(sodium, stage, keyBytes, limits) {
    const { header, ops, mem } = readCipherHeader(sodium, stage, limits);
    const { streamKey, checkKey } = deriveKeys(sodium, keyBytes, header.subarray(OFF_SALT, OFF_STREAM), ops, mem);
    let state = 0;
    const parts = [];
    try {
        const check = sodium.crypto_generichash(32, header.subarray(0, OFF_KEY_CHECK), checkKey);
        if (!sameBytes(sodium, check, header.subarray(OFF_KEY_CHECK, OFF_CHECKSUM)))
            throw new MessageError(Outcome.WRONG_KEY);
        try {
            state = sodium.crypto_secretstream_xchacha20poly1305_init_pull(header.subarray(OFF_STREAM, OFF_KEY_CHECK), streamKey);
        } catch (e) {
            throw damaged("stream header refused");
        }
        let total = 0;
        let at = HEADER_SIZE;
        for (let first = true; ; first = false) {
            const chunk = stage.subarray(at, Math.min(at + CIPHER_CHUNK, stage.length));
            at += chunk.length;
            if (chunk.length < TAG_BYTES)
                throw damaged("the stream ends before its final chunk");
            let pulled;
            try {
                pulled = sodium.crypto_secretstream_xchacha20poly1305_pull(state, chunk, first ? header : null);
            } catch (e) {
                pulled = false;
            }
            if (!pulled)
                throw damaged("a chunk failed authentication");
            const { message, tag } = pulled;
            if (tag !== sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
                && tag !== sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
                wipe(message);
                throw damaged("unknown chunk tag");
            }
            parts.push(message);
            total += message.length;
            if (tag === sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
                if (at < stage.length)
                    throw damaged("bytes after the final chunk");
                break;
            }
            if (chunk.length < CIPHER_CHUNK)
                throw damaged("the stream ends without a final chunk");
        }
        const plain = new Uint8Array(total);
        let to = 0;
        for (const part of parts) {
            plain.set(part, to);
            to += part.length;
        }
        return plain;
    } catch (e) {
        if (e instanceof MessageError)
            throw e;
        throw damaged(String(e && e.message));
    } finally {
        wipe(streamKey);
        wipe(checkKey);
        freeStreamState(sodium, state);
        parts.forEach(wipe);
    }
}

// The cipher stage of `plain`, with this version's cost (or the given one).
export function encipher(sodium, plain, keyBytes, cost = { ops: DEFAULT_OPS, mem: DEFAULT_MEM }) {
    const header = new Uint8Array(HEADER_SIZE);
    header.set(MAGIC, 0);
    header[8] = MAJOR_VERSION;
    header[9] = 0;
    header[10] = KDF_ARGON2ID13;
    header[11] = 0;
    const view = new DataView(header.buffer);
    view.setUint32(OFF_OPS, cost.ops, true);
    view.setBigUint64(OFF_MEM, BigInt(cost.mem), true);
    header.set(sodium.randombytes_buf(16), OFF_SALT);
    const { streamKey, checkKey } = deriveKeys(sodium, keyBytes, header.subarray(OFF_SALT, OFF_STREAM), cost.ops, cost.mem);
    let pushed = null;
    try {
        pushed = sodium.crypto_secretstream_xchacha20poly1305_init_push(streamKey);
        header.set(pushed.header, OFF_STREAM);
        header.set(sodium.crypto_generichash(32, header.subarray(0, OFF_KEY_CHECK), checkKey), OFF_KEY_CHECK);
        header.set(sodium.crypto_generichash(32, header.subarray(0, OFF_CHECKSUM), null), OFF_CHECKSUM);
        // A stage whose length is a multiple of the chunk size ends with a full
        // FINAL chunk; an empty one is a single empty FINAL chunk.
        const chunks = Math.max(1, Math.ceil(plain.length / CHUNK_SIZE));
        const out = new Uint8Array(HEADER_SIZE + plain.length + chunks * TAG_BYTES);
        out.set(header, 0);
        let to = HEADER_SIZE;
        for (let i = 0; i < chunks; i++) {
            const last = i === chunks - 1;
            const piece = plain.subarray(i * CHUNK_SIZE, Math.min((i + 1) * CHUNK_SIZE, plain.length));
            const sealed = sodium.crypto_secretstream_xchacha20poly1305_push(pushed.state, piece, i === 0 ? header : null,
                last ? sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL : sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
            out.set(sealed, to);
            to += sealed.length;
        }
        return out;
    } finally {
        wipe(streamKey);
        wipe(checkKey);
        freeStreamState(sodium, pushed?.state);
    }
}
