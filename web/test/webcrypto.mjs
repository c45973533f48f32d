// libsodium's module build draws its randomness from globalThis.crypto,
// which Node.js 18 (Debian 12's) offers only as node:crypto's webcrypto.
// Imported first by every test file.
import { webcrypto } from "node:crypto";

if (!globalThis.crypto?.getRandomValues)
    globalThis.crypto = webcrypto;
