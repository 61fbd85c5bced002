// Whole input files read into memory, never more of one than the limit its format
// gives: a file that claims more is refused, not read to the end of memory.
//
// Any kind of file reads the same way: a regular file, standard input ("-"), a
// pipe or FIFO, a device. A regular file whose size is known up front is refused
// at once when it is larger than the limit, without reading it; anything else is
// read until it ends or one byte more than the limit has come.
//
// Waiting: opening a FIFO never blocks (it waits for its writer like a read would),
// and every wait for more bytes also watches the console's stop requests
// (console.h) when the caller passes FileReadStops and console_stops_begin is in
// force, so a stop is noticed within one wait or one read of at most 1 MiB.
// Without them a stop acts as it would anywhere else (ends the process, or runs
// interrupt.h's clean-up first).
#pragma once

#include <cstddef>
#include <cstdint>

enum FileReadResult : int {
    FILE_READ_OK = 0,
    FILE_READ_CANNOT_OPEN = 1, // errno says why
    FILE_READ_CANNOT_READ = 2, // errno says why
    FILE_READ_DIRECTORY = 3,   // the path names a folder
    FILE_READ_TOO_LARGE = 4,   // more bytes than the limit
    FILE_READ_NO_MEMORY = 5,
    FILE_READ_STOPPED = 6,     // FileReadStops::stop asked to give up
};

// How a read that waits hears of the console's stop requests.
struct FileReadStops {
    // Called on the reading thread when a stop request waits to be taken. It must
    // take every request that waits (console_stop_take) and return true to give the
    // read up (FILE_READ_STOPPED), false to read on (after a suspend and continue).
    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;
};

// Reads path ("-": standard input, left open) whole. On FILE_READ_OK *bytes_out is
// a malloc'd buffer (never null, also for an empty file) of *size_out bytes, which
// the caller frees. On FILE_READ_TOO_LARGE *size_out is the file's size when it was
// known up front, else limit + 1; on any other result it is 0. Nothing is held
// after a failure. stops may be null.
FileReadResult file_read_bounded(const char* path, size_t limit, uint8_t** bytes_out, size_t* size_out,
                                 const FileReadStops* stops);
