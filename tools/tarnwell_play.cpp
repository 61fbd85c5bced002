// tarnwell-play: the terminal player and WAV renderer. A dispatcher only: --render
// goes to app/wav_render, --help prints the usage, and everything else is the
// terminal player (app/terminal_player).
#include "app/terminal_player.h"
#include "app/wav_render.h"

#include <cstdio>
#include <cstring>

namespace {

void usage_print(FILE* to)
{
    std::fputs("usage: tarnwell-play FILE...\n", to);
    std::fputs(WAV_RENDER_USAGE, to);
    std::fputs("       tarnwell-play --help\n"
               "\n"
               "Plays zsid tunes through the sound device, or writes one to a WAV file.\n"
               "  --render OUT.wav  write FILE as 16-bit mono PCM at 32000 Hz to OUT.wav\n"
               "  --frames N        render N frames (default: every frame of the tune once)\n"
               "  --seconds S       render the whole frames that cover S seconds\n"
               "  --force           replace OUT.wav if it exists\n"
               "  --help            show this text\n",
               to);
}

bool has_argument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (has_argument(argc, argv, "--help") || has_argument(argc, argv, "-h")) {
        usage_print(stdout);
        return 0;
    }
    int status = 0;
    if (has_argument(argc, argv, "--render")) {
        status = wav_render_main(argc, argv);
        if (status == WAV_RENDER_BAD_USAGE)
            usage_print(stderr);
    } else if (argc < 2) {
        usage_print(stderr);
        status = 2;
    } else {
        status = terminal_player_main(argc, argv);
    }
    return status;
}
