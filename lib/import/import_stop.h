// A request from outside (the player's Ctrl+C, a terminate signal) to give up an
// import under way. The passes ask it now and then: between slices of the
// emulation and every few thousand frames of the passes after it, so that an
// hour-long recording, a minute of work, ends within milliseconds of the request.
#pragma once

#include <functional>

// Every this many slices (about 4590 PAL cycles each, some 70 us of emulation on
// one core) the emulation asks: about once a millisecond.
constexpr unsigned IMPORT_STOP_SLICES = 16;
// Every this many frames the passes after the emulation ask (well under a
// millisecond of their work).
constexpr unsigned IMPORT_STOP_FRAMES = 4096;

struct ImportStop {
    std::function<bool()> asked; // true: give up now; may be empty (never)
    bool stopped = false;        // it said so once: the import is being given up
};

// True once the import is to give up; asks (a system call, for the player) until
// the answer is yes, and from then on says so without asking.
inline bool import_stop_check(ImportStop* stop)
{
    if (stop && !stop->stopped && stop->asked && stop->asked())
        stop->stopped = true;
    return stop && stop->stopped;
}
