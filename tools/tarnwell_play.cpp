// tarnwell-play: the terminal player and WAV renderer. A dispatcher only: the
// command line is parsed once (app/play_options), then --render goes to
// app/wav_render, --info to app/terminal_info, and playing to app/terminal_player.
#include "app/play_options.h"
#include "app/terminal_info.h"
#include "app/terminal_player.h"
#include "app/wav_render.h"
#include "platform/version.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    PlayOptions options;
    std::string error;
    if (!play_options_parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "tarnwell-play: %s\n", error.c_str());
        std::fputs(PLAY_USAGE, stderr);
        return TERMINAL_PLAYER_BAD_USAGE;
    }
    switch (options.mode) {
    case PLAY_MODE_HELP:
        std::fputs(PLAY_USAGE, stdout);
        std::fputs(PLAY_HELP, stdout);
        return 0;
    case PLAY_MODE_VERSION:
        std::printf("tarnwell-play %s\n", TARNWELL_VERSION_TEXT);
        return 0;
    case PLAY_MODE_INFO:
        return terminal_info_main(options);
    case PLAY_MODE_RENDER:
        return wav_render_main(options);
    case PLAY_MODE_PLAY:
        break;
    }
    return terminal_player_main(options);
}
