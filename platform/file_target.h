// What an output name stands for once its symbolic links are followed, and whether
// two names are one file: the checks a writer makes before it writes anything.
//
// A chain of links is followed to the name it ends at, each link read relative to
// its own folder, so a dangling link gives the name its target would have. On
// Windows no link is followed (a link there is a reparse point that the system
// follows itself when the file is opened).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum FileKind : int {
    FILE_KIND_NONE = 0, // nothing there (nor at a dangling link's target)
    FILE_KIND_REGULAR,  // a plain file
    FILE_KIND_FOLDER,
    FILE_KIND_SPECIAL,  // a device, a FIFO or a socket; on Windows a device such as NUL, or a pipe
};

// One file of the system: device and inode on POSIX, volume serial number and file
// index on Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool known = false; // false: the system gave none (nothing there, or a Windows device or pipe)
};

struct FileTarget {
    std::string path;        // the name a write goes to: the given one, or where its links lead
    FileKind kind = FILE_KIND_NONE;
    FileIdentity identity;   // of what is there
};

// Follows path's links and looks at what is at the end. False with errno set
// (ELOOP after 40 links, EACCES, ...) when that cannot be told; a missing file,
// or a missing folder, is FILE_KIND_NONE.
bool file_target_resolve(const std::string& path, FileTarget* target);

// The identity of the file path names, links followed; false when there is none.
bool file_identity_of_path(const std::string& path, FileIdentity* identity);

// The identity of the file an open stream reads or writes (standard input
// redirected from a file); false when the system gives none.
bool file_identity_of_stream(FILE* stream, FileIdentity* identity);

// True when both are known and the same file.
bool file_identity_same(const FileIdentity& a, const FileIdentity& b);

// A key that two resolved targets share exactly when the file system takes them
// for one entry: the identity of the folder and the last name in it, compared as
// the system compares names (on Windows without regard to letter case). A target
// whose folder does not exist is keyed by its name as written.
std::string file_target_key(const FileTarget& target);
