// The libraries the format rests on, loaded once: libsodium (Argon2id, BLAKE2b,
// the key derivation and the XChaCha20-Poly1305 stream) and zstd, both as
// WebAssembly inside their packages.
import sodiumModule from "libsodium-wrappers-sumo";
import { Zstd } from "@hpcc-js/wasm-zstd";

let loaded;

export function loadLibraries() {
    if (!loaded) {
        loaded = Promise.all([sodiumModule.ready, Zstd.load()]).then(([, zstd]) => ({
            sodium: sodiumModule,
            zstd,
        }));
    }
    return loaded;
}
