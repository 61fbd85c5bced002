#include "desktop/about_box.h"

#include "desktop/dialog_run.h"
#include "desktop/display.h"

#include "resources/about_box.h"

#include <algorithm>
#include <cmath>

namespace {

// The template's font, 8 points, at its size in pixels at 96 dpi, fixed as the
// display's font is: the box's positions and sizes are in units of it, so it has
// the same size whatever the desktop's font and resolution.
constexpr double ABOUT_FONT_PIXELS = 8.0 * 96.0 / 72.0;

constexpr int FRAME_ALLOWANCE = 40; // pixels: a window manager's caption and borders

// Dialog units: x in quarters of the dialog font's average character width (the
// mean width of "A".."Z" and "a".."z"), y in eighths of its line height.
struct DialogUnits {
    double x_pixels; // pixels per horizontal unit
    double y_pixels; // pixels per vertical unit
};

DialogUnits dialog_units_measure(GtkWidget* widget, const PangoFontDescription* font)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(
        widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    pango_layout_set_font_description(layout, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return {width / 52.0 / 4.0, height / 8.0};
}

int units_to_pixels(int units, double pixels_per_unit)
{
    return static_cast<int>(std::lround(units * pixels_per_unit));
}

// A label's text in the template's font.
void label_font_fix(GtkWidget* label)
{
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_family_new(DISPLAY_FONT_FAMILY));
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(ABOUT_FONT_PIXELS * PANGO_SCALE)));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
}

// x, y moved so that a window of width x height there lies within the work area
// of the monitor at (x, y), where it fits at all.
void work_area_fit(int* x, int* y, int width, int height)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, *x, *y) : nullptr;
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    *x = std::max(area.x, std::min(*x, area.x + area.width - width));
    *y = std::max(area.y, std::min(*y, area.y + area.height - height));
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

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, DISPLAY_FONT_FAMILY);
    pango_font_description_set_absolute_size(font, ABOUT_FONT_PIXELS * PANGO_SCALE);
    DialogUnits units = dialog_units_measure(dialog, font);
    pango_font_description_free(font);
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
        if (control.kind == DIALOG_DEFAULT_BUTTON) {
            widget = gtk_button_new_with_label(control.text);
            gtk_widget_set_can_default(widget, TRUE);
            g_signal_connect(widget, "clicked", G_CALLBACK(on_button_clicked), dialog);
            label_font_fix(gtk_bin_get_child(GTK_BIN(widget)));
            default_button = widget;
        } else {
            widget = gtk_label_new(control.text);
            gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_CENTER);
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            gtk_label_set_xalign(GTK_LABEL(widget), 0.5f);
            gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
            label_font_fix(widget);
        }
        gtk_widget_set_size_request(widget, units_to_pixels(control.width, units.x_pixels),
                                    units_to_pixels(control.height, units.y_pixels));
        gtk_fixed_put(GTK_FIXED(fixed), widget, units_to_pixels(control.x, units.x_pixels),
                      units_to_pixels(control.y, units.y_pixels));
    }
    gtk_widget_show_all(dialog);
    if (default_button) {
        gtk_window_set_default(window, default_button);
        gtk_widget_grab_focus(default_button);
    }
    // The frame a window manager adds is not known before the box is shown: room
    // is kept for a caption and borders.
    int box_x = x + units_to_pixels(resource.x, units.x_pixels);
    int box_y = y + units_to_pixels(resource.y, units.y_pixels);
    GtkRequisition size;
    gtk_widget_get_preferred_size(dialog, nullptr, &size);
    work_area_fit(&box_x, &box_y, size.width + FRAME_ALLOWANCE, size.height + FRAME_ALLOWANCE);
    gtk_window_move(window, box_x, box_y);
    // Every way out ends the box alike: the button, Enter (the default button), Esc
    // and the close box (both a delete response).
    dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}
