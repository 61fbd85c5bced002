// Where the tune's frames lie in the emulation's time line: the period of the
// tune's player calls and the moment each call starts, found from the slices in
// which the chip's registers changed.
//
// A screen-refresh (VBI) tune is called once per picture: every 19656 cycles on a
// PAL machine (312 lines of 63 cycles), 17095 on an NTSC one (263 x 65). A CIA-timed
// or RSID tune sets its own period, which the library does not report (its timer
// read gives the running counter), so it is measured: the slice end times of every
// change, taken modulo a candidate period, gather in a window one slice wide when the
// candidate is the period of the calls and spread over the whole circle otherwise.
// The score is the share of changes inside the best window less the window's share of
// the circle, so that a divisor of the period (whose window is a larger share) loses;
// the period is searched in whole cycles over the first seconds, then confirmed
// against all the changes of the run given (the importer gives the first seconds).
//
// The phase: every change of a call ends its slice at or after the call, so the
// earliest slice end (modulo the period) approaches the call's start from above; the
// frame boundary is placed a millisecond of timestamp error before it. A frame's
// registers are then those of the last slice ending before the next boundary, which
// holds every write of a call that ends less than a period minus one slice after its
// start.
#pragma once

#include "lib/import/import_stop.h"
#include "lib/import/sid_emulation.h"

#include <cstdint>

struct FrameClock {
    int64_t period = 19656;  // CPU cycles per frame, whole cycles
    int64_t first = 0;       // CPU cycle of the first frame boundary, before the first change (may be < 0)
    bool measured = false;   // the period came from the changes (CIA, RSID)
    bool found = true;       // false: no period fitted; screen-refresh frames assumed
};

// The screen-refresh period of a machine, in CPU cycles.
int64_t frame_clock_vbi_period(bool ntsc);

// Finds period (unless given, > 0) and phase from the run's slices. The period
// search asks stop (may be null) as it goes; once it says to give up, the clock
// returned is not to be used.
FrameClock frame_clock_find(const SidEmulation& run, int64_t known_period, bool ntsc, ImportStop* stop = nullptr);
