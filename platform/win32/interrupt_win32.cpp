// Windows: a console control handler. It runs on a thread of its own while the
// program goes on; after the clean-up it declines the event, so the next handler
// (the system's default) ends the process as Ctrl+C always does.
#include "platform/interrupt.h"

#include <windows.h>

namespace {

volatile InterruptCleanup installed_cleanup = nullptr;
bool active = false;

BOOL WINAPI interrupt_console_handler(DWORD)
{
    const InterruptCleanup cleanup = installed_cleanup;
    if (cleanup)
        cleanup();
    return FALSE;
}

} // namespace

void interrupt_cleanup_begin(InterruptCleanup cleanup)
{
    interrupt_cleanup_end();
    installed_cleanup = cleanup;
    active = SetConsoleCtrlHandler(interrupt_console_handler, TRUE) != 0;
}

void interrupt_cleanup_end()
{
    if (active)
        SetConsoleCtrlHandler(interrupt_console_handler, FALSE);
    installed_cleanup = nullptr;
    active = false;
}
