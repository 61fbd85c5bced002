// Engine snapshots: everything that one frame of a tune leaves behind for the next,
// copied out of a SidEngine and put back into one, so that a later render from the
// snapshot gives bit for bit the samples a render straight through would give.
//
// What carries from frame to frame is the record's fixed part: the cursors and
// current_frame, each voice's oscillator, sync and envelope state, the filter
// history, the sample channel and the noise generator. The buffers do not carry:
// a frame writes every entry of each voice's output and levels, and of the frame
// buffer, before it reads one. The image never changes after load. So a snapshot
// is the record itself with its buffers left out, a few hundred bytes of plain
// data, and restoring one copies that part back while the target keeps its own
// image, buffers, string pointers and sync links, and its mutes (the listener's
// setting, not the tune's).
//
// A snapshot may be restored into any engine loaded from the same tune bytes (the
// cursors are image offsets, and equal images have equal offsets). Neither call
// allocates; both may run on whatever thread owns the engine at the time.
#pragma once

#include "lib/engine/engine.h"

struct EngineSnapshot {
    SidEngine state; // its pointer fields are not used
};

void engine_snapshot_take(const SidEngine* engine, EngineSnapshot* snapshot);
void engine_snapshot_restore(SidEngine* engine, const EngineSnapshot* snapshot);
