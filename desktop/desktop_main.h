// The desktop player's entry point: start-up, the polling main loop and shutdown.
#pragma once

// Runs the desktop player; returns the exit status: 0 after a normal end, and after
// --help or --version; 1 with a message on stderr when no display can be opened;
// 1 also when the Songlengths file cannot be read; 2 for an unknown option or
// --songlengths without a file. 0 at once when a running window took the files.
int desktop_main(int argc, char** argv);
