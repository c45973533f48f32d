// Builds the page into one self-contained file: node build.mjs OUT_FOLDER.
// The worker (format module and libraries, WebAssembly inlined) and the page
// script are bundled with esbuild; the program texts the page uses are taken
// from resources/slp.dat; script and styles are allowed by their hashes.
import { build } from "esbuild";
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || path.join(here, "..", "build", "web"));
const pageDir = path.join(here, "src", "page");

// The texts of slp.dat: number -> [English, German]; "~" is an empty text.
function readProgramTexts(file) {
    const texts = new Map();
    for (const line of fs.readFileSync(file, "utf8").split(/\r?\n/)) {
        const match = /^(\d+)\|([^|]*)\|([^|]*)/.exec(line);
        if (match)
            texts.set(Number(match[1]), [match[2], match[3]].map((t) => (t === "~" ? "" : t)));
    }
    return texts;
}

async function bundle(entry) {
    const result = await build({
        entryPoints: [entry],
        bundle: true,
        format: "iife",
        platform: "browser",
        target: ["es2022"],
        minify: true,
        legalComments: "none",
        write: false,
        logLevel: "warning",
    });
    return result.outputFiles[0].text;
}

const sha256 = (text) => createHash("sha256").update(text, "utf8").digest("base64");

const texts = readProgramTexts(path.join(here, "..", "resources", "slp.dat"));
const pageSource = fs.readdirSync(pageDir).filter((f) => /\.(js|html)$/.test(f))
    .map((f) => fs.readFileSync(path.join(pageDir, f), "utf8")).join("\n");
const used = new Set([...pageSource.matchAll(/\b(?:t\(|data-t(?:-[a-z]+)?=")(\d+)/g)].map((m) => Number(m[1])));
const table = {};
// A text looked up through a variable would be missing from the table.
const indirect = /\bt\((?!\d|Number\(element)/.exec(pageSource.replace(/function t\(|const t = \(number\) => TEXTS/g, ""));
if (indirect)
    throw new Error("the page looks up a program text by a variable; use t(NUMBER)");
for (const number of [...used].sort((a, b) => a - b)) {
    const text = texts.get(number);
    if (!text || !text[0] || !text[1])
        throw new Error(`program text ${number} is missing in English or German`);
    table[number] = text;
}

const worker = await bundle(path.join(pageDir, "worker.js"));
const script = (await bundle(path.join(pageDir, "page.js")))
    .replace("__PROGRAM_TEXTS__", () => JSON.stringify(table).replace(/</g, "\\u003c"));
const style = fs.readFileSync(path.join(pageDir, "page.css"), "utf8");
for (const [name, text] of [["worker", worker], ["page script", script]]) {
    if (/<\/script|<!--/i.test(text))
        throw new Error(`the ${name} holds a sequence that would end its script element`);
}

// Nothing is loaded from anywhere: no connections, no frames, no forms; only
// this script and this style run; the worker is made from the page's own
// inert script block through a blob: address; WebAssembly needs
// 'wasm-unsafe-eval' (compiling it is not eval of text).
const policy = [
    "default-src 'none'",
    `script-src 'sha256-${sha256(script)}' 'wasm-unsafe-eval'`,
    `style-src 'sha256-${sha256(style)}'`,
    "worker-src blob:",
    "connect-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
].join("; ");

const html = fs.readFileSync(path.join(pageDir, "page.html"), "utf8")
    .replace("__POLICY__", () => policy)
    .replace("__STYLE__", () => style)
    .replace("__WORKER__", () => worker)
    .replace("__SCRIPT__", () => script);
fs.mkdirSync(out, { recursive: true });
const target = path.join(out, "sealpost.html");
fs.writeFileSync(target + ".tmp", html);
fs.renameSync(target + ".tmp", target);
const digest = createHash("sha256").update(html, "utf8").digest("hex");
fs.writeFileSync(path.join(out, "sealpost.html.sha256"), `${digest}  sealpost.html\n`);
console.log(`${target}: ${html.length} bytes, SHA-256 ${digest}`);
