// The desktop's media controls: an MPRIS 2 service on the session bus, under the
// name org.mpris.MediaPlayer2.tarnwell at /org/mpris/MediaPlayer2, with the
// interfaces org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player (GDBus).
//
// Each method runs the command its button runs: Play the Play button, Pause the
// Pause button while playing, PlayPause the Pause button while playing or paused
// and the Play button otherwise, Stop the Stop button; OpenUri chooses a local
// file and plays it as Load would. Next, Previous, Seek and SetPosition do
// nothing (a tune is one endless track). The properties show the player's state
// (PlaybackStatus), the tune's title, composer and length of one pass through its
// frames (Metadata) and the playing time (Position). Main thread only.
#pragma once

#include <cstdint>

struct MprisHooks {
    void (*raise)();          // bring the main window to the front
    void (*quit)();           // as the close box
    uint32_t (*position_ms)(); // the playing time the display counts
};

// Asks for the bus name; without a session bus there is no service, silently.
void mpris_start(const MprisHooks& hooks);

// Once per main-loop pass: tells the bus what changed (state, tune) since last time.
void mpris_update();

// Gives the name back and drops the connection.
void mpris_stop();
