// The desktop player's entry point: start-up, the polling main loop and shutdown.
#pragma once

// Runs the desktop player; returns the exit status: 0 after a normal end, and after
// --help or --version; 1 with a message on stderr when no display can be opened;
// 2 for an unknown option or more than one file.
int desktop_main(int argc, char** argv);
