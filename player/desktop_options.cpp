/*
 * Sorts the desktop player's argument words into a run, a help or version request, or an error.
 * Both public functions share one loop, whose queue flag decides whether --songlengths is known
 * and whether several files may be named. The one-file form collects into a command line of its
 * own and passes on the first file name when the result is RUN.
 */
#include "player/desktop_options.h"

#include "lib/tune/tune_text.h"

#include <cstring>

namespace {

DesktopOptions options_read(int argc, char** argv, bool queue, DesktopCommandLine* line, std::string* error)
{
    bool options_end = false;
    // Holds the first of --help and --version while the loop goes on, so an unknown option further
    // along still gives WRONG.
    DesktopOptions informational = DesktopOptions::RUN;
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
        } else if (!options_end && queue &&
                   (!std::strcmp(arg, "--songlengths") || !std::strncmp(arg, "--songlengths=", 14))) {
            // "--songlengths" has 13 characters, so arg[13] is either '=' or the closing NUL.
            // Without '=' the next word is taken and skipped, even one that begins with a dash.
            const char* value = arg[13] == '=' ? arg + 14 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value || !*value) {
                *error = "--songlengths needs a file name";
                return DesktopOptions::WRONG;
            }
            line->songlengths = value;
        } else if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            *error = "unknown option '" + tune_text_to_terminal(arg) + "'";
            return DesktopOptions::WRONG;
        } else {
            line->files.emplace_back(arg);
        }
    }
    if (informational != DesktopOptions::RUN)
        return informational;
    // Tested after the informational return, so --help with two files still gives HELP.
    if (!queue && line->files.size() > 1) {
        *error = "one tune at a time: '" + tune_text_to_terminal(line->files[1]) + "' is one too many";
        return DesktopOptions::WRONG;
    }
    return DesktopOptions::RUN;
}

} // namespace

DesktopOptions desktop_options_read_queue(int argc, char** argv, DesktopCommandLine* line, std::string* error)
{
    return options_read(argc, argv, true, line, error);
}

DesktopOptions desktop_options_read(int argc, char** argv, std::string* file, std::string* error)
{
    DesktopCommandLine line;
    const DesktopOptions result = options_read(argc, argv, false, &line, error);
    if (result == DesktopOptions::RUN && !line.files.empty())
        *file = line.files[0];
    return result;
}
