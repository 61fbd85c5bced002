// POSIX: SIGINT, SIGTERM and SIGHUP through sigaction; after the clean-up the
// default action is put back and the signal raised again, so the exit status tells
// which signal ended the process.
#include "platform/interrupt.h"

#include <csignal>

namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CLEANUP_COUNT = int(sizeof CLEANUP_SIGNALS / sizeof CLEANUP_SIGNALS[0]);

struct sigaction previous[CLEANUP_COUNT];
volatile InterruptCleanup installed_cleanup = nullptr;
bool active = false;

extern "C" void interrupt_signal_handler(int signal_number)
{
    const InterruptCleanup cleanup = installed_cleanup;
    if (cleanup)
        cleanup();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace

void interrupt_cleanup_begin(InterruptCleanup cleanup)
{
    interrupt_cleanup_end();
    installed_cleanup = cleanup;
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
