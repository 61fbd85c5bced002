// A clean-up for the moment the process is stopped from outside: Ctrl+C, a
// terminate or hang-up signal (on Windows, the console's Ctrl+C, Ctrl+Break or
// close). The clean-up runs first, then the stop ends the process as it would have.
// A stop that whoever started us ignores (nohup) stays ignored.
//
// cleanup runs in a signal handler (POSIX) or on the system's control thread
// (Windows): it may only read flags and call functions such as file_remove_now.
#pragma once

using InterruptCleanup = void (*)();

// Installs cleanup for the stops above, until interrupt_cleanup_end.
void interrupt_cleanup_begin(InterruptCleanup cleanup);

// Puts back what handled the stops before.
void interrupt_cleanup_end();

// Holds off the clean-up from interrupt_hold to interrupt_release: a stop that comes
// in between is acted on at the last release (POSIX: the handler leaves it pending;
// Windows: the control thread waits). For the few calls that make a file and then
// record that it exists, so that a stop between the two cannot leave the file
// behind. Any thread may hold, several at once; a hold that begins once a stop is
// under way never returns (the stop ends the process), so no file is made after
// the clean-up has looked.
void interrupt_hold();
void interrupt_release();
