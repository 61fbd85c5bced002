// Windows: descriptor 1 held by NUL, read only, when the process has no standard
// output at the start; the write of no bytes that tells a lost write's reason.
#include "platform/standard_output.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

void standard_output_begin()
{
    if (_get_osfhandle(1) >= 0)
        return;
    const int fd = _open("NUL", _O_RDONLY);
    if (fd >= 0 && fd != 1) {
        _dup2(fd, 1);
        _close(fd);
    }
}

int standard_output_write_error()
{
    errno = 0;
    return _write(1, "", 0) < 0 ? errno : 0;
}
