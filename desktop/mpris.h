// The desktop's media controls: an MPRIS 2 service on the session bus, under the
// name org.mpris.MediaPlayer2.tarnwell at /org/mpris/MediaPlayer2, with the
// interfaces org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player (GDBus).
//
// Each method runs the command its button runs: Play the Play button, Pause the
// Pause button while playing, PlayPause the Pause button while playing or paused
// and the Play button otherwise, Stop the Stop button; OpenUri chooses a local
// file and adds it to the queue, which plays it at once unless a tune is playing
// or paused; Next and Previous step through the queue (the songs of a .sid, then
// the files), as CanGoNext and CanGoPrevious tell; Seek and SetPosition move
// within the tune as the Left and Right keys do (CanSeek while a tune is playing
// or paused), a Seek past its length going on as Next. The properties show the
// player's state (PlaybackStatus), the tune's title, composer and length of one
// pass through its frames (Metadata) and the place in the tune (Position): the
// playing time the display counts, brought back by the loop once the tune has
// passed its end. A .sid song's length is the one it plays for, and its Position
// runs up to it. A Seeked signal tells when a Play restarts the tune, when it
// loops and when it is sought. Main thread only.
#pragma once

#include <cstdint>

struct MprisHooks {
    void (*raise)(); // bring the main window to the front
    void (*quit)();  // as the close box
    void (*open)(const char* path); // OpenUri's file, for the queue
    void (*next)();                 // the queue's next song or file
    void (*previous)();             // the one before
    bool (*can_go_next)();
    bool (*can_go_previous)();
    uint32_t (*length_ms)(); // the playing tune's own length (a .sid song's); 0: one pass of its frames, looped
};

struct TunePosition {
    int64_t position_us; // microseconds into the tune's frames
    int64_t passes;      // how often the tune has reached its end and looped
};

// Where played_ms of playing puts a tune of frame_count frames of
// samples_per_frame samples at 32000 Hz that loops to loop_frame (frame 0 when
// it lies outside the frames).
TunePosition mpris_tune_position(uint32_t played_ms, int32_t frame_count, int32_t loop_frame,
                                 int32_t samples_per_frame);

// A Play has started a tune (a first one, another one, or the same one again).
void mpris_play_started();

// The playing tune has been sought (by a key or over the bus): Seeked is sent at
// once with the new position.
void mpris_seeked();

// Asks for the bus name; without a session bus there is no service, silently.
void mpris_start(const MprisHooks& hooks);

// Once per main-loop pass: tells the bus what changed (state, tune) since last time.
void mpris_update();

// Gives the name back and drops the connection.
void mpris_stop();
