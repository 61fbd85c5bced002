// What the Windows console layer tells the rest of platform/win32.
#pragma once

// True from console_stops_begin to console_stops_end: the console's control events
// are the caller's stop requests. interrupt.h's handler, installed later and so
// asked first, then passes them on (as the POSIX handler never runs for the
// blocked signals): the caller cleans up and ends the process itself.
bool console_stops_received();
