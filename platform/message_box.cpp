/*
 * Sends error messages through one replaceable function pointer, which starts as a printer to
 * stderr.
 */
#include "platform/message_box.h"
#include "platform/text_output.h"

#include <cstdio>

namespace {

void message_box_print(const char* text, const char* caption)
{
    text_print(stderr, "%s: %s\n", caption, text);
}

MessageBoxHook message_box_hook = message_box_print;

} // namespace

void message_box_show(const char* text)
{
    message_box_hook(text, MESSAGE_BOX_CAPTION);
}

MessageBoxHook message_box_set_hook(MessageBoxHook hook)
{
    MessageBoxHook previous = message_box_hook;
    // Null becomes the default printer, so message_box_show can call the hook unchecked.
    message_box_hook = hook ? hook : message_box_print;
    return previous;
}
