// The desktop player's message box and open-file dialog, installed into the
// message-box seam and the player's seam.
//
// Both have no owner window: the main window stays usable while they are up, and
// commands can arrive nested. Each runs in a window group of its own, because
// running a dialog makes it modal for its whole group.
#pragma once

#include <string>

// A box titled caption with text and one OK button; returns when it is closed.
void message_box_gtk(const char* text, const char* caption);

// The open-file dialog: action open (the file must exist), one filter "zsid files"
// for "*.zsid", initial_path as its initial file. True with the chosen path.
bool open_dialog_gtk(const std::string& initial_path, std::string* chosen_path);
