// The terminal player: tarnwell-play [--seconds S] FILE... plays tunes through the
// sound device, one after another, showing each tune's strings and a time line.
#pragma once

// Exit statuses of the player.
enum TerminalPlayerStatus : int {
    TERMINAL_PLAYER_OK = 0,
    TERMINAL_PLAYER_FAILED = 1,    // a FILE did not load (the others were played)
    TERMINAL_PLAYER_BAD_USAGE = 2, // bad arguments; the reason and the usage are printed
    TERMINAL_PLAYER_NO_SOUND = 3,  // no sound device could be opened: --render still works
};

// The player's lines of the program's usage text.
extern const char* const TERMINAL_PLAYER_USAGE;

// Runs the player on the command line's arguments; returns a TerminalPlayerStatus.
int terminal_player_main(int argc, char** argv);
