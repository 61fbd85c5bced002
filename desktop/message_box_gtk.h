// The desktop player's message box and open-file dialog, installed into the
// message-box seam and the player's seam.
//
// Both have no owner window: the main window stays usable while they are up, and
// commands can arrive nested. Each runs in a window group of its own, so that
// no grab of another box in the program reaches it.
#pragma once

#include <gtk/gtk.h>

#include <string>

// The title of the note that a typed file name does not exist.
constexpr const char* OPEN_FILE_MISSING_TITLE = "File not found";

// A box titled caption with text and one OK button; returns when it is closed.
void message_box_gtk(const char* text, const char* caption);

// The open-file dialog: action open, the filters "zsid files" for "*.zsid" (the
// first, chosen at the start), "sid files" for "*.sid" and "zsid and sid files"
// for both, in any letter case, initial_path as its initial file; it fits the monitor it opens on.
// A typed name of a file that does not exist is refused with a note, and the
// dialog stays up. True with the chosen path, which exists.
bool open_dialog_gtk(const std::string& initial_path, std::string* chosen_path);

// The dialog's filters: "zsid files", names ending in ".zsid" in any letter case;
// "sid files", those ending in ".sid"; "zsid and sid files", either.
GtkFileFilter* zsid_file_filter_create();
GtkFileFilter* sid_file_filter_create();
GtkFileFilter* tune_file_filter_create();
