// Runs a .sid tune on the emulated computer of libsidplayfp (its public interface
// only) and records the sound chip's registers as the tune leaves them.
//
// The library runs the machine in slices of about 5000 scheduler events, some 4590
// PAL cycles (about 4.3 slices per 50 Hz frame), whatever number of samples play()
// is asked for; after each slice getSidStatus gives the last value written to each
// register of the first chip. That snapshot, with the slice's end time, is all the
// timing the public interface offers: a write is known to lie inside its slice. The
// end time comes from timeMs(), a whole number of milliseconds, so it is known to
// within one millisecond (about 985 cycles).
//
// The chip emulation (a ReSID builder) is required for the snapshots, though its
// sound is not used; it runs at a low sample rate with the fast sampling method.
// The power-on delay is fixed at 0 so that two runs of a tune agree cycle for cycle.
#pragma once

#include "lib/import/import_stop.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr double PAL_CLOCK = 985248.0;   // CPU cycles per second of a PAL machine
constexpr double NTSC_CLOCK = 1022727.0; // CPU cycles per second of an NTSC machine

// The first 25 registers of the chip ($D400..$D418) after one slice.
struct SidSlice {
    int64_t end_cycle = 0; // end of the slice, CPU cycles since the tune started
    uint8_t regs[25] = {};
};

struct SidEmulation;

struct SidEmulationInput {
    const uint8_t* bytes = nullptr; // the whole .sid file
    size_t size = 0;
    unsigned song = 1;              // 1-based
    bool ntsc = false;              // run an NTSC machine instead of a PAL one
    double seconds = 0;             // how long to run
    double silence_limit = 20;      // give up when nothing sounded by then, seconds
    ImportStop* stop = nullptr;     // asked every IMPORT_STOP_SLICES slices (and every
                                    // millisecond while the tables are built); may be null
    // Called on the run's thread with the run so far every IMPORT_STOP_SLICES
    // slices, so that what the slices make can be taken as they come; may be empty.
    std::function<void(const SidEmulation&)> slices_added;
};

struct SidEmulation {
    std::vector<SidSlice> slices;
    double clock = PAL_CLOCK;
    int sid_chips = 1;
    // Some voice's gate was set, or the volume changed often enough to be samples.
    // (The library's own driver sets the volume before the tune's init runs, so a
    // written register alone proves nothing.)
    bool sounded = false;
    bool stopped = false;     // the emulation stopped before the end (error below)
    bool given_up = false;    // the run was given up on input.stop (error below)
    std::string error;        // why the run failed or stopped
};

// Runs the tune; false (with error set) when the library refuses it, nothing
// sounded within the silence limit or input.stop asked to give up. Catches
// whatever the library throws.
bool sid_emulation_run(const SidEmulationInput& input, SidEmulation* run);

// Builds the chip emulation's shared tables once, before tunes run on several
// threads (the library builds them lazily on the first chip it creates, some
// 0.3 s of CPU). A run with a stop to ask builds them on a thread of its own
// instead, asking the stop meanwhile, unless this was called first.
void sid_emulation_prepare();

// The emulation library's name and version as linked ("libsidplayfp 2.4.2").
std::string sid_emulation_library_text();

// Starts building those tables on a thread of its own and returns at once (a
// player that will import a .sid soon, so that the build runs while it reads
// files and opens its sound device); the first run then waits for the rest.
// Does nothing once they are built or being built.
void sid_emulation_prepare_start();
