// Windows: a console control handler. It runs on a thread of its own while the
// program goes on. After the clean-up, Ctrl+C and Ctrl+Break end the process with
// STATUS_CONTROL_C_EXIT, the status the system's own handler gives them; the other
// events (the console closed, log-off, shutdown) are declined, and the system ends
// the process as it would have. During a hold the handler's thread waits for the
// last release before it cleans up; it says first that a stop is under way, so a
// hold begun after that makes no file and waits for the end. While the program
// receives the console's stop requests itself (console.h), the handler passes every
// event on to the console layer's: the program then removes its files and ends.
#include "platform/interrupt.h"
#include "platform/win32/console_win32.h"

#include <windows.h>

namespace {

volatile InterruptCleanup installed_cleanup = nullptr;
bool active = false;
volatile LONG holding = 0;
volatile LONG stopping = 0;

BOOL WINAPI interrupt_console_handler(DWORD event)
{
    if (console_stops_received())
        return FALSE;
    InterlockedExchange(&stopping, 1);
    while (InterlockedCompareExchange(&holding, 0, 0) != 0)
        Sleep(1);
    const InterruptCleanup cleanup = installed_cleanup;
    if (cleanup)
        cleanup();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        ExitProcess(STATUS_CONTROL_C_EXIT);
    return FALSE;
}

} // namespace

void interrupt_cleanup_begin(InterruptCleanup cleanup)
{
    interrupt_cleanup_end();
    installed_cleanup = cleanup;
    InterlockedExchange(&stopping, 0);
    active = SetConsoleCtrlHandler(interrupt_console_handler, TRUE) != 0;
}

void interrupt_cleanup_end()
{
    if (active)
        SetConsoleCtrlHandler(interrupt_console_handler, FALSE);
    installed_cleanup = nullptr;
    active = false;
}

void interrupt_hold()
{
    InterlockedIncrement(&holding);
    if (InterlockedCompareExchange(&stopping, 0, 0) == 0)
        return;
    InterlockedDecrement(&holding);
    for (;;)
        Sleep(INFINITE);
}

void interrupt_release()
{
    InterlockedDecrement(&holding);
}
