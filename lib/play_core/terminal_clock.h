// The terminal player's clock: where in the tune the listener is.
//
// Times are 32-bit millisecond clock values that wrap, as the desktop's clock does;
// every difference is taken modulo 2^32. The position is the playing time since the
// tune's first frame: pauses do not count, and a seek sets it to the start of the
// target frame.
//
// The desktop starts its clock 970 ms early only so that its once-a-second redraws
// fall just after each whole second of playing time; the seconds it shows are the
// whole seconds of playing time, and so are the seconds shown here.
//
// Frames: the position counts frames one after another for ever (the linear frame);
// the tune plays frames 0 .. N - 1 once and then repeats its loop frame .. N - 1,
// which is the engine's own order (a loop frame past the end loops to frame 0).
#pragma once

#include <cstdint>
#include <string>

struct TerminalClock {
    uint32_t play_start_time = 0;   // clock value at which the position was 0
    uint32_t pause_start_time = 0;  // clock value at the pause, while paused
    bool paused = false;
};

// Starts both times at 0, playing.
void terminal_clock_start(TerminalClock* clock, uint32_t now_ms);
// Holds both times; does nothing when already paused.
void terminal_clock_pause(TerminalClock* clock, uint32_t now_ms);
// Lets both times run on from where they were held; does nothing unless paused.
void terminal_clock_resume(TerminalClock* clock, uint32_t now_ms);
// Sets the position to position_ms, paused or not.
void terminal_clock_seek(TerminalClock* clock, uint32_t now_ms, uint32_t position_ms);

uint32_t terminal_clock_position_ms(const TerminalClock* clock, uint32_t now_ms);

// A loaded tune's frames in time, as the loader reports them.
struct TuneTimeline {
    int32_t frame_count = 0;       // N
    int32_t loop_frame = 0;        // the frame after N - 1 (0 when not below N)
    int32_t samples_per_frame = 0; // 640 for a 50 Hz tune
};

// The linear frame playing at position_ms: the whole frames of samples_per_frame
// samples at SAMPLE_RATE before it.
int64_t timeline_linear_frame(const TuneTimeline& timeline, uint32_t position_ms);
// The first whole millisecond of a linear frame (rounded up, so that for frames
// longer than a millisecond timeline_linear_frame gives the frame back).
uint32_t timeline_frame_start_ms(const TuneTimeline& timeline, int64_t linear_frame);
// The tune's frame, 0 .. N - 1, that a linear frame plays.
int32_t timeline_tune_frame(const TuneTimeline& timeline, int64_t linear_frame);
// The tune's frame heard at position_ms.
int32_t timeline_frame_at(const TuneTimeline& timeline, uint32_t position_ms);

// How many times the loop has begun again by a linear frame: 0 in the first pass.
int64_t timeline_loop(const TuneTimeline& timeline, int64_t linear_frame);

// What the player shows after the tune's own parts, each only when it says
// something: " song 2/3" for a tune of several songs, " file 1/4" for a run of
// several files, " gain -3 dB" for a gain other than 0, " mute 2,4" for the voices
// muted (4: the sample channel).
struct StatusExtras {
    unsigned song = 0;
    unsigned songs = 0;
    int file = 0;        // from 1
    int files = 0;
    double gain_db = 0;
    uint8_t mute = 0;    // voices 1..3 as bits 0..2, the sample channel bit 3
};

// The status line of a play that ends at linear frame end_frame (-1: for ever),
// at position_ms: "1:23 / 3:00 [#####---------------] frame 600/4608 loop 0/2",
// then the extras, with " paused" after it while paused. Times are whole seconds
// as m:ss, from an hour on as h:mm:ss (play_time_format); the bar is 20 marks of
// the length; the loop count is the loop of the frame heard and of the span's last
// frame. A play for ever shows only "1:23 frame 600/4608 loop 3" and the extras.
//
// For a terminal of columns columns (0: any width) the line is fitted into
// columns - 1: the frame goes first, then the file, then the song, then the bar
// shrinks to 5 marks and goes, then the loop count, the length, the gain and the
// mutes; the position stays.
std::string timeline_status_text(const TuneTimeline& timeline, uint32_t position_ms, int64_t end_frame,
                                 bool paused, int columns = 0, const StatusExtras& extras = {});
