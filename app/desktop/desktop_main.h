// The desktop player's entry point: start-up, the polling main loop and shutdown.
#pragma once

// Runs the desktop player; returns the exit status (0 after a normal end; 1 with a
// message on stderr when no display can be opened).
int desktop_main(int argc, char** argv);
