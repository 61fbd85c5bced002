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
// A .sid tune imported while it plays starts as soon as its first frames are
// ready. The streaming thread renders a frame only once it is ready: should it
// catch up with the import, it renders nothing until its next round. Once the
// import is done (the main thread looks at each poll of the end), the thread is
// ended and started again with the buffer playing on, the tune's span, status and
// seek table become the whole tune's, and it renders on freely. Before that a seek
// to a frame already imported goes ahead at once, through a seek table of the
// frames imported so far (terminal_sid_stream_seek_table); one past them stops the
// sound and waits, the position showing the target, until the import is done;
// Ctrl+C, q or n end the import with the tune. Should the sound come within
// half a second of the last frame imported (a loop's first pass can be vouched
// for only once the import is done), the buffer stops, the position holding,
// until the import is a second ahead again: the listener hears a pause, never a
// ring that has run dry.
//
// Pause and resume keep the desktop's order: the thread is paused before the
// buffer stops, and resumed before the buffer plays again.
//
// What has been heard is read from the ring's play cursor, never from the clock:
// the sound device may run slower than the clock, or start late. A tune has ended
// once the cursor is within TERMINAL_PLAYBACK_HANDOVER_MS of its span's end; the
// ring then still holds its last samples, and the streaming thread writes silence
// after them. A tune started at that point follows on the sample after the span's
// end, with the buffer playing on, so that one tune runs into the next with no gap
// and no overlap; the new tune's clock starts when the cursor reaches its first
// sample. At the end of the run terminal_playback_drain lets the last samples
// through the device before it is closed.
//
// Main thread only, apart from the streaming thread that the record starts. The
// main thread touches the engine and the shaper only while no streaming thread
// exists; the seek table's builder is its own engine and never shared.
#pragma once

#include "lib/play_core/play_length.h"
#include "lib/play_core/seek_table.h"
#include "lib/play_core/terminal_clock.h"
#include "lib/play_core/terminal_tune.h"
#include "audio/sound_watch.h"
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
    PlayLength length;             // its gain_db is the gain playing now
    uint8_t mute = 0;              // the engine's mutes (ENGINE_MUTE_*) for every tune started
    PlaySpan span;                 // the linear frames the tune plays
    PlayShaper shaper;             // the streaming thread's while it runs
    StreamContext context;
    bool playing = false;          // a tune is started: its thread runs or is paused
    TerminalClock clock;
    // Where the listener is (main thread): the play cursor as last read, and the
    // span's byte (2 per sample) at it, negative while the samples of the tune
    // before still play ahead of the span's first one.
    uint32_t heard_cursor = 0;
    int64_t heard_bytes = 0;
    bool clock_waiting = false;    // the clock starts when heard_bytes reaches 0
    SoundWatch watch;              // for a device that has gone
    // A .sid tune whose import runs while it plays (terminal_tune.h), until the
    // import is done and the whole tune taken over: the frames are rendered as
    // they become ready, the span is the whole recording's, the seek table is
    // that of the frames imported so far, and a seek past them waits.
    bool sid_importing = false;
    int64_t sid_seek_frame = -1;   // a seek (or a new device's start) waiting for the import
    bool sid_failed = false;       // the import failed late: the tune has ended
    bool sid_lost_told = true;     // false once the import has told what zsid cannot carry
    bool sid_starved = false;      // the buffer stopped: what plays next is not imported yet
    uint32_t sid_starved_ms = 0;   // the position heard when it stopped
    uint8_t sid_start_mute = 0;    // the mutes the tune started with, for its seek table
};

// The stretch before a span's end at which the tune counts as ended and the next
// may be queued behind it.
constexpr uint32_t TERMINAL_PLAYBACK_HANDOVER_MS = 500;

// The process's monotonic clock in milliseconds, wrapping at 2^32.
uint32_t terminal_playback_steady_ms();

// Opens the device object and its buffer (stopped) unless open. False when there
// is no usable device; sound_api_error_text says why.
bool terminal_playback_device_open(TerminalPlayback* playback);

// Takes tune over (leaving it empty) and starts it at the span's first frame, with
// playback's mutes, opening the device first if needed. After a tune that has ended (and was not
// stopped) the new one is queued right after the old span's last sample, if the
// cursor has not come too near it; else it starts once that sample has played,
// from the cursor. The engine tables must be built. On any
// result but OK the tune is freed and nothing of it stays; the device stays open.
TerminalPlaybackResult terminal_playback_start(TerminalPlayback* playback, TerminalTune* tune,
                                               const PlayLength& length);

// Sets the gain (decibels, from PLAY_MIN_GAIN_DB to PLAY_MAX_GAIN_DB) and the
// mutes, for the tune playing and for those started after it. What is heard
// changes at once: the ring is refilled from the start of the frame heard, as by a
// seek there. The seek table's own engine keeps the mutes the tune started with,
// so after a seek the filter's memory is that of the mix it started with, until it
// has heard the new one. On any result but OK the tune has been stopped.
TerminalPlaybackResult terminal_playback_mix_set(TerminalPlayback* playback, double gain_db, uint8_t mute);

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

// Reads the play cursor: moves the heard position on by what has played since the
// last read (call it at least every 2 s while playing), and starts a waiting clock.
void terminal_playback_poll(TerminalPlayback* playback);

uint32_t terminal_playback_position_ms(const TerminalPlayback* playback);
// The position at which the tune ends; UINT32_MAX when it plays for ever.
uint32_t terminal_playback_end_ms(const TerminalPlayback* playback);
// Milliseconds of sound still to play, by the cursor, before the tune counts as
// ended (0 once it has); -1 when it plays for ever. Polls first.
int64_t terminal_playback_ms_to_end(TerminalPlayback* playback);
// True once the cursor has come within TERMINAL_PLAYBACK_HANDOVER_MS of the span's
// end. Polls first.
bool terminal_playback_ended(TerminalPlayback* playback);
// After an ended tune: waits, with the buffer playing, until the cursor is
// TERMINAL_PLAYBACK_DRAIN_MS past the span's end, so that what the device still
// holds is heard before it is closed. Returns early when the device is lost or
// the cursor stops moving.
void terminal_playback_drain(TerminalPlayback* playback);
// Samples the gain has clipped: the whole span's count once the tune has ended or
// been stopped (the streaming thread may still be writing silence after its end).
uint64_t terminal_playback_clipped(TerminalPlayback* playback);
// Until the first sample of a tune queued after another has played: waits on the
// cursor, as terminal_playback_drain does.
void terminal_playback_wait_first(TerminalPlayback* playback);
// True when the sound device has gone while open (sound_watch.h: its buffer says
// BUFFERLOST, or its cursor has stood still for a second while playing).
bool terminal_playback_lost(TerminalPlayback* playback);
// After the device has gone: ends the thread and releases the device (at the first
// call), then tries to open a new one; when that works the tune goes on, paused or
// playing as before, from the frame that was playing when the device went. Call
// again to try again; NO_DEVICE while no device opens. The tune stays either way.
TerminalPlaybackResult terminal_playback_reopen(TerminalPlayback* playback);

// Past a span's end, what the device's own queue can hold: with SDL over a sound
// server a few periods of the server's buffer.
constexpr uint32_t TERMINAL_PLAYBACK_DRAIN_MS = 250;
