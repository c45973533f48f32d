// The Sealpost message format, for the page and its tests. No page code here.
export { Outcome, MessageError } from "./outcome.js";
export { readMessage, writeMessage, messageFileBytes, Refusal, Stage } from "./message.js";
export { normalizeKey, significantLength, keyChecksum, cipherKeyBytes } from "./key.js";
export { encodeArmored, decodeArmored, holdsBlock, ArmorError, BEGIN_LINE, END_LINE } from "./armor.js";
export { safeReceivedFileName } from "./container.js";
export { loadLibraries, releaseLibraries } from "./libs.js";
export * as limits from "./limits.js";
export { DEFAULT_OPS, DEFAULT_MEM } from "./cipher.js";
