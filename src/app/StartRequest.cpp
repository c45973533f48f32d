/*
 * Scans the arguments for an exact help or version option, stopping at "--" so that anything after
 * it stays a file name.
 */
#include "app/StartRequest.h"

#include <cstring>
#include <initializer_list>

namespace StartRequest {

bool AsksForHelpOrVersion(int argc, const char *const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        // Only exact matches count, so "--HELP" or "--help=x" is not a help request.
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(arg, option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace StartRequest
