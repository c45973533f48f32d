#pragma once
// What the fuzz targets share: one set-up per process (a Qt core
// application, message boxes that answer with their default button, no
// sleeping, private work, settings and scratch folders, the program texts,
// and the cheapest key derivation so that an execution stays fast), a check
// that turns a broken expectation into a crash the fuzzer keeps, and a whole
// decryption run through the engine with its after-checks.

#include "engine/EncDecMsg2.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzzsupport {

// The key every sealed input and every decryption uses.
extern const QString kKey;

struct Environment {
    QString runtime; // the work root (XDG_RUNTIME_DIR)
    QString config;  // the settings root (XDG_CONFIG_HOME)
    QString scratch; // inputs and outputs of one execution
};

// Sets everything up on the first call; later calls return the same folders.
const Environment &Setup();

// Reports a broken expectation and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char *file, int line, const char *what, const QString &detail = {});
#define FUZZ_CHECK(condition) \
    ((condition) ? void() : ::fuzzsupport::Fail(__FILE__, __LINE__, #condition))
#define FUZZ_CHECK_MSG(condition, detail) \
    ((condition) ? void() : ::fuzzsupport::Fail(__FILE__, __LINE__, #condition, (detail)))

// Every entry under `folder`, as paths relative to it, sorted.
QStringList Tree(const QString &folder);

// Removes everything inside `folder`, keeping the folder.
void Empty(const QString &folder);

// Writes bytes into a new or truncated file; aborts when that fails.
void WriteOrDie(const QString &path, const QByteArray &bytes);

// What a decryption run left.
struct Decryption {
    EncDecMsg2::Outcome outcome = EncDecMsg2::Outcome::Failed;
    EncDecMsg2::DecryptDetails details;
    QString text;        // the message text the window shows
    QByteArray saved;    // content of the saved appended file, if any
    int boxes = 0;       // message boxes shown
    bool workStarted = false; // cipher buffers or a work-folder name were asked for
};

// Decrypts `messageFile` with kKey through the engine, as the window does,
// answering every question with its default button and choosing a fresh
// empty folder for an appended file. Checks, whatever the outcome, that
// nothing was written outside that folder, that at most the one reported
// file is in it, with a harmless name and owner-only permissions, and that
// no work folder is left on the work root. Cleans up after itself.
// `fromMemory` hands the bytes to the engine as text held in memory (as the
// window does with the clipboard's) instead of as the received file.
Decryption Decrypt(const QByteArray &messageFile, bool fromMemory = false);

} // namespace fuzzsupport
