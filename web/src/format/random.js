// Random choices for the parts of a message that only need to look varied
// (decoy header, filler), drawn from the cryptographic generator.

// A whole number from low to high, both included.
export function randomInteger(sodium, low, high) {
    return low + sodium.randombytes_uniform(high - low + 1);
}
