#include "desktop/toolkit_events.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Registers the prepared descriptors with the watch, anew at every prepare: a
// descriptor the toolkit closed and whose number came back belongs to another file.
// A descriptor that two sources share is watched once, for both their events (the
// poll and epoll event bits are the same on Linux). When a registration fails the
// sleep polls the descriptors themselves.
void toolkit_events_watch(ToolkitEvents* events)
{
    events->watching = false;
    if (!events->watch_open) {
        events->watch_fd = epoll_create1(EPOLL_CLOEXEC);
        events->watch_open = events->watch_fd >= 0;
        if (!events->watch_open)
            return;
    }
    for (int fd : events->watched)
        epoll_ctl(events->watch_fd, EPOLL_CTL_DEL, fd, nullptr);
    events->watched.clear();
    for (int i = 0; i < events->fd_count; ++i) {
        const int fd = events->fds[size_t(i)].fd;
        bool earlier = false;
        epoll_event event{};
        event.data.fd = fd;
        for (int j = 0; j < events->fd_count; ++j)
            if (events->fds[size_t(j)].fd == fd) {
                earlier = earlier || j < i;
                event.events |= events->fds[size_t(j)].events;
            }
        if (earlier)
            continue;
        if (epoll_ctl(events->watch_fd, EPOLL_CTL_ADD, fd, &event) != 0)
            return;
        events->watched.push_back(fd);
    }
    events->watching = true;
}

// Prepares every source and takes their descriptors and earliest timeout. The
// descriptor arrays grow here only when the toolkit has more sources than before.
void toolkit_events_prepare(ToolkitEvents* events)
{
    g_main_context_prepare(events->context, &events->max_priority);
    int timeout_ms = -1;
    for (;;) {
        const int capacity = int(events->fds.size());
        events->fd_count = g_main_context_query(events->context, events->max_priority, &timeout_ms,
                                                events->fds.data(), capacity);
        if (events->fd_count <= capacity)
            break;
        events->fds.resize(size_t(events->fd_count));
    }
    events->now_us = g_get_monotonic_time();
    events->due_us = timeout_ms < 0 ? G_MAXINT64 : events->now_us + gint64(timeout_ms) * 1000;
    events->prepared = true;
    toolkit_events_watch(events);
}

} // namespace

bool toolkit_events_pass(ToolkitEvents* events)
{
    if (!events->context) {
        events->context = g_main_context_default();
        events->acquired = g_main_context_acquire(events->context);
    }
    if (!events->prepared)
        toolkit_events_prepare(events);
    GPollFD* fds = events->fds.data();
    const guint fd_count = guint(events->fd_count);
    events->now_us = g_get_monotonic_time();
    bool due = events->touched || events->now_us >= events->due_us;
    bool polled_now = false;
    if (!due && !events->polled) {
        due = g_poll(fds, fd_count, 0) > 0;
        polled_now = true;
    }
    events->polled = false;
    if (!due)
        return false;
    events->touched = false;
    // The check reads each descriptor's revents: fresh ones.
    if (!polled_now)
        g_poll(fds, fd_count, 0);
    if (g_main_context_check(events->context, events->max_priority, fds, events->fd_count))
        g_main_context_dispatch(events->context);
    toolkit_events_prepare(events);
    return true;
}

void toolkit_events_sleep(ToolkitEvents* events, gint64 sleep_us)
{
    if (!events->prepared) {
        g_usleep(gulong(sleep_us));
        return;
    }
    // The sleep starts when the pass last read the clock: a few microseconds ago.
    const gint64 end_us = events->now_us + sleep_us;
    const int timeout_ms = int(sleep_us / 1000);
    epoll_event event;
    const int ready = events->watching ? epoll_wait(events->watch_fd, &event, 1, timeout_ms)
                                       : g_poll(events->fds.data(), guint(events->fd_count), timeout_ms);
    events->polled = ready == 0;
    if (ready == 0)
        return;
    // Something came (or a signal broke the wait): sleep out the rest; the next
    // pass polls the descriptors and finds it.
    const gint64 rest_us = end_us - g_get_monotonic_time();
    if (rest_us > 0)
        g_usleep(gulong(rest_us));
}

void toolkit_events_touch(ToolkitEvents* events)
{
    events->touched = true;
}

void toolkit_events_end(ToolkitEvents* events)
{
    if (events->watch_open)
        close(events->watch_fd);
    if (events->acquired)
        g_main_context_release(events->context);
    *events = ToolkitEvents{};
}
