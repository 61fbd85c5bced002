// The toolkit's events as the main loop takes them: one round per pass at most,
// without blocking, and no work at all on a pass where nothing waits.
//
// A full round of the toolkit's main context (prepare every source, gather their
// file descriptors, poll, check, dispatch) costs a few thousand instructions and
// three system calls, two of them reads of the X connection that find nothing. At
// 100 passes a second that cost more than the 10 ms sleep itself. So the round is
// split where the toolkit's own loop would block: the sources are prepared once,
// and the pass's 10 ms sleep is a wait on their descriptors with a 10 ms timeout,
// through an epoll instance that holds them between prepares, so an idle pass makes
// one system call that registers nothing, as a bare sleep does. A descriptor that
// becomes ready ends the wait early; the rest of the 10 ms is then slept all the
// same, and the next pass handles what came. Only when a descriptor was ready, the
// earliest timeout is due, or this thread has touched the toolkit outside a
// dispatch does a pass check and dispatch, and then prepare again.
//
// Another thread that adds work (the D-Bus worker delivering a method call, a
// signal) wakes the context through its wakeup descriptor, which is among those
// polled; that works only while the context has an owner, so the first pass
// acquires the main context and keeps it until toolkit_events_end. A source added
// on this thread outside a dispatch wakes nothing: whoever adds one calls
// toolkit_events_touch.
#pragma once

#include <glib.h>

#include <vector>

struct ToolkitEvents {
    GMainContext* context;      // the default main context; null before the first pass
    bool acquired;              // this thread owns it
    bool prepared;              // fds and due_us are those of the sources as they stand
    bool touched;               // a source may have been added since: run a full round
    bool polled;                // the last sleep's watch timed out: nothing was ready then
    int max_priority;           // the priority the last prepare found ready
    gint64 due_us;              // monotonic time of the earliest timeout; G_MAXINT64: none
    gint64 now_us;              // monotonic time as the pass last read it
    std::vector<GPollFD> fds;   // the sources' descriptors, grown when the toolkit asks
    int fd_count;
    int watch_fd;               // an epoll instance holding the same descriptors
    bool watch_open;
    bool watching;              // watch_fd holds the descriptors of the last prepare
    std::vector<int> watched;   // the descriptors registered in watch_fd
};

// One pass's events: polls the prepared descriptors without waiting, unless the
// sleep just before found none ready; when something is due, checks and dispatches (at most one round), then prepares for the next
// pass. Returns true when it dispatched.
bool toolkit_events_pass(ToolkitEvents* events);

// The pass's sleep of sleep_us (whole milliseconds), watching the prepared
// descriptors; an event that arrives ends the watch but not the sleep.
void toolkit_events_sleep(ToolkitEvents* events, gint64 sleep_us);

// This thread may have added a source or queued a redraw outside a dispatch: the
// next pass runs a full round.
void toolkit_events_touch(ToolkitEvents* events);

// Closes the watch and gives the main context back, once the loop has ended.
void toolkit_events_end(ToolkitEvents* events);
