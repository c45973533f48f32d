#include "fileaux.h"

#include <fcntl.h>
#include <unistd.h>

// Creates the file exclusively (an existing name, even a dangling link,
// counts as taken) and removes it again at once.
int32_t new_file_creatable(const char *path)
{
    if (!path || !*path)
        return 0;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    ::close(fd);
    return ::unlink(path) == 0 ? 1 : 0;
}
