// The Windows desktop player's entry point: the command line, start-up, the
// polling main loop and shutdown.
//
// The outer size is 300 x 200 wherever that leaves the client area the layout
// needs; with a taller caption or menu bar (Windows 10's, or a larger DPI) the
// window grows by what the frame takes beyond it. The class registers no icon: the
// program's icon (ICON 1) is set on the window once it exists. The window takes
// dropped files, and the main loop turns Ctrl+O and Ctrl+Q into File, Open and
// File, Exit (ACCELERATORS 101) before a message is dispatched.
//
// The loop handles at most one message of the main window (and its buttons) per
// pass, then, while a tune plays, formats the elapsed text from the previous pass's
// playing time and asks for a repaint in the first 30 ms of each playing second,
// then sleeps 10 ms whatever the state. While a modal loop runs inside a message
// (About box, message box, open dialog, menu, moving), these steps wait; the sound
// goes on, and the time catches up at once afterwards, being read from the clock.
#include "win32/shell.h"

#include "player/elapsed_time.h"
#include "player/desktop_options.h"
#include "player/player.h"
#include "player/player_seam.h"
#include "win32/shell_output.h"
#include "win32/shell_path.h"
#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/version.h"
#include "resources/command_ids.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

Shell shell;

namespace {

constexpr char CLASS_NAME[] = "tarnwellmain";
constexpr char WINDOW_TITLE[] = TARNWELL_NAME_VERSION; // "Tarnwell V0.2b"
constexpr int MAIN_MENU_ID = 101;
constexpr int ACCELERATORS_ID = 101; // the menu's keys, beside it
constexpr int PROGRAM_ICON_ID = 1;
constexpr int SKIN_BITMAP_ID = 105;
// WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX (0x120A0000): no sizing
// frame, no maximise box; the system adds the caption of an overlapped window.
constexpr DWORD MAIN_WINDOW_STYLE = WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP, plain push button (0x50010000).
constexpr DWORD BUTTON_STYLE = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD MAIN_LOOP_SLEEP_MS = 10;

struct Button {
    const char* caption;
    int x;
    uint16_t id;
};

// Client coordinates: 60 x 30 each with gaps of 10, at y = 120.
const Button buttons[] = {
    {"Play", 0, COMMAND_PLAY},
    {"Stop", 70, COMMAND_STOP},
    {"Pause", 140, COMMAND_PAUSE},
    {"Load", 210, COMMAND_LOAD},
};
constexpr int BUTTON_Y = 120;
constexpr int BUTTON_WIDTH = 60;
constexpr int BUTTON_HEIGHT = 30;

// The client area the layout needs: the buttons' row ends at x 270 and y 150, with
// the 6 pixels under it that the classic frame metrics leave in a 300 x 200 window.
constexpr int LAYOUT_CLIENT_WIDTH = 270;
constexpr int LAYOUT_CLIENT_HEIGHT = 156;

// The outer size: 300 x 200, or more where the frame, the caption and the one-line
// menu bar of the metrics in force leave less than the layout's client area. The
// system adds WS_CAPTION to an overlapped window, so the frame is reckoned with it.
SIZE main_window_size()
{
    RECT frame = {0, 0, LAYOUT_CLIENT_WIDTH, LAYOUT_CLIENT_HEIGHT};
    AdjustWindowRectEx(&frame, MAIN_WINDOW_STYLE | WS_CAPTION, TRUE, 0);
    return {std::max<LONG>(DISPLAY_WIDTH, frame.right - frame.left),
            std::max<LONG>(DISPLAY_HEIGHT, frame.bottom - frame.top)};
}

// The program's icon at the sizes the system shows: the caption's and the taskbar's.
void window_icon_set(HINSTANCE instance)
{
    const struct {
        WPARAM which;
        int width_metric;
        int height_metric;
    } icons[] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}, {ICON_BIG, SM_CXICON, SM_CYICON}};
    for (const auto& icon : icons) {
        HANDLE picture = LoadImageW(instance, MAKEINTRESOURCEW(PROGRAM_ICON_ID), IMAGE_ICON,
                                    GetSystemMetrics(icon.width_metric), GetSystemMetrics(icon.height_metric), 0);
        if (picture)
            SendMessageW(shell.main_window, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(picture));
    }
}

// Results of registration, creation, DCs, bitmaps and LoadImageA are not examined:
// each has only one way to go, and a missing one shows as a blank window.
void shell_create(HINSTANCE instance, int show_command)
{
    shell.instance = instance;

    WNDCLASSA window_class = {};
    window_class.style = 0;
    window_class.lpfnWndProc = main_window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszMenuName = "mainmenu"; // no such resource: the menu comes from CreateWindowExA
    window_class.lpszClassName = CLASS_NAME;
    RegisterClassA(&window_class);

    // The outer size, frame, caption and menu bar included.
    const SIZE outer = main_window_size();
    shell.main_window = CreateWindowExA(0, CLASS_NAME, WINDOW_TITLE, MAIN_WINDOW_STYLE,
                                        CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy,
                                        nullptr, LoadMenuA(instance, MAKEINTRESOURCEA(MAIN_MENU_ID)),
                                        instance, nullptr);
    window_icon_set(instance);
    DragAcceptFiles(shell.main_window, TRUE);
    shell.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(ACCELERATORS_ID));
    for (const Button& button : buttons)
        CreateWindowExA(0, "button", button.caption, BUTTON_STYLE, button.x, BUTTON_Y, BUTTON_WIDTH,
                        BUTTON_HEIGHT, shell.main_window,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(button.id)), instance, nullptr);

    shell.window_dc = GetDC(shell.main_window);
    shell.surface_dc = CreateCompatibleDC(shell.window_dc);
    shell.surface_bitmap = CreateCompatibleBitmap(shell.window_dc, DISPLAY_WIDTH, DISPLAY_HEIGHT);
    SelectObject(shell.surface_dc, shell.surface_bitmap);
    shell.skin_bitmap = static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(SKIN_BITMAP_ID), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    shell.skin_dc = CreateCompatibleDC(shell.window_dc);
    SelectObject(shell.skin_dc, shell.skin_bitmap);

    player_seam_install_win32();
    UpdateWindow(shell.main_window);
    ShowWindow(shell.main_window, show_command);
}

void main_loop_run()
{
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, shell.main_window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return;
            if (!TranslateAcceleratorA(shell.main_window, shell.accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        if (elapsed_time_step(&shell.elapsed, player_state, time_get_time(), play_start_time))
            display_redraw_request();
        player_device_check();
        Sleep(MAIN_LOOP_SLEEP_MS);
    }
}

constexpr char HELP_TEXT[] =
    "Usage: tarnwell [OPTION]... [FILE]\n"
    "Play zsid chip-music tunes in a window. With FILE, choose that tune and play it\n"
    "at once, as Load and then Play would.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a normal end, 2 for a wrong command line.\n";

constexpr int EXIT_USAGE = 2;

} // namespace

// Whatever escapes (out of memory, above all) ends the player with a message box,
// the way it reports every failure, and status 1.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command)
{
    const char* failure = nullptr;
    try {
        // The command line in UTF-8, so that a FILE of any name opens.
        int argc = __argc;
        char** argv = command_line_utf8(&argc, __argv);
        std::string file;
        std::string error;
        switch (desktop_options_read(argc, argv, &file, &error)) {
        case DesktopOptions::WRONG:
            shell_text_show(("tarnwell: " + error + "\nTry 'tarnwell --help'.\n").c_str(), true);
            return EXIT_USAGE;
        case DesktopOptions::HELP:
            shell_text_show(HELP_TEXT, false);
            return 0;
        case DesktopOptions::VERSION:
            shell_text_show("tarnwell " TARNWELL_VERSION "\n", false);
            return 0;
        case DesktopOptions::RUN:
            break;
        }
        shell_create(instance, show_command);
        // Kept as a full path, as the open dialog gives it.
        if (!file.empty())
            player_open(path_full_get(file));
        main_loop_run();
        // A running or paused playback: end its thread, then close its sound device.
        if (stream_thread_handle)
            player_release_at_exit();
        UnregisterClassA(CLASS_NAME, instance);
        return 0;
    } catch (const std::bad_alloc&) {
        failure = "Out of memory: Tarnwell has to close.";
    } catch (...) {
        failure = "An unexpected failure: Tarnwell has to close.";
    }
    message_box_show(failure);
    return 1;
}
