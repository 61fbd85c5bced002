// The main window on GTK 3: "Tarnwell V0.2b", 300 x 200 outside (menu bar and any
// window-manager frame included), not resizable, minimisable but not maximisable,
// with the program's icon (the installed one, compiled in);
// the menu bar of MENU 101 and the four command buttons over the display.
//
// Its signals become messages for main_window_proc: button clicks and menu
// activations are WINDOW_COMMAND with their ids, the close box WINDOW_CLOSE, the
// display's draw WINDOW_PAINT, the window's destruction WINDOW_DESTROY, files
// dropped on it WINDOW_DROP_FILE, and Page Down and Page Up WINDOW_NEXT and
// WINDOW_PREVIOUS. Ctrl+O and Ctrl+Q activate File, Open and Exit.
// Left and Right are WINDOW_SEEK 10 s back and on, Shift+Left and Shift+Right
// 1 s, as in the terminal player; they are taken before the buttons see them
// (which would move the focus), and any other key goes on as before. An open
// menu takes the keyboard for itself, so there they move between the menus.
#pragma once

#include "desktop/main_window_proc.h"
#include "platform/version.h"

#include <gtk/gtk.h>

constexpr const char* MAIN_WINDOW_TITLE = TARNWELL_NAME_VERSION; // "Tarnwell V0.2b"
constexpr int MAIN_WINDOW_OUTER_WIDTH = 300;
constexpr int MAIN_WINDOW_OUTER_HEIGHT = 200;
constexpr int COMMAND_BUTTON_COUNT = 4;

struct MainWindow {
    GtkWidget* window;   // the top-level window; null once destroyed
    GtkWidget* menu_bar;
    GtkWidget* client;   // the client area below the menu bar (a GtkLayout)
    GtkWidget* display;  // the painted display, 300 x 200 at client (0, 0), under the buttons
    GtkWidget* buttons[COMMAND_BUTTON_COUNT]; // Play, Stop, Pause, Load
    int menu_height;     // the menu bar's height in pixels, read from the toolkit
    int frame_width;     // the window manager's frame, left + right; 0 without one
    int frame_height;    // top + bottom
    const WindowOperations* operations;
};

// Builds the window (not yet shown) with its menu, buttons and display; every
// message goes to main_window_proc with operations, which must outlive the window.
void main_window_create(MainWindow* window, const WindowOperations* operations);

// Shows the window; from then on the client area follows the frame's extents so
// that the outer size stays 300 x 200.
void main_window_show(MainWindow* window);

// The screen position of the client area's top-left corner.
void main_window_client_origin(const MainWindow* window, int* x, int* y);
