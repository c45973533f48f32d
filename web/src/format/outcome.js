// What a reader or writer reports, and the one error that carries it.

export const Outcome = Object.freeze({
    SUCCESS: "success",
    WRONG_KEY: "wrong key",
    DAMAGED: "damaged",
    NOT_A_MESSAGE: "not a message",
    UNVERIFIED: "unverified",
    // Nothing was done: no key, or a message that cannot be written (the
    // reason is one of Refusal).
    REFUSED: "refused",
    // Not the message's fault: a library failed, most often for want of
    // memory.
    FAILED: "failed",
});

// Every failure of the format module. Its fields are all set here:
//   outcome  one of Outcome
//   reason   why, from a closed list: ArmorError for an armored block,
//            Refusal for a message that cannot be written; "" otherwise
//   stage    where a reader stopped (one of Stage), "" when it did not start
//   line     the line of an armored text the refusal is about, 0 for none
//   detail   words for tests and logs, never shown to the user
export class MessageError extends Error {
    constructor(outcome, { reason = "", stage = "", line = 0, detail = "" } = {}) {
        super([outcome, reason, detail].filter(Boolean).join(": "));
        this.name = "MessageError";
        this.outcome = outcome;
        this.reason = reason;
        this.stage = stage;
        this.line = line;
        this.detail = detail;
    }
}

export function damaged(detail) {
    return new MessageError(Outcome.DAMAGED, { detail });
}

export function notAMessage(detail) {
    return new MessageError(Outcome.NOT_A_MESSAGE, { detail });
}

// Overwrites a typed array that held a key or plaintext.
export function wipe(bytes) {
    if (bytes && typeof bytes.fill === "function")
        bytes.fill(0);
}
