// Text for a person, on standard output or standard error: every line the terminal
// tools print goes out through here, tune strings and file names alike, in UTF-8
// (the text of every string inside the programs). Into a file or a pipe the UTF-8
// bytes go as they are, on every system. On a Windows console they are written as
// wide text (WriteConsoleW), each LF as CR LF as the C library's text mode writes
// it: the console shows every character whatever its code page, where bytes would
// be read in that code page (UTF-8 "é" shown as "Ã©" under code page 437).
//
// Bytes that are no text (a WAV or a tune written to "-") go through stdio as
// before: a console never receives them.
#pragma once

#include <cstdio>
#include <string_view>

// The format checks of the printf in use: MinGW's own (C99 conversions) on Windows.
#ifdef __MINGW32__
#define TEXT_PRINT_FORMAT __MINGW_PRINTF_FORMAT
#else
#define TEXT_PRINT_FORMAT printf
#endif

// printf to stream by the rule above; the number of bytes formatted, or negative
// on failure.
int text_print(FILE* stream, const char* format, ...) __attribute__((format(TEXT_PRINT_FORMAT, 2, 3)));

// text to stream by the rule above; false on failure.
bool text_put(FILE* stream, std::string_view text);
