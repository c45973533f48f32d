#pragma once
// Process-wide protection of the plaintext and key bytes a run holds in memory.

namespace platform {

// Turns core dumps off for this process and the processes it starts: the core
// file size limit becomes 0 (soft and hard), and the process is marked not
// dumpable, which also keeps other processes of the same user from attaching
// to it or reading its memory. Call it first thing in main(). True when both
// took effect.
bool DisableCoreDumps();

} // namespace platform
