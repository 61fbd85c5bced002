// The About box (DIALOG 106): modal and transient for the main window, titled
// "About Tarnwell", three centred texts and the default button "Hail the 6581".
// It closes on the button, Enter, Esc and its close box; its result is ignored.
#pragma once

#include <gtk/gtk.h>

// Runs the box until it closes. Its top-left corner goes to (x, y) on the screen,
// the owner's client origin, as the template's position (0, 0) asks.
void about_box_run(GtkWindow* owner, int x, int y);
