#include "desktop/main_window.h"

#include "desktop/display.h"
#include "resources/icon.h"
#include "resources/menu.h"

#include <gdk/gdkx.h>

namespace {

struct ButtonResource {
    const char* caption;
    int x, y, width, height; // client coordinates, below the menu bar
    CommandId id;
};

// Created in this order; 60 wide with a gap of 10.
const ButtonResource command_buttons[COMMAND_BUTTON_COUNT] = {
    {"Play", 0, 120, 60, 30, COMMAND_PLAY},
    {"Stop", 70, 120, 60, 30, COMMAND_STOP},
    {"Pause", 140, 120, 60, 30, COMMAND_PAUSE},
    {"Load", 210, 120, 60, 30, COMMAND_LOAD},
};

// Without this the theme's minimum sizes and padding make a 60 x 30 button about
// 70 x 34, and Pause overlaps Load.
constexpr const char* BUTTON_CSS = "button { min-height: 0; min-width: 0; padding: 2px 4px; }";

const char* const COMMAND_ID_KEY = "tarnwell-command-id";

intptr_t window_send(MainWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return main_window_proc(window->operations, message, wparam, lparam);
}

void on_command(GtkWidget* widget, gpointer data)
{
    auto id = static_cast<uintptr_t>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), COMMAND_ID_KEY)));
    window_send(static_cast<MainWindow*>(data), WINDOW_COMMAND, id, 0);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    window_send(static_cast<MainWindow*>(data), WINDOW_CLOSE, 0, 0);
    return TRUE; // the window is not destroyed
}

void on_destroy(GtkWidget*, gpointer data)
{
    auto* window = static_cast<MainWindow*>(data);
    window_send(window, WINDOW_DESTROY, 0, 0);
    // The widgets are gone (the program's end, or the X window destroyed from outside).
    MainWindow forgotten{};
    forgotten.operations = window->operations;
    *window = forgotten;
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    window_send(static_cast<MainWindow*>(data), WINDOW_PAINT, 0, reinterpret_cast<intptr_t>(cr));
    return TRUE;
}

// The caption in the display's font at its fixed pixel size: an absolute size is
// in device pixels, so neither the desktop's font nor its resolution changes it.
void button_font_fix(GtkWidget* button)
{
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_family_new(DISPLAY_FONT_FAMILY));
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(DISPLAY_FONT_PIXELS * PANGO_SCALE)));
    gtk_label_set_attributes(GTK_LABEL(gtk_bin_get_child(GTK_BIN(button))), attributes);
    pango_attr_list_unref(attributes);
}

struct DroppedFiles {
    MainWindow* window;
    GPtrArray* paths; // the local files, in the dropped order, null-ended
};

gboolean on_dropped_files_open(gpointer data)
{
    auto* dropped = static_cast<DroppedFiles*>(data);
    window_send(dropped->window, WINDOW_DROP_FILE, 0, reinterpret_cast<intptr_t>(dropped->paths->pdata));
    return G_SOURCE_REMOVE;
}

void dropped_files_free(gpointer data)
{
    auto* dropped = static_cast<DroppedFiles*>(data);
    g_ptr_array_unref(dropped->paths);
    delete dropped;
}

// Files dropped on the window: the local files of the dropped list. The toolkit
// finishes the drop once this returns; the files are opened after that, as a
// load may show boxes that stay up for a while, and the source would wait for them.
void on_drop(GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* data, unsigned, unsigned, gpointer window)
{
    char** uris = gtk_selection_data_get_uris(data);
    GPtrArray* paths = g_ptr_array_new_with_free_func(g_free);
    for (char** uri = uris; uri && *uri; ++uri) {
        char* path = g_filename_from_uri(*uri, nullptr, nullptr);
        if (path)
            g_ptr_array_add(paths, path);
    }
    g_strfreev(uris);
    if (paths->len == 0) {
        g_ptr_array_unref(paths);
        return;
    }
    g_ptr_array_add(paths, nullptr);
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_dropped_files_open,
                    new DroppedFiles{static_cast<MainWindow*>(window), paths}, dropped_files_free);
}

// Page Down and Page Up step through the queue, as do the keyboard's own next and
// previous keys; taken before the focused button sees them.
gboolean on_queue_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    constexpr unsigned MODIFIERS = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
    if (event->state & MODIFIERS)
        return FALSE;
    uint32_t message = 0;
    switch (event->keyval) {
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_AudioNext: message = WINDOW_NEXT; break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_AudioPrev: message = WINDOW_PREVIOUS; break;
    default: return FALSE;
    }
    window_send(static_cast<MainWindow*>(data), message, 0, 0);
    return TRUE;
}

// The seek keys, as the terminal player has them.
struct SeekKey {
    unsigned key;
    bool shift;
    int64_t delta_ms;
};
const SeekKey seek_keys[] = {
    {GDK_KEY_Left, false, -10000},
    {GDK_KEY_Right, false, 10000},
    {GDK_KEY_Left, true, -1000},
    {GDK_KEY_Right, true, 1000},
};

// Runs before the window's own handling (accelerators, mnemonics, the focused
// button, focus moves). Only a seek key without Ctrl, Alt or the like is taken.
gboolean on_seek_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    const unsigned modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool shift = modifiers == GDK_SHIFT_MASK;
    if (modifiers != 0 && !shift)
        return FALSE;
    for (const SeekKey& key : seek_keys)
        if (key.key == event->keyval && key.shift == shift) {
            window_send(static_cast<MainWindow*>(data), WINDOW_SEEK, 0, static_cast<intptr_t>(key.delta_ms));
            return TRUE;
        }
    return FALSE;
}

void command_id_set(GtkWidget* widget, CommandId id)
{
    g_object_set_data(G_OBJECT(widget), COMMAND_ID_KEY, GUINT_TO_POINTER(id));
}

// Ctrl+O opens as File, Open does; Ctrl+Q exits as File, Exit does.
struct MenuKey {
    CommandId id;
    unsigned key;
};
const MenuKey menu_keys[] = {{COMMAND_OPEN, GDK_KEY_o}, {COMMAND_EXIT, GDK_KEY_q}};

void menu_key_add(GtkWidget* item, CommandId id, GtkAccelGroup* keys)
{
    for (const MenuKey& key : menu_keys)
        if (key.id == id)
            gtk_widget_add_accelerator(item, "activate", keys, key.key, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
}

GtkWidget* menu_bar_create(MainWindow* window, GtkAccelGroup* keys)
{
    GtkWidget* bar = gtk_menu_bar_new();
    for (int p = 0; p < main_menu_popup_count; ++p) {
        const MenuPopupResource& popup = main_menu[p];
        GtkWidget* popup_item = gtk_menu_item_new_with_mnemonic(popup.text);
        GtkWidget* menu = gtk_menu_new();
        for (int i = 0; i < popup.item_count; ++i) {
            GtkWidget* item = gtk_menu_item_new_with_mnemonic(popup.items[i].text);
            command_id_set(item, popup.items[i].command_id);
            menu_key_add(item, popup.items[i].command_id, keys);
            g_signal_connect(item, "activate", G_CALLBACK(on_command), window);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(popup_item), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), popup_item);
    }
    return bar;
}

// The client area is the outer size less the frame and the menu bar; the display
// and the buttons are clipped to it, whatever their own sizes.
void client_size_apply(MainWindow* window)
{
    gtk_widget_set_size_request(window->client, MAIN_WINDOW_OUTER_WIDTH - window->frame_width,
                                MAIN_WINDOW_OUTER_HEIGHT - window->frame_height - window->menu_height);
}

// The X border of the window manager's frame window: drawn around the frame, so
// part of the outer size, but left out when the toolkit measures the frame from
// the window tree (a manager that publishes its frame extents draws no X border).
int frame_border_x11(GdkWindow* gdk_window, const GdkRectangle& frame)
{
    if (!GDK_IS_X11_WINDOW(gdk_window))
        return 0;
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    Window child = GDK_WINDOW_XID(gdk_window);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Up to the ancestor that is a child of the root: the frame, if there is one.
    for (;;) {
        if (!XQueryTree(display, child, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || !parent)
            break;
        child = parent;
    }
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, child, &root, &x, &y, &width, &height, &border, &depth))
        return 0;
    bool measured_from_tree = static_cast<int>(width) == frame.width && static_cast<int>(height) == frame.height;
    return measured_from_tree ? static_cast<int>(border) : 0;
}

// A window manager may add its frame, or change it, after the window is shown;
// each time, the client area shrinks (or grows) to keep the outer size.
gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data)
{
    auto* window = static_cast<MainWindow*>(data);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window)
        return FALSE;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    int border = frame_border_x11(gdk_window, frame);
    int frame_width = frame.width + 2 * border - gdk_window_get_width(gdk_window);
    int frame_height = frame.height + 2 * border - gdk_window_get_height(gdk_window);
    if (frame_width >= 0 && frame_height >= 0 &&
        (frame_width != window->frame_width || frame_height != window->frame_height)) {
        window->frame_width = frame_width;
        window->frame_height = frame_height;
        client_size_apply(window);
    }
    return FALSE;
}

// The icon at the sizes window managers and task bars ask for, drawn from the
// compiled-in SVG.
void icon_set(GtkWindow* window)
{
    GList* icons = nullptr;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        gdk_pixbuf_loader_set_size(loader, size, size);
        bool decoded = gdk_pixbuf_loader_write(loader, icon_svg, icon_svg_size, nullptr) &&
                       gdk_pixbuf_loader_close(loader, nullptr);
        if (!decoded)
            gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* icon = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        if (icon)
            icons = g_list_append(icons, g_object_ref(icon));
        g_object_unref(loader);
    }
    if (icons)
        gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

} // namespace

void main_window_create(MainWindow* window, const WindowOperations* operations)
{
    *window = MainWindow{};
    window->operations = operations;

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* top = GTK_WINDOW(window->window);
    gtk_window_set_title(top, MAIN_WINDOW_TITLE);
    gtk_window_set_resizable(top, FALSE); // also leaves the window manager no maximise
    icon_set(top);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window->window), column);

    GtkAccelGroup* keys = gtk_accel_group_new();
    gtk_window_add_accel_group(top, keys);
    g_object_unref(keys);
    window->menu_bar = menu_bar_create(window, keys);
    gtk_box_pack_start(GTK_BOX(column), window->menu_bar, FALSE, FALSE, 0);
    // A hidden widget asks for no space: show the bar before reading its height.
    gtk_widget_show_all(window->menu_bar);
    int minimum_height = 0;
    gtk_widget_get_preferred_height(window->menu_bar, &minimum_height, &window->menu_height);

    // A layout rather than a fixed container: it asks for no more room than it is
    // given, so a tall frame shrinks the client area and clips what lies below.
    window->client = gtk_layout_new(nullptr, nullptr);
    gtk_box_pack_start(GTK_BOX(column), window->client, FALSE, FALSE, 0);
    client_size_apply(window);

    // The display first, so that the buttons are drawn over it. It is the size of
    // the whole off-screen picture; the client area cuts off its overhang.
    window->display = gtk_drawing_area_new();
    gtk_widget_set_size_request(window->display, DISPLAY_WIDTH, DISPLAY_HEIGHT);
    gtk_layout_put(GTK_LAYOUT(window->client), window->display, 0, 0);
    g_signal_connect(window->display, "draw", G_CALLBACK(on_draw), window);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, BUTTON_CSS, -1, nullptr);
    for (int i = 0; i < COMMAND_BUTTON_COUNT; ++i) {
        const ButtonResource& resource = command_buttons[i];
        GtkWidget* button = gtk_button_new_with_label(resource.caption);
        gtk_style_context_add_provider(gtk_widget_get_style_context(button), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        gtk_widget_set_size_request(button, resource.width, resource.height);
        button_font_fix(button);
        gtk_layout_put(GTK_LAYOUT(window->client), button, resource.x, resource.y);
        command_id_set(button, resource.id);
        g_signal_connect(button, "clicked", G_CALLBACK(on_command), window);
        window->buttons[i] = button;
    }
    g_object_unref(css);

    g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete), window);
    g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
    g_signal_connect(window->window, "configure-event", G_CALLBACK(on_configure), window);
    g_signal_connect(window->window, "key-press-event", G_CALLBACK(on_queue_key), window);
    g_signal_connect(window->window, "key-press-event", G_CALLBACK(on_seek_key), window);

    gtk_drag_dest_set(window->window, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(window->window);
    g_signal_connect(window->window, "drag-data-received", G_CALLBACK(on_drop), window);
}

void main_window_show(MainWindow* window)
{
    gtk_widget_show_all(window->window);
}

void main_window_client_origin(const MainWindow* window, int* x, int* y)
{
    *x = 0;
    *y = 0;
    GdkWindow* gdk_window = gtk_widget_get_window(window->window);
    if (gdk_window)
        gdk_window_get_origin(gdk_window, x, y);
    GtkAllocation client;
    gtk_widget_get_allocation(window->client, &client);
    *x += client.x;
    *y += client.y;
}
