/*
 * Keeps a play position and a listened time as differences between the caller's millisecond time
 * and two stored start times, and turns positions into frames, loops and a status line. A pause
 * freezes both by reading them at the moment it began, and a resume moves both starts on by its
 * length. A seek moves only the position's start, so listened time goes on unchanged. The
 * differences are unsigned 32-bit, so a wrap of the caller's clock does not disturb them. Linear
 * frames count on through every loop; tune frames go back to the loop start.
 */
#include "app/terminal_clock.h"

#include "app/play_length.h"
#include "engine/engine.h"

#include <cstdio>

void terminal_clock_start(TerminalClock* clock, uint32_t now_ms)
{
    clock->play_start_time = now_ms;
    clock->listen_start_time = now_ms;
    clock->pause_start_time = 0;
    clock->paused = false;
}

void terminal_clock_pause(TerminalClock* clock, uint32_t now_ms)
{
    // A second pause must not move pause_start_time, or the time already spent paused would count
    // as played.
    if (clock->paused)
        return;
    clock->pause_start_time = now_ms;
    clock->paused = true;
}

void terminal_clock_resume(TerminalClock* clock, uint32_t now_ms)
{
    if (!clock->paused)
        return;
    // The paused interval counts neither as position nor as listened time.
    const uint32_t paused_ms = now_ms - clock->pause_start_time;
    // Started at 1000, paused at 5000 and resumed at 8000, the start becomes 4000, and the
    // position is still 4000 ms.
    clock->play_start_time += paused_ms;
    clock->listen_start_time += paused_ms;
    clock->paused = false;
}

void terminal_clock_seek(TerminalClock* clock, uint32_t now_ms, uint32_t position_ms)
{
    // A paused position is read against pause_start_time, so it has to be set against it too.
    const uint32_t held = clock->paused ? clock->pause_start_time : now_ms;
    clock->play_start_time = held - position_ms;
}

uint32_t terminal_clock_position_ms(const TerminalClock* clock, uint32_t now_ms)
{
    return (clock->paused ? clock->pause_start_time : now_ms) - clock->play_start_time;
}

uint32_t terminal_clock_listened_ms(const TerminalClock* clock, uint32_t now_ms)
{
    return (clock->paused ? clock->pause_start_time : now_ms) - clock->listen_start_time;
}

int64_t timeline_linear_frame(const TuneTimeline& timeline, uint32_t position_ms)
{
    if (timeline.samples_per_frame <= 0)
        return 0;
    const int64_t samples = int64_t(position_ms) * SAMPLE_RATE / 1000;
    return samples / timeline.samples_per_frame;
}

uint32_t timeline_frame_start_ms(const TuneTimeline& timeline, int64_t linear_frame)
{
    const int64_t samples = linear_frame * timeline.samples_per_frame;
    // Rounded up: rounded down, the time could convert back to the frame before in
    // timeline_linear_frame.
    return uint32_t((samples * 1000 + SAMPLE_RATE - 1) / SAMPLE_RATE);
}

int32_t timeline_tune_frame(const TuneTimeline& timeline, int64_t linear_frame)
{
    const int64_t n = timeline.frame_count;
    if (n <= 0 || linear_frame < 0)
        return 0;
    if (linear_frame < n)
        return int32_t(linear_frame);
    // A loop frame outside the tune means looping from frame 0, which also keeps the divisor below
    // at 1 or more.
    const int64_t loop_start = timeline.loop_frame >= 0 && timeline.loop_frame < n ? timeline.loop_frame : 0;
    // With 100 frames and loop frame 40, linear frame 100 gives 40, 159 gives 99 and 160 gives 40
    // again.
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
    // The first pass is loop 0. With 100 frames and loop frame 40, linear frames 100 to 159 are
    // loop 1 and 160 starts loop 2.
    return 1 + (linear_frame - n) / (n - loop_start);
}

std::string timeline_status_text(const TuneTimeline& timeline, uint32_t position_ms, int64_t end_frame,
                                 bool paused)
{
    constexpr int BAR_MARKS = 20;
    const int64_t frame = timeline_linear_frame(timeline, position_ms);
    char position[32];
    play_time_format(position_ms, position, sizeof position);
    char text[160];
    // A negative end_frame means the tune plays for ever, so there is no length or bar to show.
    if (end_frame < 0) {
        std::snprintf(text, sizeof text, "%s frame %d/%d loop %lld%s", position,
                      int(timeline_tune_frame(timeline, frame)), int(timeline.frame_count),
                      static_cast<long long>(timeline_loop(timeline, frame)), paused ? " paused" : "");
        return text;
    }
    const uint32_t end_ms = timeline_frame_start_ms(timeline, end_frame);
    char length[32];
    play_time_format(end_ms, length, sizeof length);
    char bar[BAR_MARKS + 1];
    // 30 s into 60 s fills 10 of the 20 marks. An end at 0 ms shows a full bar instead of dividing
    // by zero.
    const int64_t marks = end_ms > 0 ? (position_ms >= end_ms ? BAR_MARKS : int64_t(position_ms) * BAR_MARKS / end_ms) : BAR_MARKS;
    for (int i = 0; i < BAR_MARKS; ++i)
        bar[i] = i < marks ? '#' : '-';
    bar[BAR_MARKS] = '\0';
    // end_frame is the first frame not played. Holding the display at the one before it keeps a
    // position past the end from showing another frame or loop.
    const int64_t last = end_frame > 0 ? end_frame - 1 : 0;
    std::snprintf(text, sizeof text, "%s / %s [%s] frame %d/%d loop %lld/%lld%s", position, length, bar,
                  int(timeline_tune_frame(timeline, frame < last ? frame : last)), int(timeline.frame_count),
                  static_cast<long long>(timeline_loop(timeline, frame < last ? frame : last)),
                  static_cast<long long>(timeline_loop(timeline, last)), paused ? " paused" : "");
    return text;
}
