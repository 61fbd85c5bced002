// The main window's procedure: every button click, menu activation, close request,
// paint request and the window's destruction arrives here as one message, so the
// command table is a single table that runs without a display.
//
// The toolkit's signals are translated into these messages by main_window.cpp; what
// a message leads to goes through the operations in WindowOperations, which the
// program binds to playback control and the toolkit, and tests bind to recorders.
#pragma once

#include <cstdint>

enum WindowMessage : uint32_t {
    WINDOW_COMMAND = 1, // wparam: the command id in its low 16 bits
    WINDOW_CLOSE = 2,   // the close box or Alt+F4
    WINDOW_PAINT = 3,   // lparam: the toolkit's drawing context for the window
    WINDOW_DESTROY = 4, // the window is being destroyed
    WINDOW_DROP_FILE = 5, // files dropped on the window; lparam: their paths (const char* const*, null-ended)
    WINDOW_NEXT = 6,      // Page Down: the next song or file
    WINDOW_PREVIOUS = 7,  // Page Up: the song or file before
    WINDOW_SEEK = 8,      // Left, Right and with Shift; lparam: milliseconds on (negative: back)
};

struct WindowOperations {
    void (*play)(void* context);
    void (*stop)(void* context);
    void (*pause)(void* context);
    void (*load)(void* context);
    void (*about_show)(void* context);
    void (*quit_post)(void* context, int exit_code);
    void (*paint)(void* context, intptr_t lparam);
    void (*file_open)(void* context, const char* const* paths); // play the first, queue the others
    void (*next)(void* context);
    void (*previous)(void* context);
    void (*seek_by)(void* context, int64_t delta_ms); // move the playing tune on or back
    // What the window does with a message it does not handle itself, and after the
    // commands and the paint; its result is the message's result.
    intptr_t (*default_proc)(void* context, uint32_t message, uintptr_t wparam, intptr_t lparam);
    void* context;
};

// Handles one message; returns its result. Exit, close and destroy post the quit
// with exit code 0 and return 0; the paint and every command but Exit are then
// passed on to default_proc; an unknown command id reaches default_proc only.
// Dropped files are opened (the first chosen and played, the others queued),
// Next and Previous step through the queue, a seek key seeks, and the result is 0.
intptr_t main_window_proc(const WindowOperations* window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam);
