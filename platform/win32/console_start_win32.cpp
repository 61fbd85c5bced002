// Windows: a console whose process list holds this process alone was made for it
// (cmd.exe or PowerShell would be on it too). The key is read as a console input
// event, so that any key counts, Enter or not.
#include "platform/console_start.h"

#include <cstdio>
#include <windows.h>

bool console_is_own()
{
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void console_key_wait(const char* prompt)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(input, &record, 1, &count) || count == 0)
            return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return;
    }
}
