// What tarnwell.exe prints: --help, --version and a wrong command line. A program
// of the Windows subsystem has no console of its own, so the text goes to the
// standard stream it was given (a pipe, a file, Wine's terminal), else to the
// console of the program that started it (cmd.exe), else into a message box: the
// caption "Tarnwell" for help and version, "Error!" for an error.
#pragma once

void shell_text_show(const char* text, bool error);
