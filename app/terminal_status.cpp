#include "app/terminal_status.h"

#include <string>

void terminal_status_begin(TerminalStatus* status, FILE* out, bool rewrite)
{
    status->out = out;
    status->rewrite = rewrite;
    status->line_shown = false;
    status->next_second = 0;
}

void terminal_status_show(TerminalStatus* status, const TuneTimeline& timeline, uint32_t position_ms,
                          bool paused, bool event)
{
    if (status->rewrite) {
        const std::string text = timeline_status_text(timeline, position_ms, paused);
        std::fprintf(status->out, "\r%s\033[K", text.c_str());
        status->line_shown = true;
    } else {
        const int64_t second = position_ms / 1000;
        if (event) {
            std::fprintf(status->out, "%s\n", timeline_status_text(timeline, position_ms, paused).c_str());
            status->next_second = second + 1;
        }
        // A line per whole second, also for seconds that a slow wake-up skipped.
        for (; status->next_second <= second; ++status->next_second) {
            const uint32_t at = uint32_t(status->next_second * 1000);
            std::fprintf(status->out, "%s\n", timeline_status_text(timeline, at, false).c_str());
        }
    }
    std::fflush(status->out);
}

uint32_t terminal_status_wait_ms(const TerminalStatus* status, uint32_t position_ms)
{
    const int64_t next_ms = status->next_second * 1000;
    return next_ms > position_ms ? uint32_t(next_ms - position_ms) : 0;
}

void terminal_status_end(TerminalStatus* status)
{
    if (status->rewrite && status->line_shown) {
        std::fputs("\n", status->out);
        std::fflush(status->out);
    }
    status->line_shown = false;
}
