// A path's folder and last name, as plain UTF-8 strings (on Windows std::filesystem
// would read them in the ANSI code page). The separators are '/' on POSIX, and
// '/', '\' and a drive's ':' on Windows.
#pragma once

#include <string>

// The folder part of path with its separator (empty when there is none), and the
// last name (empty when path ends in a separator).
void file_name_split(const std::string& path, std::string* folder, std::string* name);

// name in folder: folder, the system's separator unless folder already ends in
// one (or is empty), and name.
std::string file_name_join(const std::string& folder, const std::string& name);
