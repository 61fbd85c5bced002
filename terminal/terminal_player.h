// The terminal player: tarnwell-play [options] FILE... plays tunes through the
// sound device, one after another, showing each tune's strings and a status line,
// with keys on a terminal.
#pragma once

#include "player/play_options.h"

// Exit statuses of the player; a signal that stops it gives 128 + its number.
enum TerminalPlayerStatus : int {
    TERMINAL_PLAYER_OK = 0,
    TERMINAL_PLAYER_FAILED = 1,    // a FILE did not load or play (the others were played)
    TERMINAL_PLAYER_BAD_USAGE = 2, // bad arguments; the reason and the usage are printed
    TERMINAL_PLAYER_NO_SOUND = 3,  // no sound device could be opened: --render still works
};

// Plays options.files; returns a TerminalPlayerStatus or 128 + a signal number.
int terminal_player_main(const PlayOptions& options);
