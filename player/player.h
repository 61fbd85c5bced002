// Playback control: the player's state machine behind Play, Stop, Pause and Load.
//
// A tune is never held while stopped: Play opens the sound device, reads and parses
// the chosen file and starts the streaming thread in one step, and Stop releases all
// of it. Play while playing restarts the tune with a fresh read; Pause toggles
// between playing and paused. Load picks a file with the open-file dialog and plays
// it when its path differs (byte for byte) from the one chosen.
//
// Everything here runs on the main thread. A command that arrives while Play, Stop
// or the end-of-program release runs (through a message box one of them shows) is
// ignored, so nothing is opened or released twice. The calls outward go through
// platform/message_box.h and player/player_seam.h.
#pragma once

#include <cstdint>
#include <string>

struct SidEngine;
struct SoundDevice;
struct SoundBuffer;
struct StreamContext;
struct StreamThread;
struct TuneInfo;

enum PlayerState : uint8_t {
    PLAYER_STOPPED = 0,        // a file is chosen; nothing is open
    PLAYER_PLAYING = 1,        // streaming thread running, buffer playing
    PLAYER_PAUSED = 2,         // streaming thread paused, buffer stopped
    PLAYER_NOTHING_CHOSEN = 5, // no file picked yet; the initial state
};

// Player variables: main thread only.
extern PlayerState player_state;
extern std::string tune_path;          // the chosen file; the dialog's initial file
extern std::string previous_path;      // tune_path as it was before the last dialog
extern SidEngine* tune_engine;         // engine of the current playback, or null
extern uint8_t* raw_buffer;            // the file as read, freed by sound_close; or null
extern SoundDevice* sound_device;      // meaningful in states 1 and 2
extern SoundBuffer* sound_buffer;
extern StreamContext stream_context;   // the streaming thread's parameter block
extern StreamThread* stream_thread_handle; // null when no thread runs
extern const TuneInfo* shown_tune;     // what the display paints; null: labels only
extern uint32_t play_start_time;       // clock value (ms) the playing time counts from
extern uint32_t pause_start_time;      // clock value (ms) at the last pause

// The playing time starts 970 ms in: the display's once-a-second redraws then fall in
// the first 30 ms of each playing second and show its whole seconds.
constexpr uint32_t PLAY_CLOCK_HEAD_START_MS = 970;

void player_play();
void player_stop();
void player_pause();
void player_load();

// Chooses path and plays it, as Load choosing it and then Play would: a new path
// stops any playback and plays the new file; the chosen path plays (or restarts)
// when stopped or playing and stays paused when paused. For a file named on the
// command line, dropped on the window or opened from the desktop's media controls.
void player_open(const std::string& path);

// The playing time the display counts, in ms, in states 1 and 2 (held while
// paused); 0 in any other state. The clock's head start is not part of it.
uint32_t player_played_ms();

// Seeking (the desktop's Left and Right, its media controls): in states 1 and 2,
// moves the tune to the start of the frame at played_ms of playing time (counted
// on through the tune's loop), paused or playing as before, and tells the seam's
// seeked hook. The streaming thread is ended and the buffer stopped, so its play
// cursor stands; the engine is put at the frame from the seek table (lib/play_core/
// seek_table.h: a snapshot and at most a second of frames rendered); the whole
// ring is refilled from the standing cursor, so nothing queued from before is
// heard; a new thread takes over and the buffer plays on. The clock then counts
// from the frame's start. In any other state, and while a command runs, nothing.
void player_seek(uint32_t played_ms);
// Seeks by delta_ms from player_played_ms(), to frame 0 when that lies before the
// start.
void player_seek_by(int64_t delta_ms);

// Called by the main loop on every pass: in states 1 and 2, when the sound device
// has gone (a sound server that died, a device unplugged: audio/sound_watch.h
// says how that shows), stops as Stop does, so
// that the state is 0 and nothing is open, and says so in a message box.
void player_device_check();

// Called by the main loop on every pass, for a .sid that plays while it is
// imported (player_seam.h, tune_stream_take): once the import is done, the whole
// tune is taken over (the seek table, the loop) and a seek that waited for it is
// carried out; while it runs, the buffer stops before the sound would outrun the
// frames made, the time standing, and plays on once they are well ahead. A
// failed import stops the tune with a line on standard error and a box. A seek
// meanwhile to a frame already imported goes ahead at once, through a seek table
// of the frames imported so far (terminal_sid_stream_seek_table); one past them
// stops the sound and shows its target's time until the import is done.
// Stop, Play, a new tune and the end of the program end the import within a few
// milliseconds. Outside states 1 and 2, and while a command runs, nothing.
void player_stream_pass();

// At the end of the program: ends a running or paused playback's streaming thread
// and its .sid import, then closes the sound device. Does nothing in other states.
void player_release_at_exit();
