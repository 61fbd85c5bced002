// A file written whole under a temporary name in its final folder and renamed
// to its final name only when complete, so a failed or interrupted write (SIGINT,
// SIGTERM, SIGHUP) leaves nothing behind: the WAV renderer's file handling. One
// file at a time; main thread only (the stop handler only removes the file).
#pragma once

#include <cstdio>
#include <string>

// Creates a fresh hidden file next to out_path and catches the three signals
// until the file is published or abandoned. Null with errno set when it cannot.
FILE* file_publish_begin(const std::string& out_path);

// Flushes and syncs file, closes it and renames it to out_path; without force an
// existing out_path is kept and errno is EEXIST. False with errno set, and the
// temporary file removed, when any step fails.
bool file_publish_commit(FILE* file, const std::string& out_path, bool force);

// Closes file and removes it.
void file_publish_abandon(FILE* file);

// True when path exists (of any kind).
bool file_publish_exists(const std::string& path);

// True when the descriptor of stream is a terminal.
bool file_publish_is_terminal(FILE* stream);
