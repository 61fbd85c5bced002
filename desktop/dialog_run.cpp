#include "desktop/dialog_run.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<GtkDialog*> running; // innermost last
bool ending = false;
unsigned closed = 0;

// While quitting, how often the toolkit's own boxes are looked for: the open
// dialog runs its notes ("The folder contents could not be displayed") in loops
// of its own, which nothing here started and which may open after the quit.
constexpr unsigned ENDING_SWEEP_MS = 10;

struct Run {
    GMainLoop* loop;
    int response;
    bool destroyed;
};

void run_end(Run* run)
{
    if (g_main_loop_is_running(run->loop))
        g_main_loop_quit(run->loop);
}

void on_response(GtkDialog*, int response, gpointer data)
{
    auto* run = static_cast<Run*>(data);
    run->response = response;
    run_end(run);
}

void on_unmap(GtkWidget*, gpointer data)
{
    run_end(static_cast<Run*>(data));
}

void on_destroy(GtkWidget*, gpointer data)
{
    auto* run = static_cast<Run*>(data);
    run->destroyed = true;
    run_end(run);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    run_end(static_cast<Run*>(data));
    return TRUE; // the caller destroys the dialog
}

// Answers every dialog shown in this process, the toolkit's own among them, as if
// cancelled: each answer ends the loop that runs it.
void dialogs_cancel_shown()
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    g_list_free(windows);
}

gboolean on_ending_sweep(gpointer)
{
    dialogs_cancel_shown();
    return G_SOURCE_CONTINUE;
}

} // namespace

// As the toolkit's own run, but the dialog keeps the modality it was given: a
// dialog marked modal without a parent is modal for the whole program under a
// window manager that follows the desktop hints, and the main window could then
// not be reached while a message box or the open dialog is up.
int dialog_run(GtkDialog* dialog)
{
    if (ending)
        return GTK_RESPONSE_CANCEL;
    running.push_back(dialog);
    g_object_ref(dialog);
    Run run{g_main_loop_new(nullptr, FALSE), GTK_RESPONSE_NONE, false};
    gulong handlers[] = {
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), &run),
        g_signal_connect(dialog, "unmap", G_CALLBACK(on_unmap), &run),
        g_signal_connect(dialog, "delete-event", G_CALLBACK(on_delete), &run),
        g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), &run),
    };
    gtk_widget_show(GTK_WIDGET(dialog));
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    if (!run.destroyed)
        for (gulong handler : handlers)
            g_signal_handler_disconnect(dialog, handler);
    g_object_unref(dialog);
    running.erase(std::find(running.begin(), running.end(), dialog));
    ++closed;
    return ending ? GTK_RESPONSE_CANCEL : run.response;
}

void dialogs_end_all()
{
    if (!ending)
        g_timeout_add(ENDING_SWEEP_MS, on_ending_sweep, nullptr);
    ending = true;
    // Each answer ends that dialog's loop; an outer one returns as soon as the
    // inner ones have given control back.
    std::vector<GtkDialog*> ended = running;
    for (auto it = ended.rbegin(); it != ended.rend(); ++it)
        gtk_dialog_response(*it, GTK_RESPONSE_CANCEL);
    dialogs_cancel_shown();
}

bool dialogs_ending()
{
    return ending;
}

unsigned dialogs_closed()
{
    return closed;
}
