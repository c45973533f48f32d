// The page: reads a received message and writes an answer, with the work in
// a Web Worker. Texts are the program's, in English and German.
import { ArmorError, encodeArmored, tooLargeForMailBody } from "../format/armor.js";
import { keyChecksum, normalizeKey } from "../format/key.js";
import { MAX_APPENDED_FILE_BYTES, MAX_ARMORED_TEXT_SIZE, MAX_KEY_CHARACTERS, MIN_KEY_CHARACTERS } from "../format/limits.js";
import { Outcome } from "../format/outcome.js";
import { leavingLosesAnswer } from "./answer-draft.js";
import { weakness } from "./strength.js";

// number -> [English, German], filled in at build time from slp.dat.
const TEXTS = __PROGRAM_TEXTS__;
// Nothing larger can hold a message, even as quoted armored text: refused
// unread, as the program does.
const MAX_RECEIVED_BYTES = MAX_ARMORED_TEXT_SIZE;

const $ = (id) => document.getElementById(id);
let language = (navigator.language || "en").toLowerCase().startsWith("de") ? 1 : 0;
const t = (number) => TEXTS[number][language];

function formatBytes(n) {
    return `${n.toLocaleString(language ? "de-DE" : "en-US")} ${language ? "Byte" : "bytes"}`;
}

// A size in KB with two decimals, as the program writes it.
function formatKilobytes(n) {
    return (n / 1024).toLocaleString(language ? "de-DE" : "en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
}

function applyLanguage() {
    document.documentElement.lang = language ? "de" : "en";
    $("language").value = language ? "de" : "en";
    for (const element of document.querySelectorAll("[data-t]"))
        element.textContent = t(Number(element.dataset.t));
    for (const element of document.querySelectorAll("[data-t-placeholder]"))
        element.placeholder = t(Number(element.dataset.tPlaceholder));
    $("attach-hint").textContent = `${t(406)} ${formatBytes(MAX_APPENDED_FILE_BYTES)}.`;
    for (const id of ["decrypt-key", "encrypt-key", "encrypt-key-again"])
        showChecksum(id);
    showArmorSize();
}

// The worker, made from the page's own inert script block. It is ended
// after every run and on Clear, and a fresh one started: ending it drops
// its whole memory, WebAssembly included, with whatever a run left there.
let worker = null;
let nextId = 1;
const waiting = new Map();

function startWorker() {
    const source = $("worker-source").textContent;
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
        const done = waiting.get(event.data.id);
        waiting.delete(event.data.id);
        done?.(event.data);
    };
}

function renewWorker() {
    worker?.terminate();
    worker = null;
    // A request the ended worker can no longer answer fails, not hangs.
    for (const done of waiting.values())
        done({ outcome: Outcome.FAILED });
    waiting.clear();
    try {
        startWorker();
    } catch (e) {
        showProblem([t(613)]);
        for (const id of ["decrypt-run", "encrypt-run"])
            $(id).disabled = true;
    }
}

function ask(request, transfer = []) {
    const id = nextId++;
    return new Promise((resolve) => {
        waiting.set(id, resolve);
        worker.postMessage({ id, ...request }, transfer);
    });
}

// Working state: buttons off, a visible and announced status ("Decrypting
// ..."); null ends it.
function working(what) {
    for (const id of ["decrypt-run", "encrypt-run", "clear"])
        $(id).disabled = what !== null;
    const status = $("status");
    status.classList.toggle("working", what !== null);
    status.textContent = what === null ? "" : `${what} ... ${t(612)}`;
    document.body.setAttribute("aria-busy", what === null ? "false" : "true");
}

function announce(text) {
    $("status").textContent = text;
}

let onAnswer = null;

function showProblem(lines, question = null) {
    $("problem-text").textContent = lines.join("\n");
    $("problem").hidden = false;
    $("problem-question").hidden = !question;
    onAnswer = question;
    if (question)
        $("problem-yes").focus();
}

function hideProblem() {
    $("problem").hidden = true;
    onAnswer = null;
}

// The key of a field, checked as the key dialog checks it; null (with the
// problem shown) when it breaks the rules.
function checkedKey(id) {
    const key = $(id).value;
    const length = normalizeKey(key).length;
    if (length === 0) {
        showProblem([t(382)]);
        return null;
    }
    if (length < MIN_KEY_CHARACTERS || length > MAX_KEY_CHARACTERS) {
        showProblem([t(411)]);
        return null;
    }
    return key;
}

// Below a key field, as in the key dialog: the checksum once the key has
// enough significant characters, else their count, so that no one compares
// the checksum of a key that cannot be used. Nothing while the field is empty.
function showChecksum(id) {
    const key = $(id).value;
    const count = normalizeKey(key).length;
    let shown = "";
    if (count >= MIN_KEY_CHARACTERS && count <= MAX_KEY_CHARACTERS)
        shown = t(136) + keyChecksum(key);
    else if (count > MAX_KEY_CHARACTERS)
        shown = t(411);
    else if (count === 1)
        shown = `1 ${t(102)}`;
    else if (count > 1)
        shown = `${count} ${t(103)}`;
    $(`${id}-checksum`).textContent = shown;
    if (id === "encrypt-key")
        showStrength();
}

// A new key that follows the rules but is easy to guess is warned about.
function showStrength() {
    const key = $("encrypt-key").value;
    const count = normalizeKey(key).length;
    const reason = count >= MIN_KEY_CHARACTERS && count <= MAX_KEY_CHARACTERS ? weakness(key) : null;
    const reasons = {
        repeated: () => t(647),
        sequence: () => t(648),
        common: () => t(649),
        date: () => t(650),
        short: () => t(651),
    };
    const warning = $("encrypt-key-strength");
    warning.textContent = reason ? `${t(646)} ${reasons[reason]()} ${t(652)}` : "";
    warning.hidden = !reason;
}

function clearKeys() {
    for (const id of ["decrypt-key", "encrypt-key", "encrypt-key-again"]) {
        $(id).value = "";
        showChecksum(id);
    }
}

// --- Decrypt -------------------------------------------------------------

let receivedFile = null;
let savedFile = null; // { name, data } of the message just read

function wipeSavedFile() {
    savedFile?.data.fill(0);
    savedFile = null;
}

// A received file, chosen (the file field names it) or dropped (named here).
function chooseReceived(file, dropped = false) {
    receivedFile = file || null;
    $("received-name").textContent = file && dropped ? file.name : "";
    if (dropped)
        $("received").value = "";
}

function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function decryptFailure(result) {
    // A block cut before its END line: how to copy it whole.
    if (result.reason === ArmorError.NO_END_LINE)
        return [t(680)];
    if (result.outcome === Outcome.WRONG_KEY)
        return [t(148), t(153), t(154)];
    if (result.outcome === Outcome.FAILED)
        return [t(148), t(152)];
    if (result.stage === "cipher")
        return [t(148), t(151)];
    if (result.stage === "compression")
        return [t(409)];
    return [t(408)];
}

function showDecrypted(result) {
    $("decrypt-text").value = result.text;
    $("decrypt-result").hidden = false;
    $("decrypt-file").hidden = !result.fileData;
    if (result.fileData) {
        savedFile = { name: result.fileName, data: result.fileData };
        $("decrypt-file-name").textContent = result.fileName;
        $("decrypt-file-size").textContent = formatBytes(result.fileData.length);
    }
    announce(t(67));
    $("decrypt-result-title").focus();
}

async function decrypt() {
    hideProblem();
    wipeSavedFile();
    $("decrypt-result").hidden = true;
    $("decrypt-text").value = "";
    const pasted = $("armored").value;
    if (!receivedFile && !pasted.trim()) {
        showProblem([t(138)]);
        return;
    }
    const key = checkedKey("decrypt-key");
    if (key === null)
        return;
    let received = pasted;
    if (receivedFile) {
        if (receivedFile.size > MAX_RECEIVED_BYTES) {
            showProblem([t(408)]);
            return;
        }
        try {
            received = new Uint8Array(await receivedFile.arrayBuffer());
        } catch (e) {
            showProblem([t(148), t(150)]);
            return;
        }
    }
    working(t(85));
    const result = await ask({ op: "decrypt", received, key }, received instanceof Uint8Array ? [received.buffer] : []);
    working(null);
    clearKeys();
    if (result.pending) {
        // The unverified message waits in this worker until the answer.
        showProblem([t(21), t(55), t(56)], async (yes) => {
            hideProblem();
            const revealed = yes ? await ask({ op: "reveal" }) : null;
            renewWorker();
            if (revealed?.text !== undefined)
                showDecrypted(revealed);
        });
        return;
    }
    renewWorker();
    if (result.outcome === Outcome.SUCCESS)
        showDecrypted(result);
    else
        showProblem(decryptFailure(result));
}

// --- Encrypt -------------------------------------------------------------

let encrypted = null;
// The answer's text as it was encrypted, and as it was when that
// encryption was saved or copied: leaving the page asks while the answer
// differs from the latter.
let encryptedAnswer = null;
let takenAnswer = null;

function answerTaken() {
    takenAnswer = encryptedAnswer;
}

function wipeEncrypted() {
    encrypted?.fill(0);
    encrypted = null;
    $("encrypt-armor-text").value = "";
    $("encrypt-armor").hidden = true;
    $("encrypt-result").hidden = true;
    showArmorSize();
}

// Under the text for the mail body, when it is too long for many mail
// services: its size and the advice to attach the file instead. The text
// is there to copy all the same.
function armorSizeWarning() {
    const armored = $("encrypt-armor-text").value;
    return tooLargeForMailBody(armored) ? t(681).replace("%1", formatKilobytes(armored.length)) : "";
}

function showArmorSize() {
    const warning = armorSizeWarning();
    $("encrypt-armor-size").textContent = warning;
    $("encrypt-armor-size").hidden = !warning;
}

async function encrypt() {
    hideProblem();
    wipeEncrypted();
    const text = $("answer").value.replace(/^ +| +$/g, "");
    if (!text) {
        showProblem([t(120)]);
        return;
    }
    const attached = $("attach").files[0] || null;
    if (attached && attached.size === 0) {
        showProblem([t(50), attached.name]);
        return;
    }
    if (attached && attached.size > MAX_APPENDED_FILE_BYTES) {
        showProblem([t(405), `${t(406)} ${formatBytes(MAX_APPENDED_FILE_BYTES)}.`]);
        return;
    }
    const key = checkedKey("encrypt-key");
    if (key === null)
        return;
    // A second field left empty is asked for, not taken for a different key.
    if (!normalizeKey($("encrypt-key-again").value)) {
        showProblem([t(654)]);
        $("encrypt-key-again").focus();
        return;
    }
    if (normalizeKey(key) !== normalizeKey($("encrypt-key-again").value)) {
        showProblem([t(482)]);
        return;
    }
    let file = null;
    if (attached) {
        try {
            file = { name: attached.name, data: new Uint8Array(await attached.arrayBuffer()) };
        } catch (e) {
            showProblem([t(47), attached.name]);
            return;
        }
    }
    working(t(84));
    const answer = $("answer").value;
    const result = await ask({ op: "encrypt", text, file, key }, file ? [file.data.buffer] : []);
    working(null);
    renewWorker();
    clearKeys();
    if (result.outcome === Outcome.SUCCESS) {
        encrypted = result.bytes;
        encryptedAnswer = answer;
        $("encrypt-result").hidden = false;
        $("encrypt-result-title").focus();
        return;
    }
    const refusals = {
        "empty text": [t(120)],
        "text too long": [t(407)],
        "empty file": [t(50), attached?.name ?? ""],
        "file too large": [t(405), `${t(406)} ${formatBytes(MAX_APPENDED_FILE_BYTES)}.`],
        "name too long": [t(61)],
        "no key": [t(382)],
    };
    showProblem((result.outcome === Outcome.REFUSED && refusals[result.reason]) || [t(32)]);
}

async function copyArmored() {
    const area = $("encrypt-armor-text");
    let said;
    try {
        await navigator.clipboard.writeText(area.value);
        answerTaken();
        said = t(609);
    } catch (e) {
        area.focus();
        area.select();
        said = t(615);
    }
    // A text too long for many mail bodies: said again where the copy is.
    const warning = armorSizeWarning();
    announce(warning ? `${said} ${warning}` : said);
}

// --- Everything else -----------------------------------------------------

function clearPage() {
    hideProblem();
    wipeSavedFile();
    wipeEncrypted();
    renewWorker();
    encryptedAnswer = takenAnswer = null;
    for (const id of ["armored", "answer", "decrypt-text"])
        $(id).value = "";
    $("received").value = "";
    $("attach").value = "";
    chooseReceived(null);
    $("decrypt-result").hidden = true;
    clearKeys();
    announce("");
}

function showMode() {
    const mode = document.querySelector("input[name=mode]:checked").value;
    $("decrypt").hidden = mode !== "decrypt";
    $("encrypt").hidden = mode !== "encrypt";
    hideProblem();
    announce("");
}

function wire() {
    $("language").addEventListener("change", (e) => {
        language = e.target.value === "de" ? 1 : 0;
        applyLanguage();
        announce("");
    });
    for (const radio of document.querySelectorAll("input[name=mode]"))
        radio.addEventListener("change", showMode);
    for (const id of ["decrypt-key", "encrypt-key", "encrypt-key-again"])
        $(id).addEventListener("input", () => showChecksum(id));
    $("received").addEventListener("change", (e) => chooseReceived(e.target.files[0]));
    const drop = $("drop");
    drop.addEventListener("dragover", (e) => {
        e.preventDefault();
        drop.classList.add("over");
    });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", (e) => {
        e.preventDefault();
        drop.classList.remove("over");
        if (e.dataTransfer.files.length)
            chooseReceived(e.dataTransfer.files[0], true);
        else if (e.dataTransfer.getData("text/plain"))
            $("armored").value = e.dataTransfer.getData("text/plain");
    });
    $("decrypt-run").addEventListener("click", decrypt);
    $("decrypt-save").addEventListener("click", () => savedFile && download(savedFile.data, savedFile.name));
    $("encrypt-run").addEventListener("click", encrypt);
    $("encrypt-save").addEventListener("click", () => {
        if (!encrypted)
            return;
        // The saved file's name in the page's language.
        download(encrypted, t(700));
        answerTaken();
    });
    $("encrypt-show-armor").addEventListener("click", () => {
        if (!encrypted)
            return;
        $("encrypt-armor-text").value = encodeArmored(encrypted);
        showArmorSize();
        $("encrypt-armor").hidden = false;
        $("encrypt-armor-text").focus();
    });
    $("encrypt-copy").addEventListener("click", copyArmored);
    // Copied by hand (when the clipboard was not allowed, the text is
    // selected for that).
    $("encrypt-armor-text").addEventListener("copy", answerTaken);
    $("problem-yes").addEventListener("click", () => onAnswer?.(true));
    $("problem-no").addEventListener("click", () => onAnswer?.(false));
    $("clear").addEventListener("click", clearPage);
    // A typed answer that was not saved or copied: the browser asks before
    // the page is left.
    window.addEventListener("beforeunload", (event) => {
        if (leavingLosesAnswer($("answer").value, takenAnswer)) {
            event.preventDefault();
            event.returnValue = "";
        }
    });
    // Nothing outlives the page.
    window.addEventListener("pagehide", () => {
        wipeSavedFile();
        wipeEncrypted();
    });
}

applyLanguage();
wire();
showMode();
renewWorker();
