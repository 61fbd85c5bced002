// The main window's procedure, its paint and the About box's procedure.
//
// Paint builds the whole picture off screen: white fill, the labels in the memory
// DC's default font (the system font, black on an opaque white background), with a
// tune shown its three strings and the elapsed text over the "Time elapsed:" label;
// then the skin is ANDed in (SRCAND: white becomes the skin, black text stays
// black) and the surface copied to the window through window_dc in one BitBlt. The
// client area is smaller than 300 x 200, so the window clips the overhang.
#include "win32/shell.h"

#include "player/player.h"
#include "win32/shell_path.h"
#include "lib/engine/engine.h"
#include "resources/command_ids.h"
#include "lib/tune/tune_text.h"

#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

constexpr int ABOUT_DIALOG_ID = 106;
constexpr int ELAPSED_TEXT_X = 0;
constexpr int ELAPSED_TEXT_Y = 100;
constexpr int TUNE_TEXT_X = 90;

struct Label {
    int x;
    int y;
    const char* text;
};

const Label display_labels[] = {
    {0, 0, "Title"},      {0, 20, "Composer"}, {0, 40, "Copyright"},    {80, 0, ":"},
    {80, 20, ":"},        {80, 40, ":"},       {0, 100, "Time elapsed:"},
};

// A tune string is bytes of no declared encoding: shown by the one rule of
// tune_text.h (UTF-8 when valid, else Windows-1252), drawn as UTF-16 so that the
// same bytes show the same characters whatever the machine's ANSI code page.
void tune_text_draw(HDC dc, int x, int y, const char* bytes)
{
    const std::string utf8 = tune_text_to_utf8(bytes);
    if (utf8.empty())
        return;
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0)
        return;
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    TextOutW(dc, x, y, wide.data(), length);
}

void display_paint()
{
    PAINTSTRUCT paint;
    BeginPaint(shell.main_window, &paint);
    RECT whole = {0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT};
    FillRect(shell.surface_dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A new memory DC draws black text on an opaque white background already.
    for (const Label& label : display_labels)
        TextOutA(shell.surface_dc, label.x, label.y, label.text, int(std::strlen(label.text)));
    if (shown_tune) {
        tune_text_draw(shell.surface_dc, TUNE_TEXT_X, 0, shown_tune->title);
        tune_text_draw(shell.surface_dc, TUNE_TEXT_X, 20, shown_tune->composer);
        tune_text_draw(shell.surface_dc, TUNE_TEXT_X, 40, shown_tune->copyright);
        // 19 characters once formatted; none before the main loop's first step.
        const int length = int(strnlen(shell.elapsed.elapsed_text, ELAPSED_TEXT_LENGTH));
        TextOutA(shell.surface_dc, ELAPSED_TEXT_X, ELAPSED_TEXT_Y, shell.elapsed.elapsed_text, length);
    }
    BitBlt(shell.surface_dc, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT, shell.skin_dc, 0, 0, SRCAND);
    BitBlt(shell.window_dc, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT, shell.surface_dc, 0, 0, SRCCOPY);
    EndPaint(shell.main_window, &paint);
}

// A file dropped on the window: the first of the dropped list, played as Load
// choosing it and Play would. The drop is finished before the file loads, so that
// the program it came from is not held up by a load or its error boxes.
void dropped_file_open(HDROP drop)
{
    std::wstring name;
    const UINT units = DragQueryFileW(drop, 0, nullptr, 0);
    if (units > 0) {
        name.resize(units + 1);
        name.resize(DragQueryFileW(drop, 0, name.data(), units + 1));
    }
    DragFinish(drop);
    if (!name.empty())
        player_open(path_from_wide(name.c_str()));
}

void about_box_show()
{
    DialogBoxParamA(shell.instance, MAKEINTRESOURCEA(ABOUT_DIALOG_ID), shell.main_window,
                    about_dialog_proc, 0);
}

} // namespace

void display_redraw_request()
{
    RECT whole = {0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT};
    InvalidateRect(shell.main_window, &whole, FALSE);
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE: // the close box or Alt+F4: the window is not destroyed here
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        display_paint();
        break;
    case WM_DROPFILES:
        dropped_file_open(reinterpret_cast<HDROP>(wparam));
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wparam)) { // the notification code in the high half is not looked at
        case COMMAND_PLAY:
            player_play();
            break;
        case COMMAND_STOP:
            player_stop();
            break;
        case COMMAND_PAUSE:
            player_pause();
            break;
        case COMMAND_LOAD:
        case COMMAND_OPEN:
            player_load();
            break;
        case COMMAND_ABOUT:
            about_box_show();
            break;
        case COMMAND_EXIT:
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE; // the system puts the focus on the default button
    case WM_COMMAND: // the button, Enter or Esc
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return FALSE;
    default:
        return FALSE;
    }
}
