#pragma once
// File helpers for the tests: writing fixtures, reading results back and
// making random content.

#include <QByteArray>
#include <QString>

namespace testfiles {

// Writes bytes into a new or truncated file; true when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes);

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// n random bytes, the same ones for the same seed.
QByteArray randomBytes(qsizetype n, quint32 seed);

// n random bytes from the global generator, different on every call.
QByteArray randomBytes(qsizetype n);

} // namespace testfiles
