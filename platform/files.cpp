/*
 * Writes a whole buffer to a temporary file beside its target, then renames it into place, so a
 * failed write leaves the target's name untouched.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdio>

FILE* file_create_beside(const std::string& target, std::string* temp_path)
{
    // For "a.txt" in process 42 the first name is "a.txt.42-0.part"; only EEXIST moves on to "-1".
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp_path = target + "." + std::to_string(process_id()) + "-" + std::to_string(attempt) + ".part";
        FILE* file = file_create_new(temp_path->c_str());
        if (file || errno != EEXIST)
            return file;
    }
    return nullptr;
}

bool file_write_beside(const std::string& path, const void* bytes, size_t size, bool force)
{
    std::string temp;
    FILE* file = file_create_beside(path, &temp);
    if (!file)
        return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    // Closing flushes stdio's buffer, so a full disk may show only here.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = force ? file_rename_replace(temp.c_str(), path.c_str()) : file_rename_new(temp.c_str(), path.c_str());
    if (!ok) {
        const int saved_errno = errno;
        std::remove(temp.c_str());
        errno = saved_errno;
    }
    return ok;
}
