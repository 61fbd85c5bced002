#include "desktop/message_box_gtk.h"

#include "desktop/dialog_run.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The size the open dialog asks for, where the screen has room for it.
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
    return dialog_run(GTK_DIALOG(dialog));
}

struct DialogSize {
    int width, height;
};

void on_chooser_map(GtkWidget* dialog, gpointer data)
{
    const auto* size = static_cast<const DialogSize*>(data);
    gtk_window_resize(GTK_WINDOW(dialog), size->width, size->height);
}

// The file chooser sizes itself from the font when it is mapped (about 1096 x 822
// with the default one), over any default size: a maximum size holds it within the
// monitor, and a resize after the map gives it the size asked for. It is centred on
// the monitor under the pointer, so that is the one it fits.
void dialog_fit_monitor(GtkWindow* dialog, int width, int height)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(display, x, y), &area);
    GdkGeometry hints{};
    hints.max_width = area.width;
    hints.max_height = area.height;
    gtk_window_set_geometry_hints(dialog, nullptr, &hints, GDK_HINT_MAX_SIZE);
    auto* size = new DialogSize{std::min(width, area.width), std::min(height, area.height)};
    gtk_window_set_default_size(dialog, size->width, size->height);
    g_signal_connect_data(dialog, "map", G_CALLBACK(on_chooser_map), size,
                          [](gpointer data, GClosure*) { delete static_cast<DialogSize*>(data); },
                          G_CONNECT_AFTER);
    gtk_window_set_position(dialog, GTK_WIN_POS_CENTER);
}

// Tells that path does not exist, over the open dialog, which stays up.
void file_missing_show(GtkWindow* chooser, const char* path)
{
    GtkWidget* box = gtk_message_dialog_new(chooser, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                            "%s\nThis file does not exist. Check its name and choose again.",
                                            path);
    gtk_window_set_title(GTK_WINDOW(box), OPEN_FILE_MISSING_TITLE);
    gtk_window_group_add_window(gtk_window_get_group(chooser), GTK_WINDOW(box));
    dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

} // namespace

GtkFileFilter* zsid_file_filter_create()
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "zsid files");
    // The toolkit's patterns match letter case exactly; DEMO.ZSID is a zsid file too.
    gtk_file_filter_add_pattern(filter, "*.[zZ][sS][iI][dD]");
    return filter;
}

GtkFileFilter* sid_file_filter_create()
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "sid files");
    gtk_file_filter_add_pattern(filter, "*.[sS][iI][dD]");
    return filter;
}

GtkFileFilter* tune_file_filter_create()
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "zsid and sid files");
    gtk_file_filter_add_pattern(filter, "*.[zZ][sS][iI][dD]");
    gtk_file_filter_add_pattern(filter, "*.[sS][iI][dD]");
    return filter;
}

void message_box_gtk(const char* text, const char* caption)
{
    if (dialogs_ending())
        return; // quitting: no box is shown any more
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    dialog_run_alone(dialog);
    gtk_widget_destroy(dialog);
}

bool open_dialog_gtk(const std::string& initial_path, std::string* chosen_path)
{
    if (dialogs_ending())
        return false;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(OPEN_DIALOG_TITLE, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Open",
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The first filter added is the one in force when the dialog opens.
    gtk_file_chooser_add_filter(chooser, zsid_file_filter_create());
    gtk_file_chooser_add_filter(chooser, sid_file_filter_create());
    gtk_file_chooser_add_filter(chooser, tune_file_filter_create());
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
    dialog_fit_monitor(GTK_WINDOW(dialog), OPEN_DIALOG_WIDTH, OPEN_DIALOG_HEIGHT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    // The file must exist: a typed name of one that does not keeps the dialog up.
    bool chosen = false;
    while (!chosen && dialog_run_alone(dialog) == GTK_RESPONSE_ACCEPT) {
        char* path = gtk_file_chooser_get_filename(chooser);
        if (!path)
            continue;
        if (g_file_test(path, G_FILE_TEST_EXISTS)) {
            *chosen_path = path;
            chosen = true;
        } else {
            file_missing_show(GTK_WINDOW(dialog), path);
        }
        g_free(path);
    }
    gtk_widget_destroy(dialog);
    return chosen;
}
