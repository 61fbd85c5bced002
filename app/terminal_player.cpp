#include "app/terminal_player.h"

#include <cstdio>

int terminal_player_main(int, char**)
{
    std::fprintf(stderr, "tarnwell-play: playing through the sound device is not built yet; use --render\n");
    return 2;
}
