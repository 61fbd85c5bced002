// Every dialog of the desktop player runs through here: the message boxes, the open
// dialog and its note, the About box. Each runs its own loop of the toolkit, nested
// inside the command that showed it, so a quit request would otherwise wait for
// every box, one after another. dialogs_end_all ends the running ones at once and
// makes any later one return at once, so the commands beneath unwind and the main
// loop sees the quit.
#pragma once

#include <gtk/gtk.h>

// Runs dialog until it answers; GTK_RESPONSE_CANCEL at once once quitting.
int dialog_run(GtkDialog* dialog);

// Ends every running dialog as if cancelled; from now on dialog_run returns at once.
void dialogs_end_all();

// True once dialogs_end_all has run.
bool dialogs_ending();
