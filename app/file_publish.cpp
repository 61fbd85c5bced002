// The temporary file and its publication (file_publish.h), on POSIX calls.
#include "app/file_publish.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Written before the file exists and read by the signal handler: a fixed buffer,
// so the handler needs nothing but unlink.
char temp_path[PATH_MAX];
volatile sig_atomic_t temp_exists = 0;

extern "C" void remove_temp_and_die(int signal_number)
{
    if (temp_exists)
        unlink(temp_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The handlers found before ours, put back when the file is published or abandoned.
struct sigaction previous_actions[3];
bool guard_on = false;

void guard_begin()
{
    struct sigaction action {};
    action.sa_handler = remove_temp_and_die;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(CLEANUP_SIGNALS[i], nullptr, &previous_actions[i]);
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (previous_actions[i].sa_handler != SIG_IGN)
            sigaction(CLEANUP_SIGNALS[i], &action, nullptr);
    }
    guard_on = true;
}

void guard_end()
{
    if (!guard_on)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(CLEANUP_SIGNALS[i], &previous_actions[i], nullptr);
    guard_on = false;
}

// Creates a fresh file next to out_path (same folder, so the final rename is atomic)
// and returns its descriptor, or -1 with errno set.
int temp_create(const std::string& out_path)
{
    const std::filesystem::path out(out_path);
    std::filesystem::path folder = out.parent_path();
    if (folder.empty())
        folder = ".";
    std::string hidden_name = ".";
    hidden_name += out.filename().string();
    const std::string stem = (folder / hidden_name).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = std::snprintf(temp_path, sizeof temp_path, "%s.%ld-%d.part", stem.c_str(),
                                    long(getpid()), attempt);
        if (n < 0 || size_t(n) >= sizeof temp_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp_exists = 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void temp_remove()
{
    if (temp_exists) {
        unlink(temp_path);
        temp_exists = 0;
    }
}

// Moves the finished file to out_path; without force an existing file is kept and
// EEXIST returned.
bool temp_publish(const std::string& out_path, bool force)
{
    if (force) {
        if (std::rename(temp_path, out_path.c_str()) != 0)
            return false;
    } else if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, out_path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename: check, then rename.
        if (access(out_path.c_str(), F_OK) == 0) {
            errno = EEXIST;
            return false;
        }
        if (std::rename(temp_path, out_path.c_str()) != 0)
            return false;
    }
    temp_exists = 0;
    return true;
}

} // namespace

FILE* file_publish_begin(const std::string& out_path)
{
    guard_end();
    guard_begin();
    const int fd = temp_create(out_path);
    if (fd < 0) {
        const int saved_errno = errno;
        guard_end();
        errno = saved_errno;
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int saved_errno = errno;
        close(fd);
        temp_remove();
        guard_end();
        errno = saved_errno;
    }
    return file;
}

bool file_publish_commit(FILE* file, const std::string& out_path, bool force)
{
    bool ok = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int saved_errno = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (ok && !temp_publish(out_path, force)) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok)
        temp_remove();
    guard_end();
    errno = saved_errno;
    return ok;
}

void file_publish_abandon(FILE* file)
{
    std::fclose(file);
    temp_remove();
    guard_end();
}

bool file_publish_exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool file_publish_is_terminal(FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}
