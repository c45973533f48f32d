// Times decryption and encryption of the largest message (a text of 99,999
// bytes and an appended file of 2,027,520 random bytes) in the browser page,
// in Debian's headless Chromium, next to sealpost-cli on the same file.
// Run by hand after building (not a test):
//   node bench/web/bench_page.mjs [build folder] [runs]
// Prints the median of each over the runs (default 3).
import { spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const build = path.resolve(process.argv[2] || path.join(repo, "build"));
const runs = Number(process.argv[3] || 3);
const cliPath = path.join(build, "bin", "sealpost-cli");
const pagePath = path.join(build, "web", "sealpost.html");
const { chromium } = await import(pathToFileURL(path.join(repo, "web", "node_modules", "playwright-core", "index.mjs")).href);
const KEY = "correct horse battery staple";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "sealpost-bench-"));
const textPath = path.join(work, "text.txt");
const filePath = path.join(work, "largest.bin");
// One line: line breaks become CR LF in the message and would pass the limit.
const text = "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ".repeat(1800).slice(0, 99998) + ".";
fs.writeFileSync(textPath, text);
fs.writeFileSync(filePath, randomBytes(2027520));

function cli(args) {
    const started = process.hrtime.bigint();
    const result = spawnSync(cliPath, args, { env: { ...process.env, SEALPOST_KEY: KEY }, maxBuffer: 1 << 26 });
    if (result.status !== 0)
        throw new Error(`sealpost-cli ${args[0]}: ${result.stderr}`);
    return Number(process.hrtime.bigint() - started) / 1e6;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const cliEncrypt = [], cliDecrypt = [], pageEncrypt = [], pageDecrypt = [];
const message = path.join(work, "message.zip");
for (let i = 0; i < runs; i++) {
    fs.rmSync(message, { force: true });
    cliEncrypt.push(cli(["encrypt", "-o", message, "-t", textPath, "-a", filePath]));
    const out = path.join(work, `out${i}`);
    fs.mkdirSync(out);
    cliDecrypt.push(cli(["decrypt", message, "-d", out]));
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "sealpost-bench-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.SEALPOST_CHROMIUM || "/usr/bin/chromium", headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"],
});
const page = context.pages()[0] || await context.newPage();
await page.goto(pathToFileURL(pagePath).href);
for (let i = 0; i < runs; i++) {
    await page.click("#clear");
    await page.check("input[name=mode][value=decrypt]");
    await page.setInputFiles("#received", message);
    await page.fill("#decrypt-key", KEY);
    let started = Date.now();
    await page.click("#decrypt-run");
    await page.waitForSelector("#decrypt-file:not([hidden])", { timeout: 120000 });
    pageDecrypt.push(Date.now() - started);

    await page.click("#clear");
    await page.check("input[name=mode][value=encrypt]");
    await page.fill("#answer", text);
    await page.setInputFiles("#attach", filePath);
    await page.fill("#encrypt-key", KEY);
    await page.fill("#encrypt-key-again", KEY);
    started = Date.now();
    await page.click("#encrypt-run");
    await page.waitForSelector("#encrypt-result:not([hidden])", { timeout: 120000 });
    pageEncrypt.push(Date.now() - started);
}
await context.close();
fs.rmSync(profile, { recursive: true, force: true });
fs.rmSync(work, { recursive: true, force: true });

const show = (label, values) => console.log(`${label.padEnd(34)} ${median(values).toFixed(0).padStart(6)} ms  (runs: ${values.map((v) => v.toFixed(0)).join(", ")})`);
console.log("largest message: a text of 99,999 bytes and a file of 2,027,520 random bytes");
show("sealpost-cli encrypt", cliEncrypt);
show("sealpost-cli decrypt", cliDecrypt);
show("page in headless Chromium, encrypt", pageEncrypt);
show("page in headless Chromium, decrypt", pageDecrypt);
