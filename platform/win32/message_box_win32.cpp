// MessageBoxW: the text and caption are UTF-8 like every string of the programs,
// so a file name in a box shows as it is whatever the ANSI code page.
#include "platform/win32/message_box_win32.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

void message_box_win32(const char* text, const char* caption)
{
    MessageBoxW(nullptr, wide_text_from_utf8(text).c_str(), wide_text_from_utf8(caption).c_str(), MB_OK);
}
