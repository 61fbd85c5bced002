/*
 * Routes a file dialog, a millisecond clock, a redraw request and a window pointer through one
 * installed record, so that they can be swapped while the callers stay the same. The function
 * pointers in that record are never null: it starts as the defaults, and an install puts the
 * default wherever the new record has none.
 */
#include "app/player_seam.h"

#include <chrono>

namespace {

bool open_dialog_none(const std::string&, std::string*)
{
    return false;
}

uint32_t time_get_time_steady()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncated to 32 bits: the value wraps every 49.7 days, like the clock it stands for.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void redraw_none()
{
}

PlayerSeam installed = player_seam_default();

} // namespace

PlayerSeam player_seam_default()
{
    return PlayerSeam{open_dialog_none, time_get_time_steady, redraw_none, nullptr};
}

PlayerSeam player_seam_install(const PlayerSeam& seam)
{
    // Copied before any field changes, so passing the result back to player_seam_install undoes
    // the swap.
    const PlayerSeam previous = installed;
    const PlayerSeam defaults = player_seam_default();
    installed.open_dialog_run = seam.open_dialog_run ? seam.open_dialog_run : defaults.open_dialog_run;
    installed.time_get_time = seam.time_get_time ? seam.time_get_time : defaults.time_get_time;
    installed.redraw_request = seam.redraw_request ? seam.redraw_request : defaults.redraw_request;
    // Null has no default here: it clears the window.
    installed.window = seam.window;
    return previous;
}

bool open_dialog_run(const std::string& initial_path, std::string* chosen_path)
{
    return installed.open_dialog_run(initial_path, chosen_path);
}

uint32_t time_get_time()
{
    return installed.time_get_time();
}

void redraw_request()
{
    installed.redraw_request();
}

void* player_seam_window()
{
    return installed.window;
}
