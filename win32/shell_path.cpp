/*
 * Converts file names between UTF-8 and UTF-16 and makes them absolute. Each conversion calls the
 * system twice, for the size and then for the text, and gives an empty string for empty or failing
 * input. path_full_get converts to wide, asks for the full path and converts back.
 */
#include "win32/shell_path.h"

#include <windows.h>

namespace {

// The narrow names that the platform's file functions take are UTF-8, which holds
// every name the system's wide calls give.
constexpr UINT PATH_CODE_PAGE = CP_UTF8;

} // namespace

std::string path_from_wide(const wchar_t* wide)
{
    const int bytes = WideCharToMultiByte(PATH_CODE_PAGE, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string path(size_t(bytes), '\0');
    WideCharToMultiByte(PATH_CODE_PAGE, 0, wide, -1, path.data(), bytes, nullptr, nullptr);
    path.resize(size_t(bytes) - 1); // the NUL
    return path;
}

std::wstring path_to_wide(const std::string& path)
{
    const int units = MultiByteToWideChar(PATH_CODE_PAGE, 0, path.c_str(), -1, nullptr, 0);
    if (units <= 1)
        return {};
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(PATH_CODE_PAGE, 0, path.c_str(), -1, wide.data(), units);
    wide.resize(size_t(units) - 1);
    return wide;
}

std::string path_full_get(const std::string& path)
{
    const std::wstring wide = path_to_wide(path);
    if (wide.empty())
        return path;
    const DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (units == 0)
        return path;
    std::wstring full(units, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), units, full.data(), nullptr);
    // A successful count leaves out the NUL and so is below units. A larger one means the path
    // outgrew the buffer, as when the current folder changes between the calls.
    if (written == 0 || written >= units)
        return path;
    full.resize(written);
    return path_from_wide(full.c_str());
}
