// POSIX files: open with O_EXCL, fsync, rename and renameat2's no-replace rename.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FILE* file_open(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

FILE* file_create_new(const char* path)
{
    // O_EXCL makes the existence check and the creation one step; the umask trims 0666.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    // The file is already on the disk here, so it is removed again, and errno is kept because
    // close and unlink may change it.
    if (!file) {
        const int saved = errno;
        close(fd);
        unlink(path);
        errno = saved;
    }
    return file;
}

bool file_sync(FILE* file)
{
    // fsync reaches only what the kernel holds, so stdio's buffer must go first.
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool file_rename_replace(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

bool file_rename_new(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors lead to the fallback; others, EEXIST among them, go to the caller in
    // errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: check, then rename.
    if (access(to, F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from, to) == 0;
}

bool file_remove_now(const char* path)
{
    return unlink(path) == 0;
}

void file_binary_mode(FILE*) {}

bool file_is_terminal(FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

long process_id()
{
    return long(getpid());
}
