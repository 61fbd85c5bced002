// The temporary file and its publication (file_publish.h), on the platform's file
// and stop operations (platform/files.h, platform/interrupt.h).
#include "app/file_publish.h"

#include "platform/files.h"
#include "platform/interrupt.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace {

// Written before the file exists and read by the stop handler: a fixed buffer,
// so the handler needs nothing but file_remove_now.
char temp_path[PATH_MAX];
volatile sig_atomic_t temp_exists = 0;
bool guard_on = false;

void remove_temp_on_stop()
{
    if (temp_exists)
        file_remove_now(temp_path);
}

void guard_begin()
{
    interrupt_cleanup_begin(remove_temp_on_stop);
    guard_on = true;
}

void guard_end()
{
    if (!guard_on)
        return;
    interrupt_cleanup_end();
    guard_on = false;
}

// Creates a fresh file next to out_path (same folder, so the final rename is atomic)
// and returns it, or null with errno set.
FILE* temp_create(const std::string& out_path)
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
                                    process_id(), attempt);
        if (n < 0 || size_t(n) >= sizeof temp_path) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        // A stop between the file's creation and the flag would find no file to
        // remove: it waits for the flag.
        interrupt_hold();
        FILE* file = file_create_new(temp_path);
        const int saved_errno = errno;
        if (file)
            temp_exists = 1;
        interrupt_release();
        if (file)
            return file;
        if (saved_errno != EEXIST) {
            errno = saved_errno;
            return nullptr;
        }
    }
    return nullptr;
}

void temp_remove()
{
    if (temp_exists) {
        file_remove_now(temp_path);
        temp_exists = 0;
    }
}

// Moves the finished file to out_path; without force an existing file is kept and
// EEXIST returned.
bool temp_publish(const std::string& out_path, bool force)
{
    const bool moved = force ? file_rename_replace(temp_path, out_path.c_str())
                             : file_rename_new(temp_path, out_path.c_str());
    if (!moved)
        return false;
    temp_exists = 0;
    return true;
}

} // namespace

FILE* file_publish_begin(const std::string& out_path)
{
    guard_end();
    guard_begin();
    FILE* file = temp_create(out_path);
    if (!file) {
        const int saved_errno = errno;
        guard_end();
        errno = saved_errno;
    }
    return file;
}

bool file_publish_commit(FILE* file, const std::string& out_path, bool force)
{
    bool ok = file_sync(file);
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
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool file_publish_is_terminal(FILE* stream)
{
    return file_is_terminal(stream);
}
