// Windows whole-file reads (file_read.h): CreateFileW (the UTF-8 name made wide)
// and ReadFile in steps of at
// most 1 MiB. A disk file's size is known up front (GetFileSizeEx). A pipe (standard
// input from another program, a named pipe) is read only as far as PeekNamedPipe
// says bytes wait, so no ReadFile blocks; between looks the wait is on the
// console's stop event (console_wait, 10 ms at a time). A broken pipe is its end.
// Anything else (a console, a pipe that cannot be looked into) is read with
// ReadFile, a stop looked at between reads.
#include "platform/file_read.h"
#include "platform/read_buffer.h"

#include "platform/console.h"
#include "platform/win32/wide_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

constexpr size_t READ_STEP_BYTES = size_t(1) << 20;
constexpr int PIPE_LOOK_MS = 10; // between looks at an empty pipe

void errno_from_last_error()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        errno = ENOMEM;
        break;
    default:
        errno = EIO;
        break;
    }
}

struct Reading : ReadBuffer {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool own_handle = false;
};

FileReadResult reading_end(Reading* r, FileReadResult result)
{
    const int saved = errno;
    if (r->own_handle)
        CloseHandle(r->handle);
    std::free(r->bytes);
    errno = saved;
    return result;
}

// A stop request waits and the caller gives the read up. Waits up to wait_ms for one.
bool stop_asked(const FileReadStops* stops, int wait_ms)
{
    if (!stops || !stops->stop) {
        if (wait_ms > 0)
            Sleep(DWORD(wait_ms));
        return false;
    }
    const int ready = console_wait(-1, wait_ms);
    if (ready < 0) {
        // No stop requests are received (console_stops_begin not in force).
        if (wait_ms > 0)
            Sleep(DWORD(wait_ms));
        return false;
    }
    return (ready & CONSOLE_READY_STOP) && stops->stop(stops->context);
}

} // namespace

FileReadResult file_read_bounded(const char* path, size_t limit, uint8_t** bytes_out, size_t* size_out,
                                 const FileReadStops* stops)
{
    *size_out = 0;
    Reading r;
    if (std::strcmp(path, "-") == 0) {
        r.handle = GetStdHandle(STD_INPUT_HANDLE);
        if (r.handle == INVALID_HANDLE_VALUE || r.handle == nullptr) {
            errno = EBADF;
            return FILE_READ_CANNOT_OPEN;
        }
    } else {
        const std::wstring wide = wide_text_from_utf8(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
            return FILE_READ_DIRECTORY;
        }
        r.handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (r.handle == INVALID_HANDLE_VALUE) {
            errno_from_last_error();
            return FILE_READ_CANNOT_OPEN;
        }
        r.own_handle = true;
    }
    const size_t want = limit + 1; // one byte more than the limit tells there is more
    const DWORD type = GetFileType(r.handle);
    bool pipe = type == FILE_TYPE_PIPE;
    if (type == FILE_TYPE_DISK) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(r.handle, &size)) {
            if (uint64_t(size.QuadPart) > uint64_t(limit)) {
                *size_out = size_t(size.QuadPart);
                return reading_end(&r, FILE_READ_TOO_LARGE);
            }
            r.capacity = size_t(size.QuadPart) + 1;
            r.bytes = static_cast<uint8_t*>(std::malloc(r.capacity));
            if (!r.bytes)
                return reading_end(&r, FILE_READ_NO_MEMORY);
        }
    }
    for (;;) {
        if (stop_asked(stops, 0))
            return reading_end(&r, FILE_READ_STOPPED);
        if (!read_buffer_grow(&r, want))
            return reading_end(&r, FILE_READ_NO_MEMORY);
        size_t room = r.capacity - r.size;
        if (room > READ_STEP_BYTES)
            room = READ_STEP_BYTES;
        if (pipe) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(r.handle, nullptr, 0, nullptr, &waiting, nullptr)) {
                if (GetLastError() == ERROR_BROKEN_PIPE)
                    break;
                // A pipe that cannot be looked into (Wine's pipes from the host
                // system say ERROR_NOT_SUPPORTED): read it as a device, waiting
                // in ReadFile.
                pipe = false;
                continue;
            }
            if (waiting == 0) {
                if (stop_asked(stops, PIPE_LOOK_MS))
                    return reading_end(&r, FILE_READ_STOPPED);
                continue;
            }
            if (waiting < room)
                room = waiting;
        }
        DWORD got = 0;
        if (!ReadFile(r.handle, r.bytes + r.size, DWORD(room), &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break;
            // Ctrl+C ends a console's ReadFile too: then the stop is why.
            if (stop_asked(stops, 0))
                return reading_end(&r, FILE_READ_STOPPED);
            SetLastError(error);
            errno_from_last_error();
            return reading_end(&r, FILE_READ_CANNOT_READ);
        }
        if (got == 0)
            break;
        r.size += got;
        if (r.size > limit) {
            *size_out = r.size;
            return reading_end(&r, FILE_READ_TOO_LARGE);
        }
    }
    if (r.own_handle)
        CloseHandle(r.handle);
    if (!r.bytes) {
        r.bytes = static_cast<uint8_t*>(std::malloc(1));
        if (!r.bytes)
            return FILE_READ_NO_MEMORY;
    }
    *bytes_out = r.bytes;
    *size_out = r.size;
    return FILE_READ_OK;
}
