// The calls playback control makes outward, besides the message box (which is
// platform/message_box.h): the open-file dialog, the clock and the redraw request,
// and the window handed to the sound device. The desktop player installs its GTK
// dialog, its monotonic clock and its window; tests install a scripted dialog, a
// settable clock and a redraw counter. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

struct SidEngine;
struct SidStream;

struct PlayerSeam {
    // Runs the open-file dialog with initial_path as its initial file. True with the
    // chosen file's full path in *chosen_path; false when cancelled or failed
    // (*chosen_path is then left alone).
    bool (*open_dialog_run)(const std::string& initial_path, std::string* chosen_path);
    // Milliseconds of a monotonic clock, as a 32-bit value that wraps.
    uint32_t (*time_get_time)();
    // Asks for the whole 300 x 200 display to be painted again, without erasing.
    void (*redraw_request)();
    // The main window, for the sound device's cooperative level; may be null.
    void* window;
    // Reads and loads the chosen file into engine, as zsid_load_file (whose
    // contract and results it keeps; it shows the box of a failure itself).
    // *file_size_out: the bytes of *raw_out, which a seek loads again.
    int (*tune_load)(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                     int* samples_per_frame_out, int* file_size_out);
    // The playing position has jumped (a seek): the display's time and the media
    // controls follow it at once.
    void (*seeked)();
    // After a tune_load that succeeded: the import of a .sid that goes on while it
    // plays (lib/play_core/terminal_sid.h), whose image the engine renders, handed
    // to playback control, which frees it before the engine; null for a tune loaded
    // whole. Each load's stream is taken once.
    SidStream* (*tune_stream_take)();
};

// The defaults: no dialog (every Load is cancelled), the process's monotonic clock,
// no redraw, no window, zsid files alone, nobody told of a seek, no stream.
PlayerSeam player_seam_default();

// Installs seam and returns the one it replaces. A null hook takes the default's.
PlayerSeam player_seam_install(const PlayerSeam& seam);

// The installed hooks, as playback control calls them.
bool open_dialog_run(const std::string& initial_path, std::string* chosen_path);
uint32_t time_get_time();
void redraw_request();
void* player_seam_window();
int tune_load(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
              int* samples_per_frame_out, int* file_size_out);
void seeked_tell();
SidStream* tune_stream_take();
