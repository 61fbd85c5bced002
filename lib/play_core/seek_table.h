// The seek table of one playing tune: engine snapshots at every whole second of
// the tune's frames (engine_snapshot.h), so that a seek restores the nearest one at
// or before the target and renders at most a second of frames to reach it.
//
// The table is built by an engine of its own, loaded from the same file bytes as
// the playing engine and rendered ahead frame by frame from frame 0, so building
// never touches the engine that the streaming thread renders. The caller builds it
// a slice at a time between other work (seek_table_build), up to a goal it sets;
// a seek past what is built builds the rest at once. A one-hour tune is built in
// about a second of one core, while the tune already plays.
//
// A table may be opened from a copy of part of an image (a .sid still being
// imported: only its first frames hold their values); its frame limit keeps the
// builder from rendering past them, and is raised as more of them are copied in.
//
// Frames are linear frames (terminal_clock.h): counted on for ever across loops.
// Main thread only; the engine given to seek_table_seek must not be rendering
// anywhere else meanwhile.
#pragma once

#include "lib/engine/engine_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SeekTable {
    SidEngine* builder = nullptr;   // renders ahead; the next frame it renders is built_frames
    int64_t built_frames = 0;       // linear frames rendered by the builder so far
    int32_t interval = 1;           // frames between snapshots: one second of sound
    std::vector<EngineSnapshot> snapshots; // snapshot k holds the state at linear frame k * interval
    int64_t frame_limit = INT64_MAX; // the builder renders no frame from here on
};

// Loads the builder from raw (the bytes of a tune that has loaded once already)
// and takes the snapshot of frame 0. False, with nothing held, when it does not
// load. The engine tables must be built.
bool seek_table_open(SeekTable* table, const uint8_t* raw, size_t raw_size);
// The same from an image already inflated (copied), for a tune loaded from one.
bool seek_table_open_image(SeekTable* table, const uint8_t* image, size_t image_size);
void seek_table_close(SeekTable* table);
// Sets the frames of its image the builder may render (those that hold their
// values); it renders on from where it stands once the limit is raised.
void seek_table_limit_set(SeekTable* table, int64_t frames);

// Renders at most budget frames more, taking the snapshots on the way, and stops
// at the first snapshot at or past goal_frame, or at the frame limit. True while
// building toward the goal remains.
bool seek_table_build(SeekTable* table, int64_t goal_frame, int64_t budget);

// Puts engine (loaded from the same bytes) at the start of linear_frame: restores
// the nearest snapshot at or before it and renders on to it, building the table up
// to there first when needed. Past the frame limit it restores the last snapshot
// there is, and engine renders the rest from its own image. Allocates only when
// the table grows.
void seek_table_seek(SeekTable* table, SidEngine* engine, int64_t linear_frame);
