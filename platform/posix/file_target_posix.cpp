// POSIX: lstat and readlink for the links, stat and fstat for the identities.
#include "platform/file_target.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINKS = 40; // the kernel's own limit on links in one lookup

FileKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return FILE_KIND_REGULAR;
    if (S_ISDIR(mode))
        return FILE_KIND_FOLDER;
    return FILE_KIND_SPECIAL;
}

FileIdentity identity_of(const struct stat& info)
{
    return FileIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino), true};
}

// The folder part of path with its slash ("" for a name in the current folder).
std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Follows links one at a time, so that a link to a missing file still yields the final name, with
// FILE_KIND_NONE. Only the last component is examined; links among the folders before it are
// followed by lstat itself and stay in the name.
bool file_target_resolve(const std::string& path, FileTarget* target)
{
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat info;
        if (lstat(name.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            *target = FileTarget{name, FILE_KIND_NONE, {}};
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            *target = FileTarget{name, kind_of(info.st_mode), identity_of(info)};
            return true;
        }
        // Forty links are followed; a forty-first, as in a loop, ends with ELOOP.
        if (links == MAX_LINKS) {
            errno = ELOOP;
            return false;
        }
        // The extra byte tells a complete target from a cut one: for a size of 10 the buffer holds
        // 11, and a readlink that fills all 11 may have lost the rest. A reported size of 0 gets
        // 256 bytes.
        std::string link(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(name.c_str(), link.data(), link.size());
        if (length < 0)
            return false;
        if (size_t(length) == link.size()) { // grew since the lstat: look again
            --links;
            continue;
        }
        link.resize(size_t(length));
        // A relative target counts from the link's own folder: "/a/b" pointing to "c" becomes
        // "/a/c".
        name = link[0] == '/' ? link : folder_of(name) + link;
    }
}

bool file_identity_of_path(const std::string& path, FileIdentity* identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    *identity = identity_of(info);
    return true;
}

bool file_identity_of_stream(FILE* stream, FileIdentity* identity)
{
    struct stat info;
    if (fstat(fileno(stream), &info) != 0)
        return false;
    *identity = identity_of(info);
    return true;
}

bool file_identity_same(const FileIdentity& a, const FileIdentity& b)
{
    // An unknown identity matches nothing, not even another unknown one.
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// Names the folder by device and inode, so that "/tmp/x" and "/tmp/./x" share a key even before x
// exists.
std::string file_target_key(const FileTarget& target)
{
    const std::string& path = target.path;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat info;
    if (name.empty() || name == "." || name == ".." || stat(folder.c_str(), &info) != 0)
        return "path:" + path;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" + name;
}
