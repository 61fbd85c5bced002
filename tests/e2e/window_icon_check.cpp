// window_icon_check WINDOW_ID SVG: true when the window's icon (_NET_WM_ICON) holds
// a 128 x 128 picture equal, pixel for pixel, to SVG drawn at that size by the
// toolkit's image loader; prints the sizes it holds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

// Reads the icon property from the X server, draws the SVG with gdk-pixbuf, then walks the
// property's entries and compares the 128 x 128 one with the drawing. Exit status 0 means an equal
// icon was found, 1 a failed step, a missing size or a differing pixel, and 2 a wrong argument
// count.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_icon_check WINDOW_ID SVG\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_icon_check: cannot open the display\n");
        return 1;
    }
    // Base 0 takes the id in decimal or, with a 0x prefix, in hexadecimal.
    Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length limit counts 32-bit units, so 1 << 22 allows 16 MiB of icon data. A window
    // without the property yields format 0 and fails the test below.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data || format != 32) {
        std::fprintf(stderr, "window_icon_check: the window has no icon\n");
        return 1;
    }
    GError* error = nullptr;
    GdkPixbuf* expected = gdk_pixbuf_new_from_file_at_size(argv[2], 128, 128, &error);
    if (!expected) {
        std::fprintf(stderr, "window_icon_check: %s\n", error->message);
        return 1;
    }
    // Each entry: width, height, then width x height ARGB pixels (longs on the client).
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    bool found = false;
    bool equal = false;
    for (unsigned long i = 0; i + 2 <= count;) {
        unsigned long width = values[i];
        unsigned long height = values[i + 1];
        std::printf("icon %lu x %lu\n", width, height);
        // An entry whose pixels run past the data ends the walk before any are read. A 16 x 16
        // entry at 0 needs 258 values, so the next starts at 258.
        if (i + 2 + width * height > count)
            break;
        if (width == 128 && height == 128) {
            found = true;
            equal = true;
            const guchar* pixels = gdk_pixbuf_get_pixels(expected);
            // Rows may be padded, so the stride need not be 128 x channels.
            int stride = gdk_pixbuf_get_rowstride(expected);
            int channels = gdk_pixbuf_get_n_channels(expected);
            for (int y = 0; y < 128 && equal; ++y)
                for (int x = 0; x < 128 && equal; ++x) {
                    const guchar* p = pixels + y * stride + x * channels;
                    // A picture without an alpha channel counts as opaque; pure red then packs to
                    // 0xFFFF0000.
                    unsigned long alpha = channels == 4 ? p[3] : 255;
                    unsigned long argb = alpha << 24 | static_cast<unsigned long>(p[0]) << 16 | p[1] << 8 | p[2];
                    // Where long has 64 bits, only the low 32 hold the pixel, so the mask drops
                    // the rest.
                    equal = (values[i + 2 + y * 128 + x] & 0xFFFFFFFF) == argb;
                }
        }
        i += 2 + width * height;
    }
    XFree(data);
    g_object_unref(expected);
    XCloseDisplay(display);
    if (!found)
        std::fprintf(stderr, "window_icon_check: no 128 x 128 icon\n");
    else if (!equal)
        std::fprintf(stderr, "window_icon_check: the 128 x 128 icon is not %s\n", argv[2]);
    return found && equal ? 0 : 1;
}
