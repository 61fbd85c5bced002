// The desktop player's queue: every file it was given, in the order they came
// (the command line's, a drop's, the media controls' OpenUri, a second `tarnwell
// FILE`, a file chosen with Load), and where playing stands in them. The order of
// the turns is the terminal player's (terminal_playlist.h): Next goes through the
// songs of a .sid, then on to the next file; Previous back through them to the
// last song of the file before; a tune that has played its length, or a file
// that could not be played, goes on to the next file.
//
// A .sid has ended once it has played the length it was imported for; a zsid file
// never ends: it loops for ever, as the window always played it.
//
// The queue only decides; the main loop's pass plays the turn it makes due
// (turn_due), outside any command or dialog. Main thread only.
#pragma once

#include "desktop/desktop_tune.h"
#include "player/terminal_playlist.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlayQueue {
    std::vector<std::string> paths;
    // Each path's Songlengths databases, when it came with its own (a second
    // `tarnwell --songlengths FILE`); null: the window's own. Not owned.
    std::vector<TerminalSidLengths*> lengths;
    Playlist playlist;  // playlist.file: the current turn's file; playlist.song: its song as asked
    DesktopTune tune;   // what the current turn's last load found
    bool turn_due;      // the current turn waits to be played
    bool failed;        // the current turn's last load failed: it waits to be passed over
};

// Adds paths at the end; with play, the first of them becomes the current turn,
// due to be played; else they wait for their turn. lengths, when given, are
// their Songlengths databases, in place of the window's own.
void play_queue_add(PlayQueue* queue, const std::vector<std::string>& paths, bool play,
                    TerminalSidLengths* lengths = nullptr);

// The current turn's file; null while the queue is empty.
const std::string* play_queue_path(const PlayQueue* queue);

// Whether Next (direction 1) or Previous (-1) leads anywhere from the current turn.
bool play_queue_can_step(const PlayQueue* queue, int direction);

// Next or Previous: the turn it leads to becomes current and due; false, with
// nothing changed, where it leads nowhere.
bool play_queue_step(PlayQueue* queue, int direction);

// The current turn ended as end (PLAYLIST_TURN_PLAYED or PLAYLIST_TURN_FAILED): the
// turn after it becomes current and due. False when there is none: the queue then
// stays at the turn that ended.
bool play_queue_turn_end(PlayQueue* queue, PlaylistTurnEnd end);

// What the load of path is to ask for: the current turn's song when path is the
// current turn's file, and its own databases, else lengths; a path that is not
// (one chosen with Load) is added at the end and becomes the current turn first.
DesktopTuneRequest play_queue_request(PlayQueue* queue, const std::string& path, TerminalSidLengths* lengths);

// The current turn's load found tune; false: it failed.
void play_queue_loaded(PlayQueue* queue, const DesktopTune& tune, bool loaded);

// True once the current tune has played its length (played_ms of playing time).
bool play_queue_ended(const PlayQueue* queue, uint32_t played_ms);
