// Playback control's calls outward on Windows: the common open-file dialog, the
// multimedia timer, the redraw request and the main window for the sound device's
// cooperative level; and the error boxes (platform/win32/message_box_win32.h).
#include "win32/shell.h"

#include "player/player_seam.h"
#include "platform/message_box.h"
#include "platform/win32/message_box_win32.h"
#include "platform/win32/wide_text.h"

#include <commdlg.h>
#include <mmsystem.h>

#include <cstring>

namespace {

// The filter pair "zsid files" / "*.zsid"; the literal's own NUL ends the list.
constexpr wchar_t OPEN_FILTER[] = L"zsid files\0*.zsid\0";

// The dialog has no owner and shows the standard title and the one filter; the file
// must exist. It is the wide dialog, so that any name can be chosen (the ANSI one
// turns a name outside the code page into question marks): the chosen path is a
// full path of at most MAX_PATH - 1 UTF-16 units, handed on as UTF-8.
bool open_dialog_win32(const std::string& initial_path, std::string* chosen_path)
{
    wchar_t file[MAX_PATH] = {};
    const std::wstring initial = wide_text_from_utf8(initial_path);
    initial.copy(file, MAX_PATH - 1);
    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog; // the x64 layout: the 32-bit 76 is refused here
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = OPEN_FILTER;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return false; // cancelled or failed: the caller's path stays as it was
    *chosen_path = wide_text_to_utf8(file);
    return true;
}

uint32_t time_get_time_win32()
{
    return timeGetTime();
}

} // namespace

void player_seam_install_win32()
{
    message_box_set_hook(message_box_win32);
    PlayerSeam seam = player_seam_default();
    seam.open_dialog_run = open_dialog_win32;
    seam.time_get_time = time_get_time_win32;
    seam.redraw_request = display_redraw_request;
    seam.window = shell.main_window;
    player_seam_install(seam);
}
