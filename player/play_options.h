// tarnwell-play's command line: every option of the program in one table, parsed
// in one place, for the player, the renderer and --info alike.
#pragma once

#include "lib/play_core/play_length.h"
#include "lib/play_core/terminal_sid.h"

#include <cstdint>
#include <string>
#include <vector>

enum PlayMode : int {
    PLAY_MODE_PLAY = 0, // play FILE... through the sound device
    PLAY_MODE_RENDER,   // --render: write FILE... as WAV
    PLAY_MODE_INFO,     // --info: print what each FILE holds
    PLAY_MODE_VERSION,  // --version
    PLAY_MODE_HELP,     // --help, -h
};

struct PlayOptions {
    PlayMode mode = PLAY_MODE_PLAY;
    std::vector<std::string> files;
    std::string render_out; // --render OUT.wav, or "-" for standard output
    std::string out_dir;    // -o DIR: one WAV per FILE in DIR
    PlayLength length;
    bool force = false;     // --force: replace existing WAV files
    bool quiet = false;     // -q: nothing but errors
    unsigned subtune = 0;   // --subtune K: the song of a .sid tune to begin with; 0: its start song
    bool all_subtunes = false; // --all-subtunes: every song of a .sid tune, from song 1
    std::string songlengths;   // --songlengths FILE: lengths to record .sid tunes for
    bool shuffle = false;      // --shuffle: the files in a random order
    bool seed_given = false;   // --seed N: that order drawn from N
    uint64_t seed = 0;
    // The shuffle's state once the program has drawn the first order from the
    // seed: --repeat draws each new round's order from it.
    uint64_t shuffle_state = 0;
    bool repeat = false;       // --repeat: the whole list again after its end, until q
    bool verbose = false;      // -v: the versions, the sound driver, the files used
    uint8_t mute = 0;          // --mute LIST: voices 1..3 as bits 0..2, the sample channel (4) bit 3
    // The database of songlengths, opened by the program before the first tune.
    TerminalSidLengths* sid_lengths = nullptr;
};

// The import of song (0: the tune's own first choice) of a .sid tune under
// options: recorded for --start plus --seconds when --seconds is given, else for
// the Songlengths entry, else for 3 minutes.
TerminalSidRequest play_options_sid_request(const PlayOptions& options, unsigned song);

// The song each .sid FILE begins with: 1 under --all-subtunes, else --subtune K,
// else 0 (the tune's start song).
unsigned play_options_first_song(const PlayOptions& options);

// Parses argv[1 ..]; on a usage error puts what was wrong in *error (without the
// program's name) and returns false.
bool play_options_parse(int argc, char** argv, PlayOptions* options, std::string* error);

// The program's usage lines and its whole --help text, which ends with the keys.
extern const char* const PLAY_USAGE;
extern const char* const PLAY_HELP;
// The keys while playing, as h lists them: a line for each group, its keys and
// then, after two spaces or more, what they do.
extern const char* const PLAY_KEYS;
