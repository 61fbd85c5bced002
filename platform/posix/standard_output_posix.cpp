// POSIX: descriptor 1 held by /dev/null, read only, when it is closed at the start;
// the write of no bytes that tells a lost write's reason.
#include "platform/standard_output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void standard_output_begin()
{
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

int standard_output_write_error()
{
    errno = 0;
    return write(STDOUT_FILENO, "", 0) < 0 ? errno : 0;
}
