// The page's worker: every slow step (key derivation, deciphering,
// compression) runs here, so the page stays responsive. The page ends it
// after every run and starts a fresh one, so that nothing of a run stays in
// its memory.
import { MessageError, Outcome, readMessage, writeMessage } from "../format/index.js";

// An unverified message waits here until the person decides to see it.
let pending = null;

function reply(id, result) {
    const transfer = result.fileData ? [result.fileData.buffer] : result.bytes ? [result.bytes.buffer] : [];
    self.postMessage({ id, ...result }, transfer);
}

async function handle({ id, op, received, key, text, file }) {
    try {
        if (op === "decrypt") {
            pending = null;
            try {
                const result = await readMessage(received, key, { acceptUnverified: true });
                delete result.textField;
                if (result.outcome === Outcome.UNVERIFIED) {
                    pending = result;
                    reply(id, { outcome: Outcome.UNVERIFIED, pending: true });
                } else {
                    reply(id, result);
                }
            } finally {
                if (received instanceof Uint8Array)
                    received.fill(0);
            }
        } else if (op === "reveal") {
            const result = pending || { outcome: Outcome.UNVERIFIED };
            pending = null;
            reply(id, result);
        } else if (op === "encrypt") {
            try {
                reply(id, { outcome: Outcome.SUCCESS, bytes: await writeMessage({ text, file, key }) });
            } finally {
                file?.data.fill(0);
            }
        }
    } catch (e) {
        // Failures travel as their outcome, stage and reason; the page
        // chooses the words.
        if (e instanceof MessageError)
            reply(id, { outcome: e.outcome, stage: e.stage, reason: e.reason });
        else
            reply(id, { outcome: Outcome.FAILED });
    }
}

self.onmessage = (event) => handle(event.data);
