// POSIX whole-file reads (file_read.h): open with O_NONBLOCK, so that a FIFO without
// a writer does not hold the open, and before every read one poll on the file and
// the console's signal descriptor (console_wait). On Linux a FIFO's reader polls
// as not ready until a writer has written or has come and gone, so the poll is the
// wait for the writer; a read that still finds nothing (EAGAIN) polls again.
#include "platform/file_read.h"
#include "platform/read_buffer.h"

#include "platform/console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most one read asks for: a stop is looked at again after each.
constexpr size_t READ_STEP_BYTES = size_t(1) << 20;

struct Reading : ReadBuffer {
    int fd = -1;
    bool own_fd = false;
};

FileReadResult reading_end(Reading* r, FileReadResult result)
{
    const int saved = errno;
    if (r->own_fd)
        close(r->fd);
    std::free(r->bytes);
    errno = saved;
    return result;
}

// Waits for fd to have bytes or to end, and with stops for a stop request too:
// the CONSOLE_READY_* bits of what is ready, 0 after an interruption, or -1.
// Without stops the signal descriptor is left out, so that a request waiting
// for the player's own loop does not keep this wait awake.
int file_wait(int fd, const FileReadStops* stops)
{
    if (stops && stops->stop)
        return console_wait(fd, -1);
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, -1);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return (waiting.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? CONSOLE_READY_KEYS : 0;
}

} // namespace

FileReadResult file_read_bounded(const char* path, size_t limit, uint8_t** bytes_out, size_t* size_out,
                                 const FileReadStops* stops)
{
    *size_out = 0;
    Reading r;
    if (std::strcmp(path, "-") == 0) {
        r.fd = STDIN_FILENO;
    } else {
        r.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (r.fd < 0)
            return FILE_READ_CANNOT_OPEN;
        r.own_fd = true;
    }
    struct stat status {};
    if (fstat(r.fd, &status) != 0)
        return reading_end(&r, FILE_READ_CANNOT_READ);
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return reading_end(&r, FILE_READ_DIRECTORY);
    }
    // One byte more than the limit is read, to know there is more.
    const size_t want = limit + 1;
    if (S_ISREG(status.st_mode)) {
        if (uint64_t(status.st_size) > uint64_t(limit)) {
            *size_out = size_t(status.st_size);
            return reading_end(&r, FILE_READ_TOO_LARGE);
        }
        // The size as it is now, and one byte to see the end; a file that grows
        // meanwhile is read on in doubling steps.
        r.capacity = size_t(status.st_size) + 1;
        r.bytes = static_cast<uint8_t*>(std::malloc(r.capacity));
        if (!r.bytes)
            return reading_end(&r, FILE_READ_NO_MEMORY);
    }
    for (;;) {
        const int ready = file_wait(r.fd, stops);
        if (ready < 0)
            return reading_end(&r, FILE_READ_CANNOT_READ);
        if ((ready & CONSOLE_READY_STOP) && stops->stop(stops->context))
            return reading_end(&r, FILE_READ_STOPPED);
        if (!(ready & CONSOLE_READY_KEYS))
            continue;
        if (!read_buffer_grow(&r, want))
            return reading_end(&r, FILE_READ_NO_MEMORY);
        size_t room = r.capacity - r.size;
        if (room > READ_STEP_BYTES)
            room = READ_STEP_BYTES;
        const ssize_t got = read(r.fd, r.bytes + r.size, room);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return reading_end(&r, FILE_READ_CANNOT_READ);
        }
        if (got == 0)
            break;
        r.size += size_t(got);
        if (r.size > limit) {
            *size_out = r.size;
            return reading_end(&r, FILE_READ_TOO_LARGE);
        }
    }
    if (r.own_fd)
        close(r.fd);
    if (!r.bytes) {
        r.bytes = static_cast<uint8_t*>(std::malloc(1));
        if (!r.bytes)
            return FILE_READ_NO_MEMORY;
    }
    *bytes_out = r.bytes;
    *size_out = r.size;
    return FILE_READ_OK;
}
