/*
 * Turns a wrapping millisecond clock into a playing position, the position into frames and loop
 * numbers, and these into a status line. The position is not stored: it is the distance from
 * play_start_time to now, or to pause_start_time while paused, so resuming and seeking work by
 * moving play_start_time. The timeline functions hold no state and chain from milliseconds to a
 * linear frame to the tune's own frame. The status text follows that chain, then drops parts until
 * the line fits.
 */
#include "lib/play_core/terminal_clock.h"

#include "lib/play_core/play_length.h"
#include "lib/engine/engine.h"

#include <cstdio>

void terminal_clock_start(TerminalClock* clock, uint32_t now_ms)
{
    clock->play_start_time = now_ms;
    clock->pause_start_time = 0;
    clock->paused = false;
}

void terminal_clock_pause(TerminalClock* clock, uint32_t now_ms)
{
    // A second pause would move pause_start_time forward and count the time between the two as
    // played.
    if (clock->paused)
        return;
    clock->pause_start_time = now_ms;
    clock->paused = true;
}

void terminal_clock_resume(TerminalClock* clock, uint32_t now_ms)
{
    if (!clock->paused)
        return;
    // The paused interval does not count as position.
    const uint32_t paused_ms = now_ms - clock->pause_start_time;
    // With a start of 1000, a pause at 5000 and a resume at 9000, the start becomes 5000 and the
    // position is 4000 both before and after.
    clock->play_start_time += paused_ms;
    clock->paused = false;
}

void terminal_clock_seek(TerminalClock* clock, uint32_t now_ms, uint32_t position_ms)
{
    // A paused position is read against pause_start_time, so the target is laid out from there;
    // from now_ms it would be off by the length of the pause so far.
    const uint32_t held = clock->paused ? clock->pause_start_time : now_ms;
    clock->play_start_time = held - position_ms;
}

uint32_t terminal_clock_position_ms(const TerminalClock* clock, uint32_t now_ms)
{
    return (clock->paused ? clock->pause_start_time : now_ms) - clock->play_start_time;
}


int64_t timeline_linear_frame(const TuneTimeline& timeline, uint32_t position_ms)
{
    if (timeline.samples_per_frame <= 0)
        return 0;
    // Widened first, as milliseconds times the rate leaves 32 bits after a few minutes of playing.
    const int64_t samples = int64_t(position_ms) * SAMPLE_RATE / 1000;
    return samples / timeline.samples_per_frame;
}

uint32_t timeline_frame_start_ms(const TuneTimeline& timeline, int64_t linear_frame)
{
    const int64_t samples = linear_frame * timeline.samples_per_frame;
    // With 533 samples a frame at 32000 Hz, frame 1 starts at 16.66 ms: 17 ms lies in frame 1,
    // while 16 would still give frame 0.
    return uint32_t((samples * 1000 + SAMPLE_RATE - 1) / SAMPLE_RATE);
}

int32_t timeline_tune_frame(const TuneTimeline& timeline, int64_t linear_frame)
{
    const int64_t n = timeline.frame_count;
    if (n <= 0 || linear_frame < 0)
        return 0;
    if (linear_frame < n)
        return int32_t(linear_frame);
    const int64_t loop_start = timeline.loop_frame >= 0 && timeline.loop_frame < n ? timeline.loop_frame : 0;
    // With 100 frames looping to 20, linear frame 100 plays 20, 179 plays 99 and 180 plays 20
    // again. loop_start is below n, so the divisor is at least 1.
    return int32_t(loop_start + (linear_frame - n) % (n - loop_start));
}

int32_t timeline_frame_at(const TuneTimeline& timeline, uint32_t position_ms)
{
    return timeline_tune_frame(timeline, timeline_linear_frame(timeline, position_ms));
}

int64_t timeline_loop(const TuneTimeline& timeline, int64_t linear_frame)
{
    const int64_t n = timeline.frame_count;
    if (n <= 0 || linear_frame < n)
        return 0;
    const int64_t loop_start = timeline.loop_frame >= 0 && timeline.loop_frame < n ? timeline.loop_frame : 0;
    return 1 + (linear_frame - n) / (n - loop_start);
}

std::string timeline_status_text(const TuneTimeline& timeline, uint32_t position_ms, int64_t end_frame,
                                 bool paused, int columns, const StatusExtras& extras)
{
    constexpr int BAR_MARKS = 20;
    constexpr int BAR_MIN_MARKS = 5;
    const std::string paused_text = " paused";
    const int64_t frame = timeline_linear_frame(timeline, position_ms);
    char text[64];
    play_time_format(position_ms, text, sizeof text);
    const std::string position = text;
    std::string length; // " / 3:00"
    std::string loop;   // " loop 0/2", or " loop 3" for ever
    std::string frame_text;
    uint32_t end_ms = 0;
    if (end_frame < 0) {
        std::snprintf(text, sizeof text, " frame %d/%d", int(timeline_tune_frame(timeline, frame)),
                      int(timeline.frame_count));
        frame_text = text;
        std::snprintf(text, sizeof text, " loop %lld", static_cast<long long>(timeline_loop(timeline, frame)));
        loop = text;
    } else {
        end_ms = timeline_frame_start_ms(timeline, end_frame);
        play_time_format(end_ms, text, sizeof text);
        length = std::string(" / ") + text;
        const int64_t last = end_frame > 0 ? end_frame - 1 : 0;
        // end_frame is exclusive, and a position at the end is held on the last frame: for 100
        // frames looping to 0 and an end of 200 it shows frame 99, loop 1/1, not frame 0, loop
        // 2/1.
        const int64_t heard = frame < last ? frame : last;
        std::snprintf(text, sizeof text, " frame %d/%d", int(timeline_tune_frame(timeline, heard)),
                      int(timeline.frame_count));
        frame_text = text;
        std::snprintf(text, sizeof text, " loop %lld/%lld", static_cast<long long>(timeline_loop(timeline, heard)),
                      static_cast<long long>(timeline_loop(timeline, last)));
        loop = text;
    }
    std::string song;
    if (extras.songs > 1) {
        std::snprintf(text, sizeof text, " song %u/%u", extras.song, extras.songs);
        song = text;
    }
    std::string file;
    if (extras.files > 1) {
        std::snprintf(text, sizeof text, " file %d/%d", extras.file, extras.files);
        file = text;
    }
    std::string gain;
    if (extras.gain_db != 0) {
        std::snprintf(text, sizeof text, " gain %+g dB", extras.gain_db);
        gain = text;
    }
    std::string mute;
    for (int part = 0; part < 4; ++part)
        if (extras.mute & (1 << part))
            mute += std::string(mute.empty() ? " mute " : ",") + char('1' + part);
    // " [#####-----]" of marks marks, filled in proportion to the position.
    const auto bar = [&](int marks) {
        // Rounded down, so the last mark fills only at the end: 100 s of 180 s fills 11 of 20. An
        // end at 0 ms counts as full, which avoids a division by zero.
        const int64_t filled = end_ms > 0 ? (position_ms >= end_ms ? marks : int64_t(position_ms) * marks / end_ms)
                                          : marks;
        std::string out = " [";
        for (int i = 0; i < marks; ++i)
            out += i < filled ? '#' : '-';
        return out + "]";
    };

    // On a terminal of known width the line stays within its last column but one
    // (a character there would leave the cursor at the margin, where terminals
    // differ), keeping room for " paused" so that a pause does not move the rest.
    // The parts go least useful first, each emptied in its turn: the frame, the
    // file, the song, then the bar (shrunk before it goes), the loop count, the
    // length, the gain, the mutes; the position stays.
    const bool limited = columns > 0;
    const size_t room = limited && columns > 1 ? size_t(columns - 1) : 0;
    std::string bar_text = end_frame >= 0 ? bar(BAR_MARKS) : "";
    const auto line_of = [&] { return position + length + bar_text + frame_text + loop + song + file + gain + mute; };
    const auto fits = [&] { return !limited || line_of().size() + paused_text.size() <= room; };
    std::string* const before_bar[] = {&frame_text, &file, &song};
    std::string* const after_bar[] = {&loop, &length, &gain, &mute};
    // fits measures the line anew before each part, so clearing stops as soon as the rest fits.
    for (std::string* part : before_bar)
        if (!fits())
            part->clear();
    if (!fits() && !bar_text.empty()) {
        // The 3 is the bar's own " [" and "]": a room of 59 and a rest of 47 leave 12 marks.
        const size_t rest = line_of().size() - bar_text.size() + paused_text.size() + 3;
        const int marks = room > rest ? int(room - rest) : 0;
        bar_text = marks >= BAR_MIN_MARKS ? bar(marks) : "";
    }
    for (std::string* part : after_bar)
        if (!fits())
            part->clear();
    std::string line = line_of();
    if (paused)
        line += paused_text;
    // The position is not dropped, so a very narrow terminal cuts the line: 8 columns show "1:23
    // paused" as "1:23 pa".
    if (limited && line.size() > room)
        line.resize(room);
    return line;
}
