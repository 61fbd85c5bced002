// Windows console: SetConsoleMode for raw mode (line input and echo off,
// processed input kept, so Ctrl+C stays a control event), ReadConsoleInputA for
// the keys, a console control handler for the stop requests, and one
// WaitForMultipleObjects on the stop event and the console's input handle.
#include "platform/console.h"
#include "platform/win32/console_win32.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace {

HANDLE stop_event = nullptr;     // set while a stop request waits to be taken
HANDLE finished_event = nullptr; // set by console_stops_end: the player has cleaned up
volatile LONG stop_kind = -1;    // the control event that arrived last
volatile LONG stops_received = 0; // 1 from console_stops_begin to console_stops_end

HANDLE raw_input = INVALID_HANDLE_VALUE; // the console in raw mode
DWORD saved_mode = 0;
bool raw_on = false;
bool exit_hook_installed = false;

constexpr DWORD CLOSE_GRACE_MS = 3000; // the system ends us 5 s after a close anyway

// Runs on a thread the system starts for the event. Ctrl+C and Ctrl+Break are
// handled (the main thread stops playing and returns); for a closed console, a
// log-off or a shutdown the process ends when this returns, so it waits a moment
// for the main thread to close the sound device and put the console back.
BOOL WINAPI console_control_handler(DWORD event)
{
    InterlockedExchange(&stop_kind, LONG(event));
    SetEvent(stop_event);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        WaitForSingleObject(finished_event, CLOSE_GRACE_MS);
    return TRUE;
}

// The signal number that stands for a control event (see console.h).
int stop_number(LONG event)
{
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return SIGTERM;
    }
}

void mode_put_back()
{
    if (raw_on) {
        SetConsoleMode(raw_input, saved_mode);
        raw_on = false;
    }
}

// The bytes a terminal would send for a key event, or 0 bytes for a key of no
// meaning here (terminal/terminal_keys.h decodes them). Only presses count; a held key
// repeats as the console reports.
int key_bytes(const KEY_EVENT_RECORD& key, uint8_t* out)
{
    if (!key.bKeyDown)
        return 0;
    const DWORD state = key.dwControlKeyState;
    const bool shift = state & SHIFT_PRESSED;
    const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    int n = 0;
    out[n++] = 0x1B;
    out[n++] = '[';
    switch (key.wVirtualKeyCode) {
    case VK_LEFT:
    case VK_RIGHT:
        if (shift || ctrl) {
            out[n++] = '1';
            out[n++] = ';';
            out[n++] = shift ? '2' : '5';
        }
        out[n++] = key.wVirtualKeyCode == VK_LEFT ? 'D' : 'C';
        return n;
    case VK_HOME: out[n++] = 'H'; return n;
    case VK_END: out[n++] = 'F'; return n;
    case VK_PRIOR:
    case VK_NEXT:
        out[n++] = key.wVirtualKeyCode == VK_PRIOR ? '5' : '6';
        out[n++] = '~';
        return n;
    default: break;
    }
    const uint8_t c = uint8_t(key.uChar.AsciiChar);
    if (c == 0)
        return 0;
    if (alt && c >= '0' && c <= '9') { // alt+digit, as a terminal's Meta sends it
        out[1] = c;
        return 2;
    }
    out[0] = c;
    return 1;
}

} // namespace

bool console_stops_begin()
{
    stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    finished_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stop_event || !finished_event || !SetConsoleCtrlHandler(console_control_handler, TRUE)) {
        errno = EAGAIN;
        return false;
    }
    InterlockedExchange(&stops_received, 1);
    return true;
}

void console_stops_end()
{
    InterlockedExchange(&stops_received, 0);
    SetConsoleCtrlHandler(console_control_handler, FALSE);
    if (finished_event)
        SetEvent(finished_event);
}

bool console_stops_received()
{
    return InterlockedCompareExchange(&stops_received, 0, 0) != 0;
}

ConsoleStop console_stop_take(int* number)
{
    if (!stop_event || WaitForSingleObject(stop_event, 0) != WAIT_OBJECT_0)
        return CONSOLE_STOP_NONE;
    ResetEvent(stop_event);
    *number = stop_number(stop_kind);
    return CONSOLE_STOP_QUIT;
}

const char* console_stop_name(int number)
{
    switch (number) {
    case SIGINT:
        return "Interrupt";
    case SIGBREAK:
        return "Ctrl+Break";
    case SIGTERM:
        return "console closed";
    default:
        return "stopped";
    }
}

// A console control event is no signal to raise again: the exit status tells it.
void console_stop_exit(int) {}

void console_suspend() {}

int console_wait(int key_fd, int timeout_ms)
{
    HANDLE handles[2] = {stop_event, key_fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(key_fd))
                                                 : INVALID_HANDLE_VALUE};
    const DWORD count = key_fd >= 0 ? 2 : 1;
    const DWORD result =
        WaitForMultipleObjects(count, handles, FALSE, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
    if (result == WAIT_TIMEOUT)
        return 0;
    if (result == WAIT_OBJECT_0)
        return CONSOLE_READY_STOP;
    if (result == WAIT_OBJECT_0 + 1)
        return CONSOLE_READY_KEYS;
    errno = EIO;
    return -1;
}

bool console_keys_available(int fd)
{
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

bool console_keys_raw_begin(int fd)
{
    if (raw_on)
        return true;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode))
        return false;
    if (!exit_hook_installed) {
        exit_hook_installed = true;
        std::atexit(mode_put_back);
    }
    raw_input = handle;
    saved_mode = mode;
    const DWORD raw = (mode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
    if (!SetConsoleMode(handle, raw))
        return false;
    raw_on = true;
    return true;
}

void console_keys_restore()
{
    mode_put_back();
}

int console_columns(int fd)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info))
        return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
}

int console_keys_read(int fd, uint8_t* bytes, int size)
{
    HANDLE input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(input, &pending))
        return -1;
    int n = 0;
    INPUT_RECORD records[16];
    // Each record gives at most 6 bytes; read only as many as surely fit.
    while (pending > 0 && size - n >= 6) {
        const DWORD room = DWORD((size - n) / 6);
        DWORD want = pending < room ? pending : room;
        if (want > 16)
            want = 16;
        DWORD got = 0;
        if (!ReadConsoleInputA(input, records, want, &got))
            return n > 0 ? n : -1;
        for (DWORD i = 0; i < got; ++i)
            if (records[i].EventType == KEY_EVENT)
                n += key_bytes(records[i].Event.KeyEvent, bytes + n);
        pending = got < pending ? pending - got : 0;
    }
    return n;
}
