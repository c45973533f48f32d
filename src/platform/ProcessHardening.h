#pragma once
// Process-wide protection of the plaintext and key bytes a run holds in memory.

#include <vector>

namespace platform {

// Turns core dumps off for this process and the processes it starts: the core
// file size limit becomes 0 (soft and hard), and the process is marked not
// dumpable, which also keeps other processes of the same user from attaching
// to it or reading its memory. Call it first thing in main(). True when both
// took effect.
bool DisableCoreDumps();

// Name of the variable that hands sealpost-cli a key.
inline constexpr char KeyVariable[] = "SEALPOST_KEY";

// Overwrites the value of SEALPOST_KEY where the process found it and
// removes the variable, so that no program this one starts inherits the
// key. The window program has no use for it; call it at the start of
// main(), before any thread runs. True when the variable was there.
bool RemoveKeyFromEnvironment();

// The environment `environment` (a NULL-ended list of "NAME=value") without
// SEALPOST_KEY, for a program about to be started.
std::vector<char *> EnvironmentWithoutKey(char *const *environment);

} // namespace platform
