// The Windows desktop player's shell: the main window, its off-screen drawing
// surfaces and the elapsed-time text, and the two window procedures.
//
// Everything here belongs to the main thread. The device contexts and bitmaps are
// made once at start-up and live until the process ends. Playback control
// (player/player.h) owns what the display shows: shown_tune and the playing clock.
#pragma once

#include "player/elapsed_time.h"

#include <windows.h>

constexpr int DISPLAY_WIDTH = 300;  // the surface, and the window's least outer size
constexpr int DISPLAY_HEIGHT = 200;

struct Shell {
    HINSTANCE instance;
    HWND main_window;
    HDC window_dc;          // the main window's DC, held for the program's life
    HDC surface_dc;         // off-screen 300 x 200, compatible with window_dc
    HBITMAP surface_bitmap;
    HDC skin_dc;            // the skin (BITMAP 105) in its own memory DC
    HBITMAP skin_bitmap;
    ElapsedTime elapsed;    // elapsed_ms and elapsed_text, all zero at start
    HACCEL accelerators;    // Ctrl+O and Ctrl+Q (ACCELERATORS 101)
};

extern Shell shell;

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Asks for the whole 300 x 200 display to be painted again, without erasing.
void display_redraw_request();

// Installs the Win32 open-file dialog, timeGetTime, the redraw request and the main
// window as playback control's seam, and the message box as the error box.
void player_seam_install_win32();
