// What a reader reports, and the error that carries it out of the stages.

export const Outcome = Object.freeze({
    SUCCESS: "success",
    WRONG_KEY: "wrong key",
    DAMAGED: "damaged",
    NOT_A_MESSAGE: "not a message",
    UNVERIFIED: "unverified",
});

export class MessageError extends Error {
    constructor(outcome, detail) {
        super(detail ? `${outcome}: ${detail}` : outcome);
        this.name = "MessageError";
        this.outcome = outcome;
        this.detail = detail || "";
    }
}

export function damaged(detail) {
    return new MessageError(Outcome.DAMAGED, detail);
}

export function notAMessage(detail) {
    return new MessageError(Outcome.NOT_A_MESSAGE, detail);
}

// Overwrites a typed array that held a key or plaintext.
export function wipe(bytes) {
    if (bytes && typeof bytes.fill === "function")
        bytes.fill(0);
}
