// window_drop_file WINDOW_ID PATH... [--at X Y]: drops files on a top-level
// window as a file manager does, through the X drag-and-drop protocol (version
// 5): enter with the type text/uri-list, a position over the window's middle (or
// at X, Y inside it: Wine's virtual desktop is one X window for all its windows),
// the drop once the window accepts, then the files' URIs handed over through the XdndSelection
// selection, until the window reports the drop finished. xdotool cannot drag
// between programs, so the desktop tests drop with this.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Display* display = nullptr;
Window source = 0;
Window target = 0;

Atom atom(const char* name)
{
    return XInternAtom(display, name, False);
}

void message_send(const char* type, long l1, long l2, long l3, long l4)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Handles events until a client message of type arrives; false after 5 seconds.
// Selection requests meanwhile get the URI list.
bool wait_for(const char* type, const std::string& uri_list, XEvent* reply)
{
    const Atom wanted = atom(type);
    const time_t deadline = time(nullptr) + 5;
    while (time(nullptr) < deadline) {
        if (!XPending(display)) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == wanted) {
            *reply = event;
            return true;
        }
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent notify = {};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            notify.xselection.time = request.time;
            notify.xselection.property = None;
            if (request.target == atom("text/uri-list")) {
                XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri_list.data()),
                                static_cast<int>(uri_list.size()));
                notify.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &notify);
            XFlush(display);
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The paths, then perhaps the place of the drop.
    const bool at = argc >= 6 && !std::strcmp(argv[argc - 3], "--at");
    const int paths_end = at ? argc - 3 : argc;
    if (paths_end < 3) {
        std::fprintf(stderr, "usage: window_drop_file WINDOW_ID PATH... [--at X Y]\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_drop_file: cannot open the display\n");
        return 1;
    }
    target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
    std::string uri_list;
    for (int i = 2; i < paths_end; ++i)
        uri_list += std::string("file://") + argv[i] + "\r\n";

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, target, &attributes)) {
        std::fprintf(stderr, "window_drop_file: no window %s\n", argv[1]);
        return 1;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    const int at_x = at ? std::atoi(argv[argc - 2]) : attributes.width / 2;
    const int at_y = at ? std::atoi(argv[argc - 1]) : attributes.height / 2;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), at_x, at_y, &x, &y, &child);

    message_send("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), None, None);
    message_send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                 static_cast<long>(atom("XdndActionCopy")));
    XEvent reply;
    if (!wait_for("XdndStatus", uri_list, &reply)) {
        std::fprintf(stderr, "window_drop_file: the window does not answer the drag\n");
        return 1;
    }
    if (!(reply.xclient.data.l[1] & 1)) {
        message_send("XdndLeave", 0, 0, 0, 0);
        std::fprintf(stderr, "window_drop_file: the window refuses the drop\n");
        return 1;
    }
    message_send("XdndDrop", 0, CurrentTime, 0, 0);
    if (!wait_for("XdndFinished", uri_list, &reply)) {
        std::fprintf(stderr, "window_drop_file: the drop was not finished\n");
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
