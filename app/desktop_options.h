// The desktop player's command line, the same on Linux and Windows: --help (-h),
// --version (-V) and at most one FILE, chosen and played at once; after "--" every
// word is a file name. An unknown option is wrong wherever it stands, before or
// after --help; with none, --help and --version win over the file names.
#pragma once

#include <string>

enum class DesktopOptions { RUN, HELP, VERSION, WRONG };

// Reads argv[1..argc-1] (what the toolkit left of it, on Linux). RUN sets *file to
// the file named, or leaves it empty; WRONG sets *error to one line saying why,
// names quoted with their control characters escaped.
DesktopOptions desktop_options_read(int argc, char** argv, std::string* file, std::string* error);
