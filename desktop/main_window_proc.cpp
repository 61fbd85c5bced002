/*
 * Routes each window message to a function pointer in the caller's WindowOperations, handing that
 * structure's context back with the call. The procedure keeps no state of its own. A case that
 * returns is finished with result 0, while one that breaks out of the switch goes on to
 * default_proc, whose result becomes the message's result.
 */
#include "desktop/main_window_proc.h"

#include "resources/command_ids.h"

namespace {

using WindowOperation = void (*WindowOperations::*)(void*);

// The operation is a pointer to member, so the constant table names a slot of WindowOperations and
// the actual function is looked up in window at the time of the call.
struct CommandEntry {
    CommandId id;
    WindowOperation operation;
};

// The command table. Open runs the same Load as the button; Exit is handled apart
// because it returns at once.
const CommandEntry command_table[] = {
    {COMMAND_PLAY, &WindowOperations::play},
    {COMMAND_STOP, &WindowOperations::stop},
    {COMMAND_PAUSE, &WindowOperations::pause},
    {COMMAND_LOAD, &WindowOperations::load},
    {COMMAND_OPEN, &WindowOperations::load},
    {COMMAND_ABOUT, &WindowOperations::about_show},
};

constexpr int EXIT_CODE = 0;

} // namespace

intptr_t main_window_proc(const WindowOperations* window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam)
{
    switch (message) {
    // If both messages arrive for one window, the quit is posted twice, so quit_post has to bear a
    // repeated call.
    case WINDOW_CLOSE:
    case WINDOW_DESTROY:
        window->quit_post(window->context, EXIT_CODE);
        return 0;
    case WINDOW_DROP_FILE:
        window->file_open(window->context, reinterpret_cast<const char* const*>(lparam));
        return 0;
    case WINDOW_NEXT:
        window->next(window->context);
        return 0;
    case WINDOW_PREVIOUS:
        window->previous(window->context);
        return 0;
    case WINDOW_SEEK:
        window->seek_by(window->context, static_cast<int64_t>(lparam));
        return 0;
    case WINDOW_PAINT:
        window->paint(window->context, lparam);
        break;
    case WINDOW_COMMAND: {
        uint16_t id = static_cast<uint16_t>(wparam & 0xFFFF); // the high half is not looked at
        if (id == COMMAND_EXIT) {
            window->quit_post(window->context, EXIT_CODE);
            return 0;
        }
        for (const CommandEntry& entry : command_table)
            if (entry.id == id) {
                (window->*entry.operation)(window->context);
                // Leaves only the loop; the command still goes on to default_proc.
                break;
            }
        break;
    }
    default:
        break;
    }
    return window->default_proc(window->context, message, wparam, lparam);
}
