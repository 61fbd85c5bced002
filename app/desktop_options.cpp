/*
 * Sorts the command-line words in one pass from left to right. An unknown option ends the pass at
 * once, while help, version and surplus file names are only remembered and weighed after the loop.
 */
#include "app/desktop_options.h"

#include "tune/tune_text.h"

#include <cstring>

// *file must come in empty, since a non-empty one counts as a file already named. A lone "-" is
// taken as a file name.
DesktopOptions desktop_options_read(int argc, char** argv, std::string* file, std::string* error)
{
    bool options_end = false;
    // The first of --help and --version wins; RUN means neither was seen.
    DesktopOptions informational = DesktopOptions::RUN;
    const char* extra = nullptr; // the first file name past the one allowed
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && !std::strcmp(arg, "--")) {
            options_end = true;
        } else if (!options_end && (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))) {
            if (informational == DesktopOptions::RUN)
                informational = DesktopOptions::HELP;
        } else if (!options_end && (!std::strcmp(arg, "--version") || !std::strcmp(arg, "-V"))) {
            if (informational == DesktopOptions::RUN)
                informational = DesktopOptions::VERSION;
        } else if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            *error = "unknown option '" + tune_text_to_terminal(arg) + "'";
            return DesktopOptions::WRONG;
        } else if (!file->empty()) {
            // No error yet: a later --help or --version still takes precedence.
            if (!extra)
                extra = arg;
        } else {
            *file = arg;
        }
    }
    if (informational != DesktopOptions::RUN)
        return informational;
    if (extra) {
        *error = "one tune at a time: '" + tune_text_to_terminal(extra) + "' is one too many";
        return DesktopOptions::WRONG;
    }
    return DesktopOptions::RUN;
}
