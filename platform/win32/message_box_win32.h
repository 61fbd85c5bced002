// The error message box on Windows: MessageBoxW (the UTF-8 text made wide) with no
// owner window, the given caption and one OK button. The Windows desktop player
// installs it with message_box_set_hook; the console programs keep the default,
// which prints.
#pragma once

// Shows text and waits for OK (main thread). With no owner, the main window stays
// usable while the box is up, so commands can arrive nested inside the caller.
void message_box_win32(const char* text, const char* caption);
