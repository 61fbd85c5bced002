// Importing a .sid tune: run it on the emulated computer, record the sound chip's
// registers frame by frame, and turn them into a zsid tune the engine plays.
//
// The pieces, in the order they run: the header checks (sid_header.h), the
// emulation run (sid_emulation.h), the frames of the tune's own player calls
// (frame_clock.h), the chip registers mapped to zsid columns (below), the late
// envelope starts of the 6581 (envelope_delay.h), and the loop search.
//
// The frames' period and phase are found from the first 6 s of the run alone, and
// each frame is made as soon as the slices that can belong to it are in, its late
// envelope starts placed with it: the frames can be played while the emulation
// runs on (frames_made below), and they are the same as when the whole run is
// converted at its end.
//
// Mapping, for a tune clocked at C CPU cycles per second (985248 PAL, 1022727
// NTSC) onto the engine's chip clock of 982750:
// - frame length: the period of the calls, P cycles, becomes the timer value
//   round(P x 982750 / C) with the 50 Hz flag clear (the flag's 19655 is never an
//   exact match: 19656 PAL cycles are 19606 engine cycles);
// - frequency: round(F x C / 982750), at most 65535, so that a note keeps its pitch;
// - pulse: the 12-bit width W keeps W & 0x0FF0 (the low bits hold the delay index);
// - filter: cutoff (D415 & 7) | D416 << 3, mode D418 & 0x70, routing D417 & 7;
// - control, attack/decay and sustain/release as they stand.
// What the columns cannot carry (resonance, volume, voice 3 off, high-pass alone,
// notch, other combined waveforms, 8580 behaviour, further chips) is dropped and
// named in one warning line.
//
// Loop: when the frames from some frame S on repeat with a period T until the end,
// over at least two whole periods and two seconds, the tune keeps frames 0..S+T-1
// with loop frame S, so that it plays on for ever as the original would; else the
// loop frame is 0 and the tune keeps every frame. Of several such repeats the one
// that starts earliest is taken (a held note at the end of the recording repeats
// too, and a few equal frames at the cut are no repeat).
#pragma once

#include "lib/import/sid_emulation.h"
#include "lib/import/sid_header.h"
#include "lib/tune/zsid_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SidImportOptions {
    unsigned song = 0;          // 1-based; 0: the tune's start song
    double seconds = 180;       // length to record
    double silence_limit = 20;  // "no sound" when nothing is written by then
    bool envelope_delays = true; // place late 6581 envelope starts with the delay index
    // Called now and then with the share done (0..1); may be empty.
    std::function<void(double)> progress;
    // Asked about once a millisecond of the import's work (import_stop.h); true
    // gives the import up: sid_import returns false with stopped set. May be empty.
    std::function<bool()> stop;
    // For playing while the import runs: called on the importing thread as frames
    // are made, with the frames so far, how many of them play as they are whatever
    // loop the end finds (the first frames of a loop's repeats may still be replaced
    // by those of its first pass), and the frames the whole length takes (the
    // vector is reserved for them: its storage stays put). May be empty. The tune
    // made is the same with or without it.
    std::function<void(const std::vector<ZsidFrame>& frames, size_t playable, size_t length)> frames_made;
};

struct SidImport {
    ZsidTune tune;
    unsigned song = 0;          // the song converted, 1-based
    unsigned songs = 0;         // songs in the tune
    bool ntsc = false;
    bool timed_by_tune = false; // CIA 1 timer A or the tune's own interrupt: the period measured
    int64_t period = 0;         // CPU cycles per frame
    bool period_found = true;   // false: the period could not be measured
    bool looped = false;
    int32_t loop_period = 0;    // frames
    int delayed_starts = 0;     // envelope starts given a delay index
    std::string lost;           // what zsid could not carry, comma-separated; empty: nothing
    std::string error;          // why the tune was refused
    bool stopped = false;       // given up because options.stop asked (error says so)
};

// Imports song options.song of the .sid file in bytes; false with import->error set
// when it is refused or stopped. Catches whatever the emulation library throws.
bool sid_import(const uint8_t* bytes, size_t size, const SidImportOptions& options, SidImport* import);

// The steps after the emulation: frames, mapping, late envelope starts, loop and
// warnings, from a header that passed its checks and a finished run; false with
// stopped set when options.stop asks to give up.
bool sid_import_convert(const SidHeader& header, const SidEmulation& run, const SidImportOptions& options,
                        SidImport* import);

// The zsid timer value of a frame of period CPU cycles: engine cycles, rounded.
uint16_t sid_import_timer(int64_t period, bool ntsc);

// Reads just the header: the number of songs and the start song (1-based); false
// with why set when the header is refused.
bool sid_import_songs(const uint8_t* bytes, size_t size, unsigned* songs, unsigned* start_song, std::string* why);
