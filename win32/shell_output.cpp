/*
 * Shows a text at the first place that takes it. shell_text_show tries the standard handle, then
 * the parent's console, then a message box, and a failed write falls through to the next.
 * handle_write chooses wide or byte output by asking whether the handle is a console.
 */
#include "win32/shell_output.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::wstring wide_from_utf8(const char* text)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return {};
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
    // The count includes the ending NUL, which is cut off here: "ok" gives 3 units and a length of
    // 2.
    wide.resize(size_t(units) - 1);
    return wide;
}

// A console takes wide text; a pipe or a file the bytes.
bool handle_write(HANDLE handle, const char* text)
{
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = wide_from_utf8(text);
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr) != 0;
    }
    return WriteFile(handle, text, DWORD(std::strlen(text)), &written, nullptr) != 0;
}

} // namespace

void shell_text_show(const char* text, bool error)
{
    HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN &&
        handle_write(handle, text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Opened by name, since the standard handles need not lead to the console just attached.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = console != INVALID_HANDLE_VALUE && handle_write(console, text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (written)
            return;
    }
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), error ? L"Error!" : L"Tarnwell", MB_OK);
}
