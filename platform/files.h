// The file operations whose calls differ between the operating systems: opening a
// file by its UTF-8 name, creating a file that must not exist yet, flushing it to the disk, the atomic renames that
// publish a finished file (platform/file_output.h), and removing a file from a stop
// handler.
//
// Failures set errno (EEXIST, EACCES, ENOENT, ... or EIO for anything else), so
// callers report them with strerror as they would any C library failure.
#pragma once

#include <cstdio>

// fopen for a UTF-8 name (on Windows through the wide call, so any name opens).
FILE* file_open(const char* path, const char* mode);

// Creates path for writing, failing with EEXIST when it exists, with the
// permissions a plain fopen would give it. Null on failure. The file can be
// removed with file_remove_now while it is open.
FILE* file_create_new(const char* path);

// Flushes file's buffers and asks the system to put its data on the disk.
bool file_sync(FILE* file);

// Renames from to to in one step, replacing to when it exists.
bool file_rename_replace(const char* from, const char* to);

// Renames from to to in one step unless to exists (then EEXIST, and nothing moves).
bool file_rename_new(const char* from, const char* to);

// Removes path with one system call: safe in a signal or console-control handler.
bool file_remove_now(const char* path);

// Makes stream pass bytes through unchanged: Windows' C library opens the standard
// streams in text mode, which writes each LF as CR LF. Nothing to do on POSIX.
void file_binary_mode(FILE* stream);

// True when stream is a terminal (a console window on Windows).
bool file_is_terminal(FILE* stream);

// This process's id, for names no other process picks.
long process_id();
