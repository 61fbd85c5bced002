#include "app/desktop/message_box_gtk.h"

#include <gtk/gtk.h>

namespace {

// The file chooser's own default size is larger than a 1024 x 768 screen.
constexpr int OPEN_DIALOG_WIDTH = 720;
constexpr int OPEN_DIALOG_HEIGHT = 520;

// The standard title of an open-file dialog.
constexpr const char* OPEN_DIALOG_TITLE = "Open";

// Runs dialog in a window group of its own (the window keeps the group alive) and
// returns its response.
int dialog_run_alone(GtkWidget* dialog)
{
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(dialog));
    g_object_unref(group);
    return gtk_dialog_run(GTK_DIALOG(dialog));
}

} // namespace

void message_box_gtk(const char* text, const char* caption)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    dialog_run_alone(dialog);
    gtk_widget_destroy(dialog);
}

bool open_dialog_gtk(const std::string& initial_path, std::string* chosen_path)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(OPEN_DIALOG_TITLE, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Open",
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "zsid files");
    gtk_file_filter_add_pattern(filter, "*.zsid");
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Without a file chosen yet the dialog opens in the working folder, as an open
    // dialog with an empty file name does, rather than in the toolkit's recent files.
    if (!initial_path.empty()) {
        gtk_file_chooser_set_filename(chooser, initial_path.c_str());
    } else {
        char* folder = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, folder);
        g_free(folder);
    }
    gtk_window_set_default_size(GTK_WINDOW(dialog), OPEN_DIALOG_WIDTH, OPEN_DIALOG_HEIGHT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    bool chosen = false;
    if (dialog_run_alone(dialog) == GTK_RESPONSE_ACCEPT) {
        char* path = gtk_file_chooser_get_filename(chooser);
        if (path) {
            *chosen_path = path;
            chosen = true;
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}
