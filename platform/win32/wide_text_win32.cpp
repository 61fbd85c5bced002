// Windows: MultiByteToWideChar and WideCharToMultiByte with CP_UTF8, which replace
// what cannot be converted with U+FFFD.
#include "platform/win32/wide_text.h"

#include <windows.h>

std::wstring wide_text_from_utf8(std::string_view text)
{
    // Empty text is answered here because the system call reports a length of 0 as an error.
    if (text.empty())
        return std::wstring();
    // The first call has no buffer and returns only the number of UTF-16 units needed. The
    // explicit size means no terminator is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string wide_text_to_utf8(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    // With CP_UTF8 the last two arguments must be null, or the call fails.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}
