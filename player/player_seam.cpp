/*
 * Keeps one process-wide table of hooks through which playback control reaches the dialog, clock,
 * display, tune loader and stream. The table starts out with defaults, player_seam_install
 * replaces its entries, and the free functions at the end forward to whatever is installed when
 * they are called. No lock guards the table, so installing and calling belong on one thread.
 */
#include "player/player_seam.h"

#include "lib/tune/zsid.h"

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

int tune_load_zsid(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                   int* samples_per_frame_out, int* file_size_out)
{
    return zsid_load_file(path, raw_out, engine, frame_count_out, samples_per_frame_out, file_size_out);
}

void seeked_none()
{
}

SidStream* tune_stream_none()
{
    return nullptr;
}

PlayerSeam installed = player_seam_default();

} // namespace

PlayerSeam player_seam_default()
{
    // The order must match PlayerSeam's fields: redraw_none and seeked_none have the same type, so
    // swapping them would still compile.
    return PlayerSeam{open_dialog_none, time_get_time_steady, redraw_none, nullptr, tune_load_zsid, seeked_none,
                      tune_stream_none};
}

PlayerSeam player_seam_install(const PlayerSeam& seam)
{
    // Copied before the table changes; its hooks are already non-null, so installing it again
    // restores this state exactly.
    const PlayerSeam previous = installed;
    const PlayerSeam defaults = player_seam_default();
    // A null hook falls back to the default, not to the one installed before, so the forwarders
    // can call without a check.
    installed.open_dialog_run = seam.open_dialog_run ? seam.open_dialog_run : defaults.open_dialog_run;
    installed.time_get_time = seam.time_get_time ? seam.time_get_time : defaults.time_get_time;
    installed.redraw_request = seam.redraw_request ? seam.redraw_request : defaults.redraw_request;
    // Taken as it is: null means no window and clears an earlier one.
    installed.window = seam.window;
    installed.tune_load = seam.tune_load ? seam.tune_load : defaults.tune_load;
    installed.seeked = seam.seeked ? seam.seeked : defaults.seeked;
    installed.tune_stream_take = seam.tune_stream_take ? seam.tune_stream_take : defaults.tune_stream_take;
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

int tune_load(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
              int* samples_per_frame_out, int* file_size_out)
{
    return installed.tune_load(path, raw_out, engine, frame_count_out, samples_per_frame_out, file_size_out);
}

void seeked_tell()
{
    installed.seeked();
}

SidStream* tune_stream_take()
{
    return installed.tune_stream_take();
}
