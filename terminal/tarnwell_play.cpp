// tarnwell-play: the terminal player and WAV renderer. A dispatcher only: the
// command line is parsed once (player/play_options), then --render goes to
// render/wav_render, --info to terminal/terminal_info, and playing to
// terminal/terminal_player, with the playlists among the FILEs read
// (player/play_list), their order drawn
// under --shuffle, and the Songlengths database for .sid tunes opened once before
// any of them.
// Whatever was printed on standard output and lost is reported at the end.
#include "player/play_list.h"
#include "player/play_options.h"
#include "terminal/terminal_info.h"
#include "terminal/terminal_player.h"
#include "lib/play_core/terminal_sid.h"
#include "render/wav_render.h"
#include "audio/sound_api.h"
#include "platform/command_line.h"
#include "platform/console_start.h"
#include "platform/standard_output.h"
#include "platform/text_output.h"
#include "platform/version.h"
#include "lib/tune/tune_text.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// A seed for --shuffle without --seed: from the system's random source, mixed
// with the clock in case that source is a fixed sequence (as some C++ libraries
// for Windows have had).
uint64_t seed_draw()
{
    std::random_device source;
    const uint64_t drawn = (uint64_t(source()) << 32) ^ source();
    return drawn ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

// -v: the program and what it runs on, in one line.
void banner_print(FILE* out)
{
    std::string libraries = sound_api_library_text();
    libraries += std::string(", zlib ") + zlibVersion();
    const std::string sid = terminal_sid_library_text();
    if (!sid.empty())
        libraries += ", " + sid;
    std::fprintf(out, "tarnwell-play %s (%s)\n", TARNWELL_VERSION, libraries.c_str());
}

int play_main(int argc, char** argv)
{
    PlayOptions options;
    std::string error;
    if (!play_options_parse(argc, argv, &options, &error)) {
        // The error quotes the command line, file names and all.
        text_print(stderr, "tarnwell-play: %s\nTry 'tarnwell-play --help'.\n", tune_text_to_terminal(error).c_str());
        return TERMINAL_PLAYER_BAD_USAGE;
    }
    switch (options.mode) {
    case PLAY_MODE_HELP:
        text_put(stdout, PLAY_USAGE);
        text_put(stdout, PLAY_HELP);
        text_put(stdout, "\n");
        text_put(stdout, PLAY_KEYS);
        return 0;
    case PLAY_MODE_VERSION:
        text_print(stdout, "tarnwell-play %s\n", TARNWELL_VERSION);
        return 0;
    default:
        break;
    }
    // The playlists among the FILEs, read in their place before anything plays.
    std::vector<std::string> problems;
    std::vector<std::string> files;
    const bool lists_read = play_list_expand(options.files, &files, &problems);
    for (const std::string& problem : problems)
        text_print(stderr, "tarnwell-play: %s\n", tune_text_to_terminal(problem).c_str());
    if (files.empty())
        return TERMINAL_PLAYER_FAILED;
    options.files = files;
    if (options.mode == PLAY_MODE_RENDER && options.out_dir.empty() && options.files.size() > 1) {
        text_put(stderr, "tarnwell-play: --render OUT.wav takes one FILE, and the playlist names several; use -o DIR\n"
                         "Try 'tarnwell-play --help'.\n");
        return TERMINAL_PLAYER_BAD_USAGE;
    }
    if (options.shuffle) {
        if (!options.seed_given)
            options.seed = seed_draw();
        options.shuffle_state = options.seed;
        play_files_shuffle(&options.files, &options.shuffle_state);
    }
    // With --render - the WAV is standard output: what -v says goes to stderr.
    FILE* verbose = options.mode == PLAY_MODE_RENDER && options.render_out == "-" ? stderr : stdout;
    if (options.verbose) {
        banner_print(verbose);
        if (options.shuffle)
            std::fprintf(verbose, "Shuffle seed: %llu\n", static_cast<unsigned long long>(options.seed));
        std::fflush(verbose);
    }
    // The Songlengths database, read once before any tune, so that a damaged one
    // stops the program before a sound device is opened or a file written; without
    // one, each .sid tune's from above it, where collections keep it.
    if (!options.songlengths.empty()) {
        options.sid_lengths = terminal_sid_lengths_open(options.songlengths.c_str(), &error);
        if (!options.sid_lengths) {
            text_print(stderr, "tarnwell-play: %s: %s\n", tune_text_to_terminal(options.songlengths).c_str(),
                       tune_text_to_terminal(error).c_str());
            return TERMINAL_PLAYER_FAILED;
        }
    } else {
        options.sid_lengths = terminal_sid_lengths_search();
    }
    int status = 0;
    if (options.mode == PLAY_MODE_INFO)
        status = terminal_info_main(options);
    else if (options.mode == PLAY_MODE_RENDER)
        status = wav_render_main(options);
    else
        status = terminal_player_main(options);
    terminal_sid_lengths_close(options.sid_lengths);
    return status == 0 && !lists_read ? TERMINAL_PLAYER_FAILED : status;
}

} // namespace

// Whatever escapes (out of memory, above all) ends the program with one line.
int main(int argc, char** argv)
{
    // Double-clicked: the help, kept on the screen until a key is pressed.
    if (argc == 1 && console_is_own()) {
        text_put(stdout, PLAY_USAGE);
        text_put(stdout, PLAY_HELP);
        console_key_wait("\ntarnwell-play is a command-line program: run it from a Command Prompt or\n"
                         "PowerShell as shown above, or open a tune with it from Explorer.\n"
                         "Press any key to close this window.\n");
        return 0;
    }
    standard_output_begin();
    int status = TERMINAL_PLAYER_FAILED;
    try {
        char** arguments = command_line_utf8(&argc, argv);
        status = play_main(argc, arguments);
    } catch (const std::bad_alloc&) {
        text_put(stderr, "tarnwell-play: out of memory\n");
    } catch (const std::exception& e) {
        text_print(stderr, "tarnwell-play: %s\n", e.what());
    } catch (...) {
        text_put(stderr, "tarnwell-play: failed\n");
    }
    return standard_output_end("tarnwell-play", status);
}
