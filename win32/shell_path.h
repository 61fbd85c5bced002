// File names between the window's wide system calls (a dropped file, the full
// form of a name) and the platform's file functions, which take narrow names: in
// UTF-8, as platform/command_line.h gives the command line.
#pragma once

#include <string>

std::string path_from_wide(const wchar_t* wide);
std::wstring path_to_wide(const std::string& path);

// path made absolute against the current folder (GetFullPathNameW), as the open
// dialog gives its names; path itself when that fails.
std::string path_full_get(const std::string& path);
