// One tune playing in the terminal player: the same pieces as a desktop Play
// (sound_open, the loader, the streaming thread from byte 4096, sound_close) held in
// one record instead of the desktop's globals, with its clock, pause and seek.
//
// Pause and resume keep the desktop's order: the thread is paused before the
// buffer stops, and resumed before the buffer plays again.
//
// A seek cannot reuse the queued sound: the buffer holds up to 4 seconds rendered
// from the old position, and a tune's state at a frame depends on every frame
// before it. So a seek ends the thread and closes the device, then opens a fresh
// device and a fresh engine, loads the tune again from the file bytes read at the
// start, renders silently from frame 0 up to the target and starts a new thread.
// The engine renders over a thousand times faster than real time, so a seek to
// one minute in takes about a tenth of a second, to ten minutes about half a
// second. The main thread renders only while no streaming thread exists, so the
// two never share the engine.
//
// Main thread only, apart from the streaming thread that the record starts.
#pragma once

#include "app/terminal_clock.h"
#include "audio/stream_thread.h"

#include <cstdint>
#include <string>

struct SidEngine;
struct SoundDevice;
struct SoundBuffer;

enum TerminalPlaybackResult : int {
    TERMINAL_PLAYBACK_OK = 0,
    TERMINAL_PLAYBACK_NO_DEVICE = 1,   // sound_open failed and has said why
    TERMINAL_PLAYBACK_LOAD_FAILED = 2, // the loader refused the tune: load_result says why
    TERMINAL_PLAYBACK_NO_THREAD = 3,   // the streaming thread could not be started
};

struct TerminalPlayback {
    // The millisecond clock the record reads (a test may set its own before playing).
    uint32_t (*clock_ms)() = nullptr;
    std::string path;
    int load_result = 0;      // the loader's result of the last failed load (ZsidResult)
    SidEngine* engine = nullptr;
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
    uint8_t* raw = nullptr;   // the file as read at the start, kept for seeks
    int file_size = 0;
    TuneTimeline timeline;
    StreamContext context;
    bool playing = false;     // a playback is open: thread started, device open
    TerminalClock clock;
};

// The process's monotonic clock in milliseconds, wrapping at 2^32.
uint32_t terminal_playback_steady_ms();

// Opens the device, reads and loads path, starts the streaming thread and the
// clock. On any result but OK nothing is left open.
TerminalPlaybackResult terminal_playback_play(TerminalPlayback* playback, const char* path);

// Pause and resume (each does nothing in the other state or when not playing).
void terminal_playback_pause(TerminalPlayback* playback);
void terminal_playback_resume(TerminalPlayback* playback);

// Moves playback to the start of linear_frame (frames counted for ever; see
// terminal_clock.h), paused or playing as before. On any result but OK the
// playback has been closed.
TerminalPlaybackResult terminal_playback_seek(TerminalPlayback* playback, int64_t linear_frame);
// Seeks by delta_ms from the position heard now, to the start of the frame at the
// new time, or to frame 0 when that lies before the start.
TerminalPlaybackResult terminal_playback_seek_by(TerminalPlayback* playback, int64_t delta_ms);

// Ends the thread and closes everything; does nothing when not playing.
void terminal_playback_close(TerminalPlayback* playback);

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback);
uint32_t terminal_playback_listened_ms(const TerminalPlayback* playback);
