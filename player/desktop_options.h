// The desktop player's command line, the same on Linux and Windows: --help (-h),
// --version (-V) and the FILEs, the first chosen and played at once; after "--"
// every word is a file name. An unknown option is wrong wherever it stands, before
// or after --help; with none, --help and --version win over the file names.
//
// Two forms: the Linux player queues any number of FILEs and takes --songlengths
// FILE (or --songlengths=FILE) for its .sid tunes; the Windows player, with
// neither a queue nor .sid tunes, takes at most one FILE and knows no
// --songlengths.
#pragma once

#include <string>
#include <vector>

enum class DesktopOptions { RUN, HELP, VERSION, WRONG };

struct DesktopCommandLine {
    std::vector<std::string> files;
    std::string songlengths; // empty: none given
};

// Reads argv[1..argc-1] (what the toolkit left of it, on Linux), the queue's form.
// RUN fills *line; WRONG sets *error to one line saying why, names quoted with
// their control characters escaped.
DesktopOptions desktop_options_read_queue(int argc, char** argv, DesktopCommandLine* line, std::string* error);

// The one-file form: RUN sets *file to the file named, or leaves it empty; a
// second FILE is wrong.
DesktopOptions desktop_options_read(int argc, char** argv, std::string* file, std::string* error);
