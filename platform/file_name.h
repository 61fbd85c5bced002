// A path's folder and last name, as plain UTF-8 strings (on Windows std::filesystem
// would read them in the ANSI code page). The separators are '/' on POSIX, and
// '/', '\' and a drive's ':' on Windows.
#pragma once

#include <string>

// The folder part of path with its separator (empty when there is none), and the
// last name (empty when path ends in a separator).
void file_name_split(const std::string& path, std::string* folder, std::string* name);

// The folder of path without the separator before the last name, as a parent
// path is written ("a/b" gives "a"); a root keeps its separator ("/b" gives "/",
// on Windows "C:\b" gives "C:\"). Empty when path has no folder.
std::string file_name_parent(const std::string& path);

// name as seen from folder: name itself when it is absolute (begins with a
// separator; on Windows also with a drive, "C:") or folder is empty; else folder,
// the system's separator unless folder already ends in one, and name.
std::string file_name_join(const std::string& folder, const std::string& name);
