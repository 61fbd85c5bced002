/*
 * Keeps a status line on one stream: with rewrite set it is redrawn in place, otherwise each event
 * and the end print a line of their own, and quiet drops both.
 */
#include "terminal/terminal_status.h"

#include "platform/console.h"
#include "platform/text_output.h"

void terminal_status_begin(TerminalStatus* status, FILE* out, bool rewrite, bool quiet)
{
    status->out = out;
    status->rewrite = rewrite;
    status->quiet = quiet;
    status->line_shown = false;
    status->shown.clear();
    // Stays 0, no known width, when the line is not rewritten: the resize then reads nothing.
    status->columns = 0;
    terminal_status_resize(status);
}

void terminal_status_resize(TerminalStatus* status)
{
    if (status->rewrite)
        status->columns = console_columns(fileno(status->out));
}

void terminal_status_show(TerminalStatus* status, const std::string& text)
{
    // After a break line_shown is false, so even an unchanged text is drawn again on the fresh
    // line.
    if (status->quiet || !status->rewrite || (status->line_shown && text == status->shown))
        return;
    // Within the last column but one, so that the line never wraps.
    const size_t room = status->columns > 1 ? size_t(status->columns - 1) : text.size();
    // At 80 columns at most 79 bytes go out; the erase after them clears what a longer text left
    // behind.
    text_print(status->out, "\r%.*s\033[K", int(text.size() < room ? text.size() : room), text.c_str());
    std::fflush(status->out);
    status->line_shown = true;
    status->shown = text;
}

void terminal_status_event(TerminalStatus* status, const std::string& text)
{
    if (status->quiet)
        return;
    if (status->rewrite) {
        terminal_status_show(status, text);
        return;
    }
    text_print(status->out, "%s\n", text.c_str());
    std::fflush(status->out);
}

void terminal_status_break(TerminalStatus* status)
{
    if (status->rewrite && status->line_shown) {
        text_put(status->out, "\n");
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
        text_print(status->out, "%s\n", text.c_str());
    std::fflush(status->out);
    // Ends a rewritten line with its newline, so later output starts below it.
    terminal_status_break(status);
}
