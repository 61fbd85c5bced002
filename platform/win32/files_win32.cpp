// Windows files: the wide calls, each name made UTF-16 from UTF-8 first: _wfopen,
// CreateFileW with CREATE_NEW (shared for deletion, so a stop handler can remove a
// file still being written), FlushFileBuffers, and MoveFileExW for both renames: it
// replaces only when told to, in one step either way.
#include "platform/files.h"
#include "platform/win32/wide_text.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <unistd.h>
#include <windows.h>

namespace {

constexpr int REMOVE_NAME_UNITS = 32768; // the most UTF-16 units in any name the system takes

void errno_from_last_error()
{
    switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        errno = ENOMEM;
        break;
    case ERROR_INVALID_NAME:
        errno = EINVAL;
        break;
    default:
        errno = EIO;
        break;
    }
}

} // namespace

FILE* file_open(const char* path, const char* mode)
{
    return _wfopen(wide_text_from_utf8(path).c_str(), wide_text_from_utf8(mode).c_str());
}

FILE* file_create_new(const char* path)
{
    const std::wstring wide = wide_text_from_utf8(path);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno_from_last_error();
        return nullptr;
    }
    // The descriptor and then the stream own the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        errno = EMFILE;
        return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
        const int saved = errno;
        _close(fd);
        DeleteFileW(wide.c_str());
        errno = saved;
    }
    return file;
}

bool file_sync(FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))))) {
        errno_from_last_error();
        return false;
    }
    return true;
}

bool file_rename_replace(const char* from, const char* to)
{
    if (MoveFileExW(wide_text_from_utf8(from).c_str(), wide_text_from_utf8(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno_from_last_error();
    return false;
}

bool file_rename_new(const char* from, const char* to)
{
    if (MoveFileExW(wide_text_from_utf8(from).c_str(), wide_text_from_utf8(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    errno_from_last_error();
    return false;
}

// The name is converted on the stack, with no allocation: the console's control
// thread calls this for every temporary file in flight. No name the system takes
// is longer than the buffer.
bool file_remove_now(const char* path)
{
    wchar_t wide[REMOVE_NAME_UNITS];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, REMOVE_NAME_UNITS) == 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (DeleteFileW(wide))
        return true;
    errno_from_last_error();
    return false;
}

void file_binary_mode(FILE* stream)
{
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

bool file_is_terminal(FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

long process_id()
{
    return long(GetCurrentProcessId());
}
