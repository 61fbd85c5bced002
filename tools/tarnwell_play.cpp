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
    std::fputs(TERMINAL_PLAYER_USAGE, to);
    std::fputs(WAV_RENDER_USAGE, to);
    std::fputs("       tarnwell-play --help\n"
               "\n"
               "Plays zsid tunes through the sound device, one after another, or writes one\n"
               "to a WAV file. A tune loops for ever unless --seconds ends it.\n"
               "  --seconds S       play each FILE for S seconds of playing (pauses do not count)\n"
               "Keys while playing on a terminal: space pauses and resumes, n goes to the next\n"
               "FILE, q quits, the left and right arrows go 10 seconds back or forward;\n"
               "Ctrl+C quits too.\n"
               "\n"
               "  --render OUT.wav  write FILE as 16-bit mono PCM at 32000 Hz to OUT.wav\n"
               "  --frames N        render N frames (default: every frame of the tune once)\n"
               "  --seconds S       render the whole frames that cover S seconds\n"
               "  --loops L         render one pass and L more passes of the looped part\n"
               "  --fade S          fade the last S seconds out to silence\n"
               "  --force           replace OUT.wav if it exists\n"
               "  --help            show this text\n"
               "\n"
               "Exit status: 0 done; 1 a FILE did not load, or the render failed; 2 bad\n"
               "arguments; 3 no sound device could be opened (--render works without one).\n",
               to);
}

bool has_argument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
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
    } else {
        status = terminal_player_main(argc, argv);
        if (status == TERMINAL_PLAYER_BAD_USAGE)
            usage_print(stderr);
    }
    return status;
}
