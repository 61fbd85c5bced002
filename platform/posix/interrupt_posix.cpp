// POSIX: SIGINT, SIGTERM and SIGHUP through sigaction; after the clean-up the
// default action is put back and the signal raised again, so the exit status tells
// which signal ended the process.
//
// A hold cannot simply block the signals: they are sent to the process, and a thread
// that does not block them (a worker of zsid import) would take them. So the handler,
// on whatever thread it runs, leaves a stop that comes during a hold pending, and the
// last release acts on it. Holds are counted, as several threads may hold at once.
// The handler stores the signal and then looks at the count; a release lowers the
// count and then looks for a signal; a hold raises the count and then looks for a
// signal: each pair sees the other's store (all are sequentially consistent). So a
// stop is acted on by the handler when nothing is held, else by the last release;
// and a hold that finds a stop already stored makes no file: it releases (acting on
// the stop if it was the last) and waits for the end. If two act, the clean-up runs
// twice, which removing a file allows, and the first raise ends the process.
#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CLEANUP_COUNT = int(sizeof CLEANUP_SIGNALS / sizeof CLEANUP_SIGNALS[0]);

struct sigaction previous[CLEANUP_COUNT];
volatile InterruptCleanup installed_cleanup = nullptr;
bool active = false;
std::atomic<int> holding{0};
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler uses these atomics");

void interrupt_act(int signal_number)
{
    const InterruptCleanup cleanup = installed_cleanup;
    if (cleanup)
        cleanup();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

extern "C" void interrupt_signal_handler(int signal_number)
{
    pending_signal.store(signal_number);
    if (holding.load() == 0)
        interrupt_act(signal_number);
}

} // namespace

void interrupt_cleanup_begin(InterruptCleanup cleanup)
{
    interrupt_cleanup_end();
    installed_cleanup = cleanup;
    pending_signal.store(0);
    struct sigaction action {};
    action.sa_handler = interrupt_signal_handler;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < CLEANUP_COUNT; ++i) {
        sigaction(CLEANUP_SIGNALS[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(CLEANUP_SIGNALS[i], &action, nullptr);
    }
    active = true;
}

void interrupt_cleanup_end()
{
    if (!active)
        return;
    for (int i = 0; i < CLEANUP_COUNT; ++i)
        sigaction(CLEANUP_SIGNALS[i], &previous[i], nullptr);
    installed_cleanup = nullptr;
    active = false;
}

void interrupt_hold()
{
    holding.fetch_add(1);
    if (pending_signal.load() == 0)
        return;
    interrupt_release();
    for (;;)
        pause();
}

void interrupt_release()
{
    if (holding.fetch_sub(1) != 1)
        return;
    const int signal_number = pending_signal.load();
    if (signal_number != 0)
        interrupt_act(signal_number);
}
