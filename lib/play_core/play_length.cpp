// Play length and shaping (play_length.h).
#include "lib/play_core/play_length.h"

#include "lib/engine/engine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A plain decimal number, digits with at most one point, no sign or exponent.
bool decimal_parse(const char* begin, const char* end, double* value)
{
    // An empty field fails here, so "1:", ":30" and "" are all refused by play_time_parse.
    if (begin == end)
        return false;
    bool point = false;
    bool digit = false;
    for (const char* c = begin; c < end; ++c) {
        if (*c == '.' && !point)
            point = true;
        else if (*c >= '0' && *c <= '9')
            digit = true;
        else
            return false;
    }
    // A lone "." passes the loop above, but holds no number.
    if (!digit)
        return false;
    char text[64];
    const size_t length = size_t(end - begin);
    if (length >= sizeof text)
        return false;
    std::memcpy(text, begin, length);
    text[length] = '\0';
    errno = 0;
    *value = std::strtod(text, nullptr);
    return errno != ERANGE && std::isfinite(*value);
}

} // namespace

// Splits the text at its colons, checks each field with decimal_parse and folds them from left to
// right. *seconds is written only on success, so a refused text leaves the caller's value as it
// was.
bool play_time_parse(const char* text, double* seconds)
{
    // Up to three fields separated by colons; all but the first below 60, the
    // fractions only in the last.
    const char* fields[4];
    int count = 0;
    fields[count++] = text;
    for (const char* c = text; *c; ++c) {
        if (*c == ':') {
            if (count == 3)
                return false;
            fields[count++] = c + 1;
        }
    }
    // The extra entry stands one past the terminator, as if a last colon stood there, so fields[i
    // + 1] - 1 ends the last field too. For "1:30" the entries are text, text + 2 and text + 5.
    // With three fields this fills the fourth slot.
    fields[count] = text + std::strlen(text) + 1;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const char* end = fields[i + 1] - 1;
        double value = 0;
        if (!decimal_parse(fields[i], end, &value))
            return false;
        const bool last = i == count - 1;
        if (!last && std::memchr(fields[i], '.', size_t(end - fields[i])))
            return false;
        // The first field has no such bound: "90:00" is 5400 seconds.
        if (i > 0 && value >= 60)
            return false;
        // "1:02:03" runs through 1, 62 and 3723.
        total = total * 60 + value;
    }
    if (total > PLAY_MAX_SECONDS)
        return false;
    *seconds = total;
    return true;
}

int64_t play_seconds_to_samples(double seconds)
{
    return int64_t(std::ceil(seconds * SAMPLE_RATE - 1e-6));
}

PlaySpan play_length_span(const PlayLength& length, int32_t frame_count, int32_t loop_frame,
                          int32_t samples_per_frame)
{
    PlaySpan span;
    // Keeps the divisions below from a zero divisor; the default span returned here, 0 to -1,
    // reads as one without end.
    if (samples_per_frame <= 0)
        return span;
    // The frame that holds the start sample: the one --start falls in.
    span.first_frame = length.start > 0 ? int64_t(std::floor(length.start * SAMPLE_RATE + 1e-6)) / samples_per_frame
                                        : 0;
    // When several lengths are set, frames win over seconds, and seconds over loops.
    if (length.frames >= 0) {
        span.end_frame = span.first_frame + length.frames;
    } else if (length.seconds >= 0) {
        const int64_t samples = play_seconds_to_samples(length.seconds);
        // Rounds up to whole frames: 1000 samples at 882 a frame take 2 frames.
        span.end_frame = span.first_frame + (samples + samples_per_frame - 1) / samples_per_frame;
    } else if (length.loops == PLAY_LOOPS_FOREVER) {
        span.end_frame = -1;
    } else {
        // After frame N - 1 the engine goes on at the loop frame, or at frame 0 when
        // the loop frame lies past the end.
        const int64_t loop_start = loop_frame < frame_count ? loop_frame : 0;
        // A count that was not given is -1 and plays one pass, as 0 does.
        const int64_t loops = length.loops > 0 ? length.loops : 0;
        // With 100 frames, loop frame 20 and 2 loops, the end is 100 + 2 * 80 = 260.
        span.end_frame = frame_count + loops * (frame_count - loop_start);
        if (span.end_frame < span.first_frame)
            span.end_frame = span.first_frame;
    }
    return span;
}

namespace {

// Seconds with at most two decimals and no trailing zeros: "45", "92.16", "1.5".
std::string seconds_text(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    std::string out = text;
    // The two decimals guarantee a point, which stops this loop before the zeros of a whole
    // number: "100.00" becomes "100." and then "100".
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

} // namespace

bool play_length_start_fits(const PlayLength& length, int32_t frame_count, int32_t loop_frame,
                            int32_t samples_per_frame, std::string* why)
{
    const PlaySpan span = play_length_span(length, frame_count, loop_frame, samples_per_frame);
    if (span.end_frame < 0 || span.end_frame > span.first_frame)
        return true;
    // The span above was raised to its own start, which hides where the play really ends, so the
    // end is worked out again from a start of 0.
    PlayLength from_zero = length;
    from_zero.start = 0;
    const int64_t end_frame = play_length_span(from_zero, frame_count, loop_frame, samples_per_frame).end_frame;
    const int64_t end_samples = end_frame * samples_per_frame;
    char end_text[32];
    play_time_format(end_samples * 1000 / SAMPLE_RATE, end_text, sizeof end_text);
    const std::string play = length.loops > 0 ? "one pass and --loops " + std::to_string(length.loops) + " last "
                                              : std::string("one pass lasts ");
    *why = "--start " + seconds_text(length.start) + " s is not before the end: " + play + end_text + " (" +
           seconds_text(double(end_samples) / SAMPLE_RATE) + " s)";
    return false;
}

int32_t play_gain_factor(double gain_db)
{
    // 0 dB gives exactly 65536, the value play_shaper_frame tests for. PLAY_MIN_GAIN_DB still
    // gives 1 rather than 0, and PLAY_MAX_GAIN_DB about 16.5 million, well inside 32 bits.
    return int32_t(std::lround(std::pow(10.0, gain_db / 20) * 65536));
}

void play_fade(int16_t* samples, int32_t count, int64_t first, int64_t total, int64_t fade_samples)
{
    if (fade_samples <= 0)
        return;
    // Negative when the fade is longer than the span, and then every sample is scaled. With a
    // total of 1000 and a fade of 100, index 900 is scaled by 99/100 and index 999 by 0.
    const int64_t fade_start = total - fade_samples;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t i = first + k;
        if (i < fade_start)
            continue;
        // Needs i below total, since the factor would turn negative past it; play_shaper_frame
        // passes only the samples inside the span.
        samples[k] = int16_t(int64_t(samples[k]) * (total - 1 - i) / fade_samples);
    }
}

void play_shaper_init(PlayShaper* shaper, const PlayLength& length, int64_t span_frames,
                      int32_t samples_per_frame)
{
    *shaper = PlayShaper{};
    shaper->total_samples = span_frames >= 0 ? span_frames * samples_per_frame : -1;
    // A fade is measured back from the end, so a span without one gets none.
    shaper->fade_samples = length.fade > 0 && span_frames >= 0 ? play_seconds_to_samples(length.fade) : 0;
    shaper->gain = play_gain_factor(length.gain_db);
}

void play_shaper_frame(PlayShaper* shaper, int16_t* samples, int32_t count)
{
    // The position comes only from the counts added up here, so frames must arrive in order and
    // once each.
    const int64_t first = shaper->next_sample;
    shaper->next_sample += count;
    const int64_t total = shaper->total_samples;
    int32_t live = count; // samples inside the span
    if (total >= 0) {
        // With a total of 1000 and first at 900, a frame of 882 samples has 100 live ones; the
        // rest are zeroed and skip gain, fade and peak.
        live = first >= total ? 0 : total - first < count ? int32_t(total - first) : count;
        std::memset(samples + live, 0, size_t(count - live) * sizeof(int16_t));
    }
    if (shaper->gain != 65536) {
        for (int32_t i = 0; i < live; ++i) {
            // 16.16 product, shifted arithmetically, then held inside 16 bits.
            int64_t value = (int64_t(samples[i]) * shaper->gain) >> 16;
            // At a gain of 131072 a sample of 20000 becomes 40000, is held at 32767 and counts as
            // clipped.
            if (value > 32767 || value < -32768) {
                value = value > 0 ? 32767 : -32768;
                ++shaper->clipped;
            }
            samples[i] = int16_t(value);
        }
    }
    // The fade follows the gain, so it scales samples already saturated, and the peak below is
    // taken from the final values.
    if (total >= 0)
        play_fade(samples, live, first, total, shaper->fade_samples);
    int32_t peak = shaper->peak;
    for (int32_t i = 0; i < live; ++i) {
        // Widened before the sign is turned, because the magnitude of -32768 does not fit in 16
        // bits.
        const int32_t magnitude = samples[i] < 0 ? -int32_t(samples[i]) : samples[i];
        if (magnitude > peak)
            peak = magnitude;
    }
    shaper->peak = peak;
}

void play_time_format(int64_t ms, char* text, int size)
{
    // Zero and negative times show as "0:00", and part seconds are dropped: 3599999 ms is "59:59",
    // 3600000 ms is "1:00:00".
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    if (seconds >= 3600)
        std::snprintf(text, size_t(size), "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
    else
        std::snprintf(text, size_t(size), "%d:%02d", int(seconds / 60), int(seconds % 60));
}
