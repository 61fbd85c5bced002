// Tunes playing in the terminal player, one after another, through one sound
// device that stays open from the first tune to the last: the device object and
// its looping buffer as a desktop Play opens them, the streaming thread of the
// desktop, and for each tune its engine, its seek table, its span of frames
// (play_length.h) and its clock.
//
// Starting a tune and seeking within it are the same step: the streaming thread
// (if any) is ended and the buffer stopped, so its play cursor stands; the engine
// is put at the target frame from the seek table (seek_table.h: a snapshot and at
// most a second of frames rendered); the ring is then refilled right here, from
// the standing cursor once round, so that nothing queued from before is heard;
// and a new thread takes over and the buffer plays on. No device is opened or
// closed for it, and it costs a few milliseconds whatever the target.
//
// Between the engine and the ring each frame passes the play's shaper (gain, fade,
// silence past the end), as a render's frames do, so what is heard is what
// --render writes.
//
// Pause and resume keep the desktop's order: the thread is paused before the
// buffer stops, and resumed before the buffer plays again.
//
// Main thread only, apart from the streaming thread that the record starts. The
// main thread touches the engine and the shaper only while no streaming thread
// exists; the seek table's builder is its own engine and never shared.
#pragma once

#include "app/play_length.h"
#include "app/seek_table.h"
#include "app/terminal_clock.h"
#include "app/terminal_tune.h"
#include "audio/stream_thread.h"

#include <cstdint>

struct SoundDevice;
struct SoundBuffer;

enum TerminalPlaybackResult : int {
    TERMINAL_PLAYBACK_OK = 0,
    TERMINAL_PLAYBACK_NO_DEVICE = 1, // no sound device: sound_api_error_text says why
    TERMINAL_PLAYBACK_NO_THREAD = 2, // the streaming thread could not be started
    TERMINAL_PLAYBACK_NO_MEMORY = 3, // the seek table could not be set up
};

struct TerminalPlayback {
    // The millisecond clock the record reads (a test may set its own before playing).
    uint32_t (*clock_ms)() = nullptr;
    SoundDevice* device = nullptr; // open from the first start to terminal_playback_close
    SoundBuffer* buffer = nullptr;
    TerminalTune tune;             // the tune playing, while playing
    SeekTable seek_table;
    PlayLength length;
    PlaySpan span;                 // the linear frames the tune plays
    PlayShaper shaper;             // the streaming thread's while it runs
    StreamContext context;
    bool playing = false;          // a tune is started: its thread runs or is paused
    TerminalClock clock;
};

// The process's monotonic clock in milliseconds, wrapping at 2^32.
uint32_t terminal_playback_steady_ms();

// Opens the device object and its buffer (stopped) unless open. False when there
// is no usable device; sound_api_error_text says why.
bool terminal_playback_device_open(TerminalPlayback* playback);

// Takes tune over (leaving it empty) and starts it at the span's first frame,
// opening the device first if needed. The engine tables must be built. On any
// result but OK the tune is freed and nothing of it stays; the device stays open.
TerminalPlaybackResult terminal_playback_start(TerminalPlayback* playback, TerminalTune* tune,
                                               const PlayLength& length);

// Pause and resume (each does nothing in the other state or when not playing).
void terminal_playback_pause(TerminalPlayback* playback);
void terminal_playback_resume(TerminalPlayback* playback);

// Moves playback to the start of linear_frame (from 0; at or past the span's end
// the tune has ended), paused or playing as before. On any result but OK the tune
// has been stopped.
TerminalPlaybackResult terminal_playback_seek(TerminalPlayback* playback, int64_t linear_frame);
// Seeks by delta_ms from the position heard now, to the start of the frame at the
// new time, or to frame 0 when that lies before the start.
TerminalPlaybackResult terminal_playback_seek_by(TerminalPlayback* playback, int64_t delta_ms);

// Builds the seek table by at most budget frames; true while more remains.
bool terminal_playback_build(TerminalPlayback* playback, int64_t budget);

// Ends the thread and frees the tune; the device stays open and silent.
void terminal_playback_stop(TerminalPlayback* playback);
// Stops, then releases the buffer and the device.
void terminal_playback_close(TerminalPlayback* playback);

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback);
// The position at which the tune ends; UINT32_MAX when it plays for ever.
uint32_t terminal_playback_end_ms(const TerminalPlayback* playback);
// True once the position has reached the end.
bool terminal_playback_ended(const TerminalPlayback* playback);
