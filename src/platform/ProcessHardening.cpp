#include "platform/ProcessHardening.h"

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

} // namespace platform
