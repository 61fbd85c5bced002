#include "player/elapsed_time.h"

#include "player/player.h"

#include <cstring>

namespace {

constexpr uint32_t REDRAW_AFTER_MS = 970; // redraw while elapsed_ms mod 1000 lies in 971..999

// "Time elapsed: %02u:%02u" of ms, written digit by digit: both fields are below
// 60, and a formatted print at every 10 ms pass was a good part of the pass.
void elapsed_text_format(ElapsedTime* elapsed, uint32_t ms)
{
    unsigned minutes = (ms / 60000) % 60;
    unsigned seconds = (ms / 1000) % 60;
    char* text = elapsed->elapsed_text;
    std::memcpy(text, "Time elapsed: ", 14);
    text[14] = char('0' + minutes / 10);
    text[15] = char('0' + minutes % 10);
    text[16] = ':';
    text[17] = char('0' + seconds / 10);
    text[18] = char('0' + seconds % 10);
    text[19] = '\0';
}

} // namespace

bool elapsed_time_step(ElapsedTime* elapsed, uint8_t player_state, uint32_t now_ms,
                       uint32_t play_start_time)
{
    if (player_state != PLAYER_PLAYING)
        return false;
    elapsed_text_format(elapsed, elapsed->elapsed_ms);
    bool redraw = elapsed->elapsed_ms % 1000 > REDRAW_AFTER_MS;
    elapsed->elapsed_ms = now_ms - play_start_time;
    return redraw;
}

void elapsed_time_catch_up(ElapsedTime* elapsed, uint32_t now_ms, uint32_t play_start_time)
{
    elapsed->elapsed_ms = now_ms - play_start_time;
    elapsed_text_format(elapsed, elapsed->elapsed_ms);
}

void elapsed_time_seek(ElapsedTime* elapsed, uint32_t played_ms)
{
    elapsed->elapsed_ms = played_ms + PLAY_CLOCK_HEAD_START_MS;
    elapsed_text_format(elapsed, played_ms);
}
