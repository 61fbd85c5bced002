// tarnwell-play: the terminal player and WAV renderer. A dispatcher only: the
// command line is parsed once (app/play_options), then --render goes to
// app/wav_render, --info to app/terminal_info, and playing to app/terminal_player,
// with the Songlengths database for .sid tunes opened once before any of them.
// Whatever was printed on standard output and lost is reported at the end.
#include "app/play_options.h"
#include "app/terminal_info.h"
#include "app/terminal_player.h"
#include "app/terminal_sid.h"
#include "app/wav_render.h"
#include "platform/standard_output.h"
#include "platform/version.h"
#include "tune/tune_text.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

int play_main(int argc, char** argv)
{
    PlayOptions options;
    std::string error;
    if (!play_options_parse(argc, argv, &options, &error)) {
        // The error quotes the command line, file names and all.
        std::fprintf(stderr, "tarnwell-play: %s\nTry 'tarnwell-play --help'.\n", tune_text_to_terminal(error).c_str());
        return TERMINAL_PLAYER_BAD_USAGE;
    }
    switch (options.mode) {
    case PLAY_MODE_HELP:
        std::fputs(PLAY_USAGE, stdout);
        std::fputs(PLAY_HELP, stdout);
        std::fputs("\n", stdout);
        std::fputs(PLAY_KEYS, stdout);
        return 0;
    case PLAY_MODE_VERSION:
        std::printf("tarnwell-play %s\n", TARNWELL_VERSION_TEXT);
        return 0;
    default:
        break;
    }
    // The Songlengths database, read once before any tune, so that a damaged one
    // stops the program before a sound device is opened or a file written.
    if (!options.songlengths.empty()) {
        options.sid_lengths = terminal_sid_lengths_open(options.songlengths.c_str(), &error);
        if (!options.sid_lengths) {
            std::fprintf(stderr, "tarnwell-play: %s: %s\n", tune_text_to_terminal(options.songlengths).c_str(),
                         tune_text_to_terminal(error).c_str());
            return TERMINAL_PLAYER_FAILED;
        }
    }
    int status = 0;
    if (options.mode == PLAY_MODE_INFO)
        status = terminal_info_main(options);
    else if (options.mode == PLAY_MODE_RENDER)
        status = wav_render_main(options);
    else
        status = terminal_player_main(options);
    terminal_sid_lengths_close(options.sid_lengths);
    return status;
}

} // namespace

// Whatever escapes (out of memory, above all) ends the program with one line.
int main(int argc, char** argv)
{
    standard_output_begin();
    int status = TERMINAL_PLAYER_FAILED;
    try {
        status = play_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("tarnwell-play: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwell-play: %s\n", e.what());
    } catch (...) {
        std::fputs("tarnwell-play: failed\n", stderr);
    }
    return standard_output_end("tarnwell-play", status);
}
