#include "platform/ProcessHardening.h"

#include <cstdlib>
#include <cstring>
#include <string.h>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace platform {

bool DisableCoreDumps()
{
    const struct rlimit none = {0, 0};
    bool done = ::setrlimit(RLIMIT_CORE, &none) == 0;
#if defined(__linux__)
    // A core pattern that pipes to a handler ignores the size limit; not being
    // dumpable stops that dump too.
    done = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && done;
#endif
    return done;
}

bool RemoveKeyFromEnvironment()
{
    char *value = std::getenv(KeyVariable);
    if (!value)
        return false;
    // The bytes the process was started with: wiped in place, since
    // removing the variable only drops the pointer to them.
    ::explicit_bzero(value, std::strlen(value));
    ::unsetenv(KeyVariable);
    return true;
}

std::vector<char *> EnvironmentWithoutKey(char *const *environment)
{
    const size_t nameLength = sizeof KeyVariable - 1;
    std::vector<char *> kept;
    for (char *const *entry = environment; entry && *entry; ++entry) {
        if (std::strncmp(*entry, KeyVariable, nameLength) == 0 && (*entry)[nameLength] == '=')
            continue;
        kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

} // namespace platform
