// The page's worker: every slow step (key derivation, deciphering,
// compression) runs here, so the page stays responsive.
import { Outcome, RefusedError, readMessage, writeMessage } from "../format/index.js";

// An unverified message waits here until the person decides to see it.
let pending = null;

function wipePending() {
    if (pending?.fileData)
        pending.fileData.fill(0);
    pending = null;
}

function reply(id, result) {
    const transfer = result.fileData ? [result.fileData.buffer] : result.bytes ? [result.bytes.buffer] : [];
    self.postMessage({ id, ...result }, transfer);
}

async function handle({ id, op, received, key, text, file }) {
    try {
        if (op === "decrypt") {
            wipePending();
            const result = await readMessage(received, key, { acceptUnverified: true });
            if (received instanceof Uint8Array)
                received.fill(0);
            if (result.outcome === Outcome.UNVERIFIED && result.text !== undefined) {
                pending = result;
                reply(id, { outcome: Outcome.UNVERIFIED, pending: true });
                return;
            }
            delete result.textField;
            reply(id, result);
        } else if (op === "reveal") {
            const result = pending || { outcome: Outcome.UNVERIFIED };
            pending = null;
            delete result.textField;
            reply(id, result);
        } else if (op === "discard") {
            wipePending();
            reply(id, { discarded: true });
        } else if (op === "encrypt") {
            const bytes = await writeMessage({ text, file, key });
            if (file)
                file.data.fill(0);
            reply(id, { bytes });
        }
    } catch (e) {
        if (e instanceof RefusedError)
            reply(id, { refusal: e.refusal });
        else
            reply(id, { failure: String(e?.message || e) });
    }
}

self.onmessage = (event) => handle(event.data);
