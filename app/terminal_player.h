// The terminal player: tarnwell-play FILE... plays tunes through the sound device.
#pragma once

// Runs the player on the command line's arguments; returns the exit status.
int terminal_player_main(int argc, char** argv);
