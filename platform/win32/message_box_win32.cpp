#include "platform/win32/message_box_win32.h"

#include <windows.h>

void message_box_win32(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
