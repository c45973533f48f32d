// What a read or write ended with: its result, or the MessageError it threw
// (anything else thrown is a fault and fails the test).
import { MessageError } from "../src/format/index.js";

export async function settled(promise) {
    try {
        return await promise;
    } catch (e) {
        if (e instanceof MessageError)
            return e;
        throw e;
    }
}
