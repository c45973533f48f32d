// Whether leaving the page would lose the answer being written: an answer
// is typed, and it has not been taken away encrypted (saved as a file or
// copied as text) in the form it has now. The browser then asks before the
// tab is closed, as the program asks before it quits with a typed message.

// answer: the answer field's text now; taken: the answer's text when its
// encryption was last saved or copied (null when it never was).
export function leavingLosesAnswer(answer, taken) {
    return answer.trim() !== "" && answer !== taken;
}
