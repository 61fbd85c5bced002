// A console program started on a console of its own. On Windows a double-click in
// Explorer (or a shortcut) starts a console program in a new console window that
// closes the moment the program ends, so that whatever it printed flashes by: the
// programs then show their help and wait for a key instead.
#pragma once

// True when this process is the only one on its console and its standard output
// is that console. False on POSIX, and on Windows under a Command Prompt or any
// other console program, or with the output sent elsewhere.
bool console_is_own();

// Prints prompt on standard output, then waits for one key pressed on the console.
void console_key_wait(const char* prompt);
