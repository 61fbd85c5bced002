// How much of a tune tarnwell-play plays or renders, and what happens to its
// samples on the way out: the same rules for the player and the WAV renderer.
//
// Length, in the custom of chip-music players: one pass of the tune by default
// (frames 0 .. N - 1), one pass and L repeats of its looped part (--loops L), for
// ever (--loops inf), or an exact number of frames or seconds from the start
// (--frames N, --seconds S). --start T begins T seconds into the tune (the frames
// before it are rendered silently, so the state at T is the true one). Every
// length is a span of linear frames (terminal_clock.h) [first_frame, end_frame).
//
// Shaping, applied after the engine has rendered a frame: first the gain (--gain
// DB, a 16.16 fixed-point factor; samples that leave 16 bits saturate and are
// counted), then the fade (--fade S: the span's last S seconds scaled down to
// silence), and past the span's end, silence. At 0 dB and without a fade every
// sample inside the span goes out untouched.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t PLAY_LOOPS_FOREVER = -2; // --loops inf
constexpr double PLAY_MAX_SECONDS = 1e6;   // the largest time any option takes
constexpr double PLAY_MIN_GAIN_DB = -96;
constexpr double PLAY_MAX_GAIN_DB = 48;

struct PlayLength {
    int64_t frames = -1;  // --frames N; -1 when not given
    double seconds = -1;  // --seconds S; negative when not given
    int64_t loops = -1;   // --loops L, PLAY_LOOPS_FOREVER, or -1 when not given
    double fade = -1;     // --fade S; negative when not given
    double start = 0;     // --start T in seconds
    double gain_db = 0;   // --gain DB
};

// A time as seconds ("90", "1.5") or minutes and seconds ("1:30", "0:45.5"), or
// hours, minutes and seconds ("1:02:03"); minutes and seconds after a colon below
// 60. From 0 to PLAY_MAX_SECONDS. False when the text is none of these.
bool play_time_parse(const char* text, double* seconds);

// Whole samples that cover seconds (a millionth of a sample of slack, so that a
// time that is a whole number of samples in decimal does not round up by one).
int64_t play_seconds_to_samples(double seconds);

struct PlaySpan {
    int64_t first_frame = 0; // the frame --start falls in
    int64_t end_frame = -1;  // the first frame not played; -1 for ever
};

// The span of linear frames for a tune of frame_count frames of samples_per_frame
// samples that loops to loop_frame (frame 0 when not below frame_count). With
// --start past a one-pass or --loops end, the span is empty (end == first).
PlaySpan play_length_span(const PlayLength& length, int32_t frame_count, int32_t loop_frame,
                          int32_t samples_per_frame);

// True when the span of length leaves something to play. False when --start lies
// at or past the end of a one pass or --loops play (a span that --frames or
// --seconds counts from the start, or --loops inf, always has something), with
// *why saying so and naming the play's length: "--start 45 s is not before the
// end: one pass lasts 0:14 (14.92 s)".
bool play_length_start_fits(const PlayLength& length, int32_t frame_count, int32_t loop_frame,
                            int32_t samples_per_frame, std::string* why);

// The gain factor of gain_db in 16.16 fixed point (65536 is 0 dB).
int32_t play_gain_factor(double gain_db);

// Fades count samples, the ones at sample index first .. first + count - 1 of a
// span of total samples whose last fade_samples fade out: a sample at index i,
// i >= total - fade_samples, is multiplied by (total - 1 - i) / fade_samples,
// truncated toward zero, so the gain falls in equal steps from just below 1 to 0
// at the span's last sample. A fade longer than the span starts below 1 at its
// first sample. Samples before the fade are left alone.
void play_fade(int16_t* samples, int32_t count, int64_t first, int64_t total, int64_t fade_samples);

// The shaping state of one play: counts the samples it has seen from the span's
// first one on.
struct PlayShaper {
    int64_t next_sample = 0;  // span index of the next frame's first sample
    int64_t total_samples = -1; // samples in the span; -1 for ever
    int64_t fade_samples = 0;
    int32_t gain = 65536;     // 16.16
    uint64_t clipped = 0;     // samples the gain pushed past 16 bits and saturated
    int32_t peak = 0;         // largest magnitude sent out, 0..32768
};

// A shaper for a span of span_frames frames (-1 for ever) under length's fade and gain.
void play_shaper_init(PlayShaper* shaper, const PlayLength& length, int64_t span_frames,
                      int32_t samples_per_frame);
// Shapes the next frame in place.
void play_shaper_frame(PlayShaper* shaper, int16_t* samples, int32_t count);

// "m:ss" below an hour, "h:mm:ss" from one on: whole seconds of milliseconds.
void play_time_format(int64_t ms, char* text, int size);
