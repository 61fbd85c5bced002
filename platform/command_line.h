// The program's arguments as UTF-8, the text every string inside the programs is
// in. On POSIX they are the bytes main was given. On Windows main's argv is in the
// ANSI code page, which turns a name it cannot hold ("Ωmega.zsid" under
// Windows-1252) into another name or into question marks: the arguments are taken
// again from the wide command line (GetCommandLineW, CommandLineToArgvW) and
// converted once, so that a file name reaches the wide file calls as it was typed.
#pragma once

// First thing in main (or WinMain, which gives no argv: argv may then be null):
// sets *argc and returns the arguments, argv[0] the program, argv[*argc] null.
// POSIX returns argv. On Windows the array lives until the process ends; when the
// wide command line cannot be read, argv is returned as it was given.
char** command_line_utf8(int* argc, char** argv);
