/*
 * Advances the playing time by one step per call, formats it as minutes and seconds, and tells the
 * caller when a redraw is due.
 */
#include "app/desktop/elapsed_time.h"

#include "app/player.h"

#include <cstdio>

namespace {

constexpr uint32_t REDRAW_AFTER_MS = 970; // redraw while elapsed_ms mod 1000 lies in 971..999

} // namespace

bool elapsed_time_step(ElapsedTime* elapsed, uint8_t player_state, uint32_t now_ms,
                       uint32_t play_start_time)
{
    if (player_state != PLAYER_PLAYING)
        return false;
    unsigned minutes = (elapsed->elapsed_ms / 60000) % 60;
    unsigned seconds = (elapsed->elapsed_ms / 1000) % 60;
    std::snprintf(elapsed->elapsed_text, sizeof elapsed->elapsed_text, "Time elapsed: %02u:%02u",
                  minutes, seconds);
    bool redraw = elapsed->elapsed_ms % 1000 > REDRAW_AFTER_MS;
    // Stored last, so the text and the redraw decision both rest on the previous call's value. The
    // unsigned subtraction stays right when the clock wraps.
    elapsed->elapsed_ms = now_ms - play_start_time;
    return redraw;
}
