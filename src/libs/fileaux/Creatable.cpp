#include "fileaux.h"

#include "libs/posixio/posixio.h"

#include <unistd.h>

// Creates the file exclusively (an existing name, even a dangling link,
// counts as taken) and removes it again at once.
int32_t new_file_creatable(const char *path)
{
    if (!path || !*path)
        return 0;
    posixio::Fd fd(posixio::createExclusive(path, 0600));
    if (!fd.valid())
        return 0;
    fd.close();
    return ::unlink(path) == 0 ? 1 : 0;
}
