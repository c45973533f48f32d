// The Sealpost message format, for the page and its tests. No page code here.
//
// How it reports: a function returns its value, or throws a MessageError,
// the one error of this module. Its fields are set when it is made: outcome
// (one of Outcome: WRONG_KEY, DAMAGED, NOT_A_MESSAGE, UNVERIFIED, REFUSED,
// FAILED), reason (from a closed list: ArmorError for a refused armored
// block, Refusal for what cannot be written or read at all), stage (where a
// reader stopped, one of Stage), line (of an armored text) and detail (for
// tests and logs, never shown). readMessage returns the message read (and
// an unverified one only when asked to); writeMessage returns the message
// file or its armored text; decodeArmored returns the bytes of a block.
// Anything else thrown is a fault of the code, not of the input. The
// callers (the page's worker) choose the words from the program texts.
export { Outcome, MessageError } from "./outcome.js";
export { readMessage, writeMessage, messageFileBytes, Refusal, Stage } from "./message.js";
export { normalizeKey, significantLength, keyChecksum, cipherKeyBytes } from "./key.js";
export { encodeArmored, decodeArmored, holdsBlock, ArmorError, BEGIN_LINE, END_LINE } from "./armor.js";
export { safeReceivedFileName } from "./container.js";
export { loadLibraries, releaseLibraries } from "./libs.js";
export * as limits from "./limits.js";
export { DEFAULT_OPS, DEFAULT_MEM } from "./cipher.js";
