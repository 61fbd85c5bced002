// Playback control's calls outward on Windows: the common open-file dialog, the
// multimedia timer, the redraw request and the main window for the sound device's
// cooperative level; and MessageBoxA for the error boxes.
#include "app/win32/shell.h"

#include "app/player_seam.h"
#include "platform/message_box.h"
#include "platform/win32/message_box_win32.h"

#include <commdlg.h>
#include <mmsystem.h>

#include <cstring>

namespace {

// The filter pair "zsid files" / "*.zsid"; the literal's own NUL ends the list.
constexpr char OPEN_FILTER[] = "zsid files\0*.zsid\0";

// The dialog has no owner and shows the standard title and the one filter; the file
// must exist. The chosen path is a full ANSI path of at most MAX_PATH - 1 bytes.
bool open_dialog_win32(const std::string& initial_path, std::string* chosen_path)
{
    char file[MAX_PATH] = {};
    std::strncpy(file, initial_path.c_str(), MAX_PATH - 1);
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog; // the x64 layout: the 32-bit 76 is refused here
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = OPEN_FILTER;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog))
        return false; // cancelled or failed: the caller's path stays as it was
    *chosen_path = file;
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
