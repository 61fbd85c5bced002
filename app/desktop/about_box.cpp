/*
 * Builds a modal dialog from a resource table whose sizes and positions are in dialog units, and
 * runs it. The dialog's own font is measured first, because every size and position is then
 * converted with that measure. The controls go at fixed positions in one container, the window is
 * shown and moved, and dialog_run holds control until an answer arrives.
 */
#include "app/desktop/about_box.h"

#include "app/desktop/dialog_run.h"

#include "resources/about_box.h"

#include <cmath>

namespace {

// Dialog units: x in quarters of the dialog font's average character width (the
// mean width of "A".."Z" and "a".."z"), y in eighths of its line height.
struct DialogUnits {
    double x_pixels; // pixels per horizontal unit
    double y_pixels; // pixels per vertical unit
};

DialogUnits dialog_units_measure(GtkWidget* widget)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(
        widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return {width / 52.0 / 4.0, height / 8.0};
}

// Rounds to the nearest pixel, halves away from zero: 10 units at 1.75 make 17.5, so 18 pixels.
int units_to_pixels(int units, double pixels_per_unit)
{
    return static_cast<int>(std::lround(units * pixels_per_unit));
}

void on_button_clicked(GtkWidget*, gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), ABOUT_BUTTON_ID);
}

} // namespace

void about_box_run(GtkWindow* owner, int x, int y)
{
    const DialogResource& resource = about_box_resource;
    GtkWidget* dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, resource.caption);
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);

    DialogUnits units = dialog_units_measure(dialog);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(area), 0);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, units_to_pixels(resource.width, units.x_pixels),
                                units_to_pixels(resource.height, units.y_pixels));
    gtk_box_pack_start(GTK_BOX(area), fixed, TRUE, TRUE, 0);

    GtkWidget* default_button = nullptr;
    for (int i = 0; i < resource.control_count; ++i) {
        const DialogControlResource& control = resource.controls[i];
        GtkWidget* widget = nullptr;
        // Every kind other than the default button becomes a label.
        if (control.kind == DIALOG_DEFAULT_BUTTON) {
            widget = gtk_button_new_with_label(control.text);
            gtk_widget_set_can_default(widget, TRUE);
            g_signal_connect(widget, "clicked", G_CALLBACK(on_button_clicked), dialog);
            default_button = widget;
        } else {
            widget = gtk_label_new(control.text);
            gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_CENTER);
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            gtk_label_set_xalign(GTK_LABEL(widget), 0.5f);
            gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        }
        // A size request is a minimum, so a widget that needs more room still grows past it.
        gtk_widget_set_size_request(widget, units_to_pixels(control.width, units.x_pixels),
                                    units_to_pixels(control.height, units.y_pixels));
        gtk_fixed_put(GTK_FIXED(fixed), widget, units_to_pixels(control.x, units.x_pixels),
                      units_to_pixels(control.y, units.y_pixels));
    }
    gtk_widget_show_all(dialog);
    if (default_button) {
        // GTK accepts only a widget marked can-default here, which the loop has done.
        gtk_window_set_default(window, default_button);
        gtk_widget_grab_focus(default_button);
    }
    // The resource's position is an offset from x and y, not a place on the screen.
    gtk_window_move(window, x + units_to_pixels(resource.x, units.x_pixels),
                    y + units_to_pixels(resource.y, units.y_pixels));
    // Every way out ends the box alike: the button, Enter (the default button), Esc
    // and the close box (both a delete response).
    dialog_run(GTK_DIALOG(dialog));
    // Ending the run leaves the dialog in existence, so it must be destroyed here, also when
    // dialog_run returned at once.
    gtk_widget_destroy(dialog);
}
