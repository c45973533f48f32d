#pragma once
// The program's pseudo-random generator: uniform numbers in [0, 1) from a
// ChaCha20 key stream (libsodium). Seeding resets the stream and sets its key
// in one step, so a given seed always gives the same sequence of draws.
// Any seed is hashed to the 32-byte stream key.
//
// One generator for the whole program, used from the user-interface thread
// only. Before the first seeding it starts from a seed taken from the system's
// random source.

#include <QByteArray>
#include <QtGlobal>

namespace Rnd {

// Resets the generator and seeds it with any bytes (hashed to 32 bytes).
void Randomize(const QByteArray &seed);

// Resets the generator and seeds it with a number (its eight bytes, least
// significant first, hashed like any other seed).
void Randomize(qint64 seed);

// Resets the generator and seeds it from the system's random source.
void RandomizeFromSystem();

// Resets the generator and seeds it from the clock (wall time and a
// monotonic counter).
void RandomizeFromClock();

// The next draw: a uniform number in [0, 1) with 53 random bits.
double Rnd();

// n filler bytes with values 1..254. Byte k is exactly what the k-th of n
// calls to 1 + int(254 * Rnd()) would give (the same draws as
// StrProc::RandomInteger(1, 254, false)), made in one fast loop.
// n <= 0 gives an empty array and draws nothing.
QByteArray RandomFillerBytes(qsizetype n);

} // namespace Rnd
