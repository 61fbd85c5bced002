// An output file that appears whole or not at all: written under a temporary name
// beside its target (the same folder, so the last step is one atomic rename) and
// moved onto the target only when complete. A failed write, and a stop from
// outside (SIGINT, SIGTERM, SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break or
// close), leave nothing behind: the stop removes every temporary file in flight,
// whichever thread writes it.
//
// The target is what the name stands for (platform/file_target.h): a symbolic link
// is followed, and its target written and the link kept (a dangling link's target
// is made). A device, a FIFO or a socket (on Windows a device such as NUL) is
// written in place, as a shell's redirection would, with no temporary file and
// without --force. Anything else that exists is replaced only with force.
//
// Failures set errno (EEXIST for a target kept without force), for strerror.
#pragma once

#include <cstdio>
#include <string>

struct FileOutput {
    FILE* file = nullptr;
    std::string target; // the name written, links followed
    bool force = false;
    int slot = -1;      // the temporary file's slot; -1: none
    bool in_place = false; // a device or a FIFO, written as it is (also when opening it failed)
};

// Opens output for path; false with errno set, and nothing made, when it cannot.
// Any thread; as many at once as zsid import's workers and one more.
bool file_output_begin(FileOutput* output, const std::string& path, bool force);

// Flushes the file, puts it on the disk, closes it and moves it onto the target;
// false with errno set, and the temporary file removed, when a step fails.
bool file_output_commit(FileOutput* output);

// Closes the file and removes the temporary one.
void file_output_abandon(FileOutput* output);

// The whole of a write: begin, size bytes, commit.
bool file_output_write(const std::string& path, const void* bytes, size_t size, bool force);

// True when a write to path without force would be refused: something other than
// a device, a FIFO or a socket is there, links followed (or it cannot be told).
bool file_output_taken(const std::string& path);
