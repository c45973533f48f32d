// Running sealpost-cli from the tests: its path comes from SEALPOST_CLI
// (CTest sets it to the built program).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export const cliPath = process.env.SEALPOST_CLI || "";
export const KEY = "correct horse battery staple";

// Exit codes of sealpost-cli.
export const Exit = Object.freeze({ DONE: 0, WRONG_KEY: 3, NOT_A_MESSAGE: 4, UNVERIFIED: 6 });

// Runs sealpost-cli with the key in SEALPOST_KEY; `input` becomes its
// standard input, through a file (node would hand it over a socket, which
// sealpost-cli does not read as standard input).
export function cli(args, { key = KEY, input } = {}) {
    let stdin = "ignore";
    if (input !== undefined) {
        const file = path.join(scratchFolder(), "stdin");
        fs.writeFileSync(file, input);
        stdin = fs.openSync(file, "r");
    }
    try {
        const result = spawnSync(cliPath, args, {
            env: { ...process.env, SEALPOST_KEY: key, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" },
            stdio: [stdin, "pipe", "pipe"],
            maxBuffer: 64 * 1024 * 1024,
        });
        if (result.error)
            throw result.error;
        return result;
    } finally {
        if (typeof stdin === "number")
            fs.closeSync(stdin);
    }
}

// A fresh folder for one test, removed when the process ends.
export function scratchFolder() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "sealpost-web-"));
    process.on("exit", () => fs.rmSync(folder, { recursive: true, force: true }));
    return folder;
}

// Whether this sealpost-cli writes the armored form (encrypt --armor).
export function cliWritesArmor() {
    const help = cli(["--help"]);
    return help.stdout.toString().includes("--armor");
}
