// The built page in headless Chromium (Debian's, driven by playwright-core):
// it reads what sealpost-cli writes and writes what sealpost-cli reads, says
// the program's words on a wrong key and a damaged file, and loads nothing.
import "../test/webcrypto.mjs";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { Exit, KEY, cli, cliPath, cliWritesArmor, scratchFolder } from "../test/cli-helpers.mjs";
import { decodeArmored, encodeArmored } from "../src/format/index.js";

const pagePath = process.env.SEALPOST_PAGE || "";
const browserPath = process.env.SEALPOST_CHROMIUM || "/usr/bin/chromium";
const skip = !pagePath || !cliPath ? "SEALPOST_PAGE and SEALPOST_CLI are not set"
    : !fs.existsSync(browserPath) ? `no browser at ${browserPath}` : false;

let context, page, profile;
const requests = [];
// The page's workers, in the order they started, and which have ended.
const workers = [];
const endedWorkers = new Set();
const policyViolations = [];
const folder = scratchFolder();

before(async () => {
    if (skip)
        return;
    profile = fs.mkdtempSync(path.join(os.tmpdir(), "sealpost-chromium-"));
    context = await chromium.launchPersistentContext(profile, {
        executablePath: browserPath,
        headless: true,
        acceptDownloads: true,
        locale: "en-US",
        args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync"],
    });
    context.on("request", (request) => requests.push(request.url()));
    context.on("console", (message) => {
        if (/Content[- ]Security[- ]Policy/i.test(message.text()))
            policyViolations.push(message.text());
    });
    page = context.pages()[0] || await context.newPage();
    page.on("worker", (worker) => {
        workers.push(worker);
        worker.on("close", () => endedWorkers.add(worker));
    });
    await page.goto(pathToFileURL(pagePath).href);
});

after(async () => {
    await context?.close();
    if (profile)
        fs.rmSync(profile, { recursive: true, force: true });
});

async function showMode(mode) {
    await page.click("#clear");
    await page.check(`input[name=mode][value=${mode}]`);
}

// Runs the decryption and waits for its end: a result or a problem.
async function decryptIn(pageKey) {
    await page.fill("#decrypt-key", pageKey);
    await page.click("#decrypt-run");
    await page.waitForFunction(() => !document.getElementById("decrypt-result").hidden
        || !document.getElementById("problem").hidden, null, { timeout: 60000 });
}

function cliMessage(text, attachment) {
    const textPath = path.join(folder, "text.txt");
    fs.writeFileSync(textPath, text);
    const out = path.join(folder, `m-${Date.now()}.zip`);
    const args = ["encrypt", "-o", out, "-t", textPath];
    if (attachment) {
        fs.writeFileSync(path.join(folder, attachment.name), attachment.data);
        args.push("-a", path.join(folder, attachment.name));
    }
    const made = cli(args);
    assert.equal(made.status, Exit.DONE, made.stderr.toString());
    return out;
}

test("a file made by sealpost-cli is read, and its appended file saved under its cleaned name", { skip }, async () => {
    const data = randomBytes(30000);
    const file = cliMessage("Hello from the program.\nÄÖÜ Привет", { name: "Bericht Ü.PDF", data });
    await showMode("decrypt");
    await page.setInputFiles("#received", file);
    await page.fill("#decrypt-key", "");
    // The checksum shows as the key is typed.
    await page.type("#decrypt-key", KEY.slice(0, 5));
    await page.fill("#decrypt-key", KEY);
    assert.equal(await page.textContent("#decrypt-key-checksum"), `Key checksum: ${cli(["checksum"]).stdout.toString().trim()}`);
    await decryptIn(KEY);
    assert.equal(await page.inputValue("#decrypt-text"), "Hello from the program.\nÄÖÜ Привет");
    assert.equal(await page.textContent("#decrypt-file-name"), "bericht ü.pdf");
    assert.equal(await page.inputValue("#decrypt-key"), "", "the key field is cleared after use");
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#decrypt-save")]);
    assert.equal(download.suggestedFilename(), "bericht ü.pdf");
    assert.ok(fs.readFileSync(await download.path()).equals(data));
});

test("an armored block pasted with text around it is read", { skip }, async () => {
    const text = "Pasted from a mail.";
    let armored;
    if (cliWritesArmor()) {
        const made = cli(["encrypt", "--armor", "-o", "-"], { input: text });
        assert.equal(made.status, Exit.DONE, made.stderr.toString());
        armored = made.stdout.toString();
    } else {
        armored = encodeArmored(new Uint8Array(fs.readFileSync(cliMessage(text))));
    }
    const quoted = "On Monday you wrote:\n" + armored.trimEnd().split("\n").map((l) => "> " + l).join("\r\n") + "\r\n> \n> Bye\n";
    await showMode("decrypt");
    await page.fill("#armored", quoted);
    await decryptIn(KEY);
    assert.equal(await page.inputValue("#decrypt-text"), text);
    assert.ok(await page.isHidden("#decrypt-file"));
});

test("a mail saved as a text file, with a greeting before the block, is read as a chosen file", { skip }, async () => {
    const text = "Saved from the mail program.";
    const armored = encodeArmored(new Uint8Array(fs.readFileSync(cliMessage(text))));
    const shapes = [
        ["greeting.txt", `Hi Ann,\n\nhere it is:\n\n${armored}\n-- \nBob\n`],
        ["reply-crlf.eml", "On Monday you wrote:\r\n" + armored.trimEnd().split("\n").map((l) => "> " + l).join("\r\n") + "\r\n> Bye\r\n"],
    ];
    for (const [name, content] of shapes) {
        const file = path.join(folder, name);
        fs.writeFileSync(file, content);
        await showMode("decrypt");
        await page.setInputFiles("#received", file);
        await decryptIn(KEY);
        assert.ok(await page.isHidden("#problem"), `${name}: ${await page.textContent("#problem-text")}`);
        assert.equal(await page.inputValue("#decrypt-text"), text, name);
    }
});

test("an answer written on the page is read by sealpost-cli, as a file and as text", { skip }, async () => {
    const data = randomBytes(5000);
    const attachment = path.join(folder, "Antwort Ж.txt");
    fs.writeFileSync(attachment, data);
    await showMode("encrypt");
    await page.fill("#answer", "  My answer, with umlauts: äöü ß.\nSecond line.  ");
    await page.setInputFiles("#attach", attachment);
    await page.fill("#encrypt-key", KEY);
    await page.fill("#encrypt-key-again", KEY.toUpperCase().replace(/ /g, ""));
    await page.click("#encrypt-run");
    await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#encrypt-save")]);
    const saved = path.join(folder, "answer.zip");
    fs.copyFileSync(await download.path(), saved);
    fs.mkdirSync(path.join(folder, "out"));
    const read = cli(["decrypt", saved, "-d", path.join(folder, "out")]);
    assert.equal(read.status, Exit.DONE, read.stderr.toString());
    assert.equal(read.stdout.toString(), "My answer, with umlauts: äöü ß.\nSecond line.");
    assert.ok(fs.readFileSync(path.join(folder, "out", "antwort ж.txt")).equals(data));

    await page.click("#encrypt-show-armor");
    const armored = await page.inputValue("#encrypt-armor-text");
    assert.ok(decodeArmored(armored).every((b, i) => b === fs.readFileSync(saved)[i]), "the text holds the same file");
    const fromText = cliWritesArmor() ? cli(["decrypt", "-"], { input: armored }) : read;
    assert.equal(fromText.status, Exit.DONE, fromText.stderr.toString());
});

// Failures, each with the program's words.
const failures = [
    { label: "a wrong key", key: "a wrong key of enough letters", spoil: (b) => b,
        words: ["The message could not be decrypted.", "The key does not fit this message"] },
    { label: "a damaged file", key: KEY, spoil: (b) => { b[b.length - 20] ^= 0x40; return b; },
        words: ["The message could not be decrypted.", "is damaged or incomplete"] },
    { label: "junk", key: KEY, spoil: () => randomBytes(3000),
        words: ["The message could not be decrypted.", "The file is not a Sealpost message"] },
    { label: "a file of eleven bytes", key: KEY, spoil: () => randomBytes(11),
        words: ["The file is too short or inconsistent to be a Sealpost message."] },
];

for (const failure of failures) {
    test(`${failure.label} is refused with the program's words`, { skip }, async () => {
        const file = path.join(folder, "spoilt.zip");
        fs.writeFileSync(file, failure.spoil(fs.readFileSync(cliMessage("To be spoilt."))));
        await showMode("decrypt");
        await page.setInputFiles("#received", file);
        await decryptIn(failure.key);
        assert.ok(await page.isHidden("#decrypt-result"), "nothing is shown");
        const problem = await page.textContent("#problem-text");
        for (const words of failure.words)
            assert.ok(problem.includes(words), `${problem} should say: ${words}`);
    });
}

// A block that stops before its END line, pasted or saved, gets the
// program's words for a cut block (how to copy it whole); other damage to a
// block keeps those of a damaged file.
test("a cut block is told apart from a damaged one, pasted or chosen", { skip }, async () => {
    const armored = encodeArmored(new Uint8Array(fs.readFileSync(cliMessage("Cut on the way."))));
    const cutMidLine = armored.slice(0, armored.indexOf("\n", 100) - 20);
    const noEnd = armored.slice(0, armored.indexOf("-----END"));
    const badCharacter = armored.replace(/\n(.{10})./, "\n$1*");
    const cases = [
        ["pasted, cut inside a line", "paste", cutMidLine, "The encrypted text is cut off"],
        ["chosen, no END line", "file", "Hello,\n\n" + noEnd, "The encrypted text is cut off"],
        ["pasted, a character changed", "paste", badCharacter, "The file is too short or inconsistent"],
    ];
    for (const [label, how, text, words] of cases) {
        await showMode("decrypt");
        if (how === "paste") {
            await page.fill("#armored", text);
        } else {
            const file = path.join(folder, "cut.txt");
            fs.writeFileSync(file, text);
            await page.setInputFiles("#received", file);
        }
        await decryptIn(KEY);
        assert.ok(await page.isHidden("#decrypt-result"), label);
        const problem = await page.textContent("#problem-text");
        assert.ok(problem.startsWith(words), `${label}: ${problem}`);
    }
    await page.selectOption("#language", "de");
    await showMode("decrypt");
    await page.fill("#armored", cutMidLine);
    await decryptIn(KEY);
    assert.match(await page.textContent("#problem-text"), /^Der verschlüsselte Text ist abgeschnitten/);
    await page.selectOption("#language", "en");
});

// The text for the mail body is given whatever its length; above the limit
// the page says how large it is and recommends the file, beside the text
// and again on Copy.
test("a text too long for a mail body comes with the advice to attach the file", { skip }, async () => {
    for (const [appended, warned] of [[5000, false], [80000, true]]) {
        const attachment = path.join(folder, "data.bin");
        fs.writeFileSync(attachment, randomBytes(appended));
        await showMode("encrypt");
        await page.fill("#answer", "With a file.");
        await page.setInputFiles("#attach", attachment);
        await page.fill("#encrypt-key", KEY);
        await page.fill("#encrypt-key-again", KEY);
        await page.click("#encrypt-run");
        await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
        await page.click("#encrypt-show-armor");
        const armored = await page.inputValue("#encrypt-armor-text");
        assert.equal(armored.length > 100000, warned);
        assert.equal(await page.isVisible("#encrypt-armor-size"), warned, `${appended} bytes appended`);
        if (!warned)
            continue;
        const kilobytes = (armored.length / 1024).toLocaleString("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
        const advice = await page.textContent("#encrypt-armor-size");
        assert.ok(advice.startsWith(`The text is ${kilobytes} KB long.`), advice);
        await page.click("#encrypt-copy");
        await page.waitForFunction(() => document.getElementById("status").textContent !== "");
        const status = await page.textContent("#status");
        assert.ok(status.includes(advice), status);
        await page.selectOption("#language", "de");
        assert.match(await page.textContent("#encrypt-armor-size"), /^Der Text ist [\d.]+,\d\d KB lang\./);
        await page.selectOption("#language", "en");
    }
});

test("a message whose digest does not match is shown only when the person asks for it", { skip }, async () => {
    const kit = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "vectors");
    const vector = fs.readFileSync(path.join(kit, "digest-mismatch.vec"));
    const file = path.join(folder, "unverified.zip");
    fs.writeFileSync(file, vector.subarray(vector.indexOf("\n\n") + 2));
    for (const answer of ["no", "yes"]) {
        await showMode("decrypt");
        await page.setInputFiles("#received", file);
        await decryptIn(KEY);
        assert.match(await page.textContent("#problem-text"), /failed its integrity check/);
        assert.ok(await page.isHidden("#decrypt-result"), "nothing is shown before the answer");
        await page.click(`#problem-${answer}`);
        if (answer === "no") {
            assert.ok(await page.isHidden("#problem"));
            assert.ok(await page.isHidden("#decrypt-result"));
        } else {
            await page.waitForSelector("#decrypt-result:not([hidden])");
            assert.notEqual(await page.inputValue("#decrypt-text"), "");
        }
    }
});

test("a key outside the rules is refused before any work", { skip }, async () => {
    await showMode("decrypt");
    await page.fill("#armored", "-----BEGIN SEALPOST MESSAGE-----\n");
    await page.fill("#decrypt-key", "too short");
    await page.click("#decrypt-run");
    assert.match(await page.textContent("#problem-text"), /16 to 64 significant characters/);
});

test("the checksum shows only for a key of 16 to 64 significant characters, before that the count", { skip }, async () => {
    await showMode("decrypt");
    const cases = [
        ["", ""],
        ["abc", "3 characters (at least 16 needed)"],
        ["  x  ", "1 character (at least 16 needed)"],
        ["abcde fghij klmno", "15 characters (at least 16 needed)"],
        ["abcde fghij klmnop", `Key checksum: ${cli(["checksum"], { key: "abcde fghij klmnop" }).stdout.toString().trim()}`],
        ["k".repeat(65), "The key must have 16 to 64 significant characters; spaces and line breaks do not count."],
    ];
    for (const [key, shown] of cases) {
        await page.fill("#decrypt-key", key);
        assert.equal(await page.textContent("#decrypt-key-checksum"), shown, JSON.stringify(key));
    }
    await page.fill("#decrypt-key", "");
});

test("with the second key field empty, the key is asked for again", { skip }, async () => {
    await showMode("encrypt");
    await page.fill("#answer", "An answer.");
    await page.fill("#encrypt-key", KEY);
    await page.click("#encrypt-run");
    assert.equal(await page.textContent("#problem-text"), "Type the key a second time in the field below.");
    assert.equal(await page.evaluate(() => document.activeElement.id), "encrypt-key-again");
    await page.fill("#encrypt-key-again", KEY + "x");
    await page.click("#encrypt-run");
    assert.equal(await page.textContent("#problem-text"), "The two keys differ. Nothing was encrypted.");
    assert.equal(await page.isHidden("#encrypt-result"), true);
});

// Weak keys are warned about and still used; a suggested key and a long
// random one are not warned about.
const strengthCases = [
    ["passwordpassword", "it repeats characters or a part of itself."],
    ["aaaaaaaaaaaaaaaa", "it repeats characters or a part of itself."],
    ["abcdefghijklmnop", "it follows a sequence or a row of the keyboard."],
    ["iloveyou12345678", "it is made of common words or passwords."],
    ["suggested en", null],
    ["suggested de", null],
    ["Caf8yc6OPWZ+7etEOHph53JE", null],
];
for (const [given, reason] of strengthCases) {
    test(`strength of ${given}: ${reason ?? "no warning"}`, { skip }, async () => {
        const key = given.startsWith("suggested ")
            ? cli(["suggest-key", "--language", given.slice(10)]).stdout.toString().trim() : given;
        await showMode("encrypt");
        await page.fill("#answer", "Strength.");
        await page.fill("#encrypt-key", key);
        if (reason === null) {
            assert.equal(await page.isHidden("#encrypt-key-strength"), true);
        } else {
            assert.equal(await page.isVisible("#encrypt-key-strength"), true);
            assert.equal(await page.textContent("#encrypt-key-strength"),
                `This key is easy to guess: ${reason} A suggested key of six words is much harder to guess.`);
        }
        // The warning never stops the message, nor changes it.
        await page.fill("#encrypt-key-again", key);
        await page.click("#encrypt-run");
        await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#encrypt-save")]);
        const saved = path.join(folder, "strength.zip");
        fs.copyFileSync(await download.path(), saved);
        const read = cli(["decrypt", saved], { key });
        assert.equal(read.status, Exit.DONE, read.stderr.toString());
        assert.equal(read.stdout.toString(), "Strength.");
        fs.rmSync(saved);
    });
}

// After a decryption, an encryption and Clear, the worker that held the
// key and the plaintext is ended (with its whole memory) and a fresh one
// is running.
async function workerRenewedBy(action) {
    const before = workers.at(-1);
    await action();
    await new Promise((resolve) => setTimeout(resolve, 300));
    return { ended: endedWorkers.has(before), fresh: workers.at(-1) !== before && !endedWorkers.has(workers.at(-1)) };
}

test("the page ends its worker after every run and on Clear, and starts a fresh one", { skip }, async () => {
    const file = cliMessage("Worker check.");
    await showMode("decrypt");
    const rows = [
        ["decryption", async () => {
            await page.setInputFiles("#received", file);
            await decryptIn(KEY);
            assert.equal(await page.inputValue("#decrypt-text"), "Worker check.");
        }],
        ["refused decryption", async () => {
            await page.setInputFiles("#received", file);
            await decryptIn("a wrong key of enough letters");
        }],
        ["encryption", async () => {
            await page.check("input[name=mode][value=encrypt]");
            await page.fill("#answer", "Worker answer.");
            await page.fill("#encrypt-key", KEY);
            await page.fill("#encrypt-key-again", KEY);
            await page.click("#encrypt-run");
            await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
        }],
        ["Clear", () => page.click("#clear")],
    ];
    for (const [label, action] of rows)
        assert.deepEqual(await workerRenewedBy(action), { ended: true, fresh: true }, label);
});

test("the saved answer is named in the page's language", { skip }, async () => {
    for (const [language, name] of [["de", "nachricht.zip"], ["en", "message.zip"]]) {
        await page.selectOption("#language", language);
        await showMode("encrypt");
        await page.fill("#answer", "Named.");
        await page.fill("#encrypt-key", KEY);
        await page.fill("#encrypt-key-again", KEY);
        await page.click("#encrypt-run");
        await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#encrypt-save")]);
        assert.equal(download.suggestedFilename(), name, language);
    }
    await page.click("#clear");
});

// Leaving the page (closing the tab) with a typed answer that was not saved
// or copied: the browser asks.
test("closing the page with a typed, unsaved answer asks first", { skip }, async () => {
    const rows = [
        ["nothing typed", async () => {}, false],
        ["an answer typed", async (p) => {
            await p.click("#answer");
            await p.keyboard.type("Unsent answer.");
        }, true],
        ["an answer typed, encrypted and saved", async (p) => {
            await p.click("#answer");
            await p.keyboard.type("Saved answer.");
            await p.fill("#encrypt-key", KEY);
            await p.fill("#encrypt-key-again", KEY);
            await p.click("#encrypt-run");
            await p.waitForSelector("#encrypt-result:not([hidden])", { timeout: 60000 });
            await Promise.all([p.waitForEvent("download"), p.click("#encrypt-save")]);
        }, false],
    ];
    for (const [label, prepare, asks] of rows) {
        const other = await context.newPage();
        await other.goto(pathToFileURL(pagePath).href);
        await other.check("input[name=mode][value=encrypt]");
        await prepare(other);
        let asked = false;
        other.on("dialog", async (dialog) => {
            asked = dialog.type() === "beforeunload";
            await dialog.accept();
        });
        await other.close({ runBeforeUnload: true });
        await other.waitForEvent("close", { timeout: 10000 }).catch(() => {});
        assert.equal(asked, asks, label);
    }
});

test("the page speaks German", { skip }, async () => {
    await page.selectOption("#language", "de");
    assert.equal(await page.getAttribute("html", "lang"), "de");
    assert.equal(await page.textContent("#decrypt-run"), "Nachricht entschlüsseln");
    await page.selectOption("#language", "en");
    assert.equal(await page.textContent("#decrypt-run"), "Decrypt message");
});

test("the page's policy allows no connection, no inline code but its own and no eval", { skip }, () => {
    const html = fs.readFileSync(pagePath, "utf8");
    const policy = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1] ?? "";
    for (const rule of ["default-src 'none'", "connect-src 'none'", "form-action 'none'", "base-uri 'none'"])
        assert.ok(policy.includes(rule), `${rule} in ${policy}`);
    assert.match(policy, /script-src 'sha256-[A-Za-z0-9+/=]+' 'wasm-unsafe-eval';/);
    assert.match(policy, /style-src 'sha256-[A-Za-z0-9+/=]+';/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*|https?:|data:/);
});

test("nothing is stored: no cookie, storage or service worker", { skip }, async () => {
    const stored = await page.evaluate(async () => ({
        cookie: document.cookie,
        local: (() => { try { return localStorage.length; } catch (e) { return 0; } })(),
        session: (() => { try { return sessionStorage.length; } catch (e) { return 0; } })(),
        databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
        // A page from file:// cannot even ask (nor register one).
        workers: await navigator.serviceWorker?.getRegistrations().then((r) => r.length, () => 0) ?? 0,
    }));
    assert.deepEqual(stored, { cookie: "", local: 0, session: 0, databases: 0, workers: 0 });
});

test("the page loaded nothing and broke none of its own rules", { skip }, () => {
    const foreign = requests.filter((url) => !url.startsWith("file:") && !url.startsWith("blob:"));
    assert.deepEqual(foreign, []);
    assert.deepEqual(policyViolations, []);
    assert.ok(requests.length >= 1);
});
