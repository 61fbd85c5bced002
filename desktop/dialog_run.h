// Every dialog of the desktop player runs through here: the message boxes, the open
// dialog and its note, the About box. Each runs its own loop of the toolkit, nested
// inside the command that showed it, so a quit request would otherwise wait for
// every box, one after another. dialogs_end_all ends the running ones at once and
// makes any later one return at once, so the commands beneath unwind and the main
// loop sees the quit. It ends the toolkit's own boxes too (the open dialog runs
// its notes in loops of its own), now and for as long as the program runs.
//
// A dialog runs as modal as it was made: running it does not make it modal, so a
// box without a parent leaves the main window usable under any window manager.
#pragma once

#include <gtk/gtk.h>

// Shows dialog and runs until it answers, is hidden or destroyed; its response
// (GTK_RESPONSE_NONE when it had none), or GTK_RESPONSE_CANCEL once quitting.
int dialog_run(GtkDialog* dialog);

// Ends every running dialog, and every dialog the toolkit shows, as if cancelled;
// from now on dialog_run returns at once.
void dialogs_end_all();

// True once dialogs_end_all has run.
bool dialogs_ending();

// How many dialog runs have ended so far: a change tells the main loop that its
// passes stood still for a while.
unsigned dialogs_closed();
