// The error message box, as one seam for every subsystem.
//
// A failure is reported where it is met, in a box captioned "Error!" with one OK
// button and no owner window. The desktop player installs a GTK box; the terminal
// tools keep the default, which prints "Error!: <text>" on stderr; tests install a
// recorder. The hook is called on the main thread only.
#pragma once

using MessageBoxHook = void (*)(const char* text, const char* caption);

constexpr const char* MESSAGE_BOX_CAPTION = "Error!";

// Shows text with the caption "Error!" through the installed hook.
void message_box_show(const char* text);

// Installs hook (nullptr restores the default) and returns the previous one.
MessageBoxHook message_box_set_hook(MessageBoxHook hook);
