// Importing a .sid tune while it plays: the import (sid_import.h) runs on a thread
// of its own, ahead of the play position, and writes each frame into a zsid image
// laid out once for the whole length, so that an engine can render from the image
// as soon as its first frames are there, long before the emulation has finished.
//
// The image holds length frames (the whole recording: the seconds asked for in
// frames of the tune's period); frames_ready counts the frames from frame 0 on that
// hold their final values, published with release order after they are written,
// so a reader that loads it with acquire order reads those frames whole. They
// never change again. The frames a whole import keeps are played in the same
// order: when the import ends with a loop from S of period T (the tune keeps frames
// 0 .. S + T - 1), the image's frames from S + T on are given the values the tune
// plays there, and the engine is given the loop frame that keeps that order for
// ever (sid_stream_engine_ready; the image's header says 0).
// Until the loop search has run, no frame is ready that a loop could still
// replace, so what plays is sample for sample what the whole import's tune plays.
//
// For the player: sid_stream_start at Play; sid_stream_wait for the first frames
// (the sound starts when they are there); sid_stream_image_take into an engine
// (zsid_image_open); then, on the thread that renders, sid_stream_engine_ready
// before each frame, which never blocks and allocates nothing: when it says no, the
// renderer has outrun the import and renders nothing until its next round. A seek
// to a frame that is ready goes through a seek table of its own, opened from a
// copy of the frames ready (sid_stream_image_ready_copy, brought up to date with
// sid_stream_frames_copy); one past them waits with sid_stream_wait. sid_stream_free (or
// sid_stream_stop) ends the import within a few milliseconds: before the engine
// that holds the image is freed.
//
// Threads: the functions are called from the player's threads, any of them;
// sid_stream_engine_ready only from the one that renders the engine.
#pragma once

#include "lib/import/sid_import.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SidEngine;
struct SidStream;

enum SidStreamState : int {
    SID_STREAM_RUNNING = 0, // the import is under way
    SID_STREAM_DONE = 1,    // imported: every frame is ready
    SID_STREAM_FAILED = 2,  // refused, failed or stopped: sid_stream_error says why
};

// Starts importing song options.song of the .sid file in bytes (copied) on a
// thread of its own. options.stop, when set, is asked on that thread besides
// sid_stream_stop; options.frames_made is the stream's own. Null with *why set
// when no thread can be started.
SidStream* sid_stream_start(const uint8_t* bytes, size_t size, const SidImportOptions& options, std::string* why);

// Asks the import to give up and waits for its thread (it asks about once a
// millisecond of its work). Frames already ready stay readable.
void sid_stream_stop(SidStream* stream);
// Stops, then frees the stream (and the image unless taken). Does nothing on null.
void sid_stream_free(SidStream* stream);

// Frames from frame 0 on that are ready (acquire order).
int32_t sid_stream_frames_ready(const SidStream* stream);
// The import's state (acquire order).
int sid_stream_state(const SidStream* stream);
// Waits at most timeout_ms until frame is ready; true when it is. False as soon as
// the import has failed or been stopped without it, or at the timeout.
bool sid_stream_wait(SidStream* stream, int32_t frame, int timeout_ms);

// The image's frames: the whole recording. Known once a frame is ready.
int32_t sid_stream_length(const SidStream* stream);
// Hands the image (malloc'd) to the caller, for zsid_image_open; the stream goes
// on writing the frames not yet ready into it until it is stopped. Null until a
// frame is ready, and after it has been taken.
uint8_t* sid_stream_image_take(SidStream* stream, uint32_t* image_size);

// Once done: a copy of the whole image (taken or not), its header's loop frame
// the image's own (sid_stream_loop_frame). False before.
bool sid_stream_image_copy(const SidStream* stream, std::vector<uint8_t>* image);

// For a seek table of the frames imported so far: a copy of the image with its
// header and strings and the frames ready now, each read after the acquire load
// that says it is ready; the frames after them zero. *frames gets the frames
// copied. False before a frame is ready.
bool sid_stream_image_ready_copy(const SidStream* stream, std::vector<uint8_t>* image, int32_t* frames);
// Brings such a copy (image_size bytes, the stream's own image size) up to date:
// copies frames from .. the frames ready now - 1 into it, in the same way, and
// returns the frames ready. Nothing is copied, and from returned, when the size
// is not the stream's.
int32_t sid_stream_frames_copy(const SidStream* stream, uint8_t* image, uint32_t image_size, int32_t from);

// On the thread that renders engine, which holds the image: true when the frame
// it renders next is ready. Once the import is done it also sets the engine's loop
// frame to the image's (it is read only by the rendering thread).
bool sid_stream_engine_ready(const SidStream* stream, SidEngine* engine);

// Once done: the frame the image loops to after its last.
int32_t sid_stream_loop_frame(const SidStream* stream);
// Once done: what the whole import made (its tune as zsid import writes it, the
// loop, what zsid cannot carry). Null before.
const SidImport* sid_stream_result(const SidStream* stream);
// Once failed: why.
std::string sid_stream_error(const SidStream* stream);
