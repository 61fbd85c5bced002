// The render-to-WAV command: tarnwell-play --render OUT.wav|- [LENGTH] [--start T]
// [--gain DB] [--force] FILE, or --render -o DIR ... FILE... for one WAV per FILE.
//
// Each tune is read and loaded as the player loads it (terminal_tune.h), on fresh
// tables, and the frames of its span (play_length.h) are written one after
// another as a standard WAV file: RIFF, PCM, 16-bit, mono, SAMPLE_RATE (a .sid
// tune is imported in memory first; under --all-subtunes each of its songs is a
// tune of its own). The frames
// before --start are rendered and dropped, so the state at the start is the true
// one. Only --gain and --fade change a sample, after the engine has rendered it,
// exactly as they do for the player. A file is written under a temporary name in
// OUT's folder and renamed to OUT only when complete, so a failed or interrupted
// render (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break) leaves nothing
// behind and ends as a stopped player does, "Stopped (Interrupt)" and 128 plus the
// signal's number; a link is followed, a
// device or a FIFO written in place (platform/file_output.h); "-" writes to
// standard output instead, never to a terminal. A run that would write over one of
// its FILEs, or two of them to one WAV, is refused before anything is written. After each render a closing line names the
// file, its length and its peak level, and the samples --gain clipped, if any (on
// standard error when the WAV goes to standard output). Main thread only.
#pragma once

#include "player/play_options.h"

#include <string>

// Exit statuses of the command.
enum WavRenderStatus : int {
    WAV_RENDER_OK = 0,
    WAV_RENDER_FAILED = 1, // an OUT exists or is a FILE, two FILEs share one, a tune does not load, or writing failed
};

// The WAV file for tune_path under options: OUT, or DIR/NAME.wav for a tune
// NAME.zsid or NAME.sid, the extension in any letter case (any other name gets
// .wav added); song K of a .sid tune
// with several songs, under --subtune or --all-subtunes, DIR/NAME-K.wav.
std::string wav_render_out_path(const PlayOptions& options, const std::string& tune_path, unsigned song = 0,
                                unsigned songs = 0);

// Renders every FILE of options; reports each failure on stderr with the reason
// and goes on with the next. Returns a WavRenderStatus.
int wav_render_main(const PlayOptions& options);
