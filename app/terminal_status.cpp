/*
 * Prints status texts either by redrawing one terminal line or as plain lines, as fixed by
 * terminal_status_begin, which has to run first. Redrawing sets line_shown, and
 * terminal_status_break ends such a line so that later output starts below it.
 */
#include "app/terminal_status.h"

void terminal_status_begin(TerminalStatus* status, FILE* out, bool rewrite, bool quiet)
{
    status->out = out;
    status->rewrite = rewrite;
    status->quiet = quiet;
    status->line_shown = false;
}

// Prints nothing on plain output, so frequent updates do not fill a log; terminal_status_event
// does print there.
void terminal_status_show(TerminalStatus* status, const std::string& text)
{
    if (status->quiet || !status->rewrite)
        return;
    // Clearing to the end of the line removes the tail of a longer previous text.
    std::fprintf(status->out, "\r%s\033[K", text.c_str());
    std::fflush(status->out);
    status->line_shown = true;
}

void terminal_status_event(TerminalStatus* status, const std::string& text)
{
    if (status->quiet)
        return;
    if (status->rewrite) {
        terminal_status_show(status, text);
        return;
    }
    std::fprintf(status->out, "%s\n", text.c_str());
    std::fflush(status->out);
}

void terminal_status_break(TerminalStatus* status)
{
    if (status->rewrite && status->line_shown) {
        std::fputs("\n", status->out);
        std::fflush(status->out);
    }
    status->line_shown = false;
}

void terminal_status_end(TerminalStatus* status, const std::string& text)
{
    if (status->quiet)
        return;
    if (status->rewrite)
        terminal_status_show(status, text);
    else
        std::fprintf(status->out, "%s\n", text.c_str());
    std::fflush(status->out);
    terminal_status_break(status);
}
