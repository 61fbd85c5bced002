// The fidelity measures on signals made here: a short melody of enveloped tones
// stands in for a tune's render.
#include "fidelity/fidelity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Note {
    double hz;       // 0: a rest
    double seconds;
    double late;     // seconds of silence before the tone starts within the note
};

// Sine tones (or square waves) with a 5 ms attack and an exponential decay,
// amplitude 12000, one after another; plus a DC offset that follows the envelope,
// as a chip's output has.
std::vector<int16_t> melody(const std::vector<Note>& notes, bool square = false, double dc = 0)
{
    std::vector<int16_t> out;
    double phase = 0;
    for (const Note& note : notes) {
        const int count = int(note.seconds * FIDELITY_RATE), late = int(note.late * FIDELITY_RATE);
        for (int i = 0; i < count; ++i) {
            double v = 0;
            if (note.hz > 0 && i >= late) {
                const double t = double(i - late) / FIDELITY_RATE;
                const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.12);
                phase += note.hz / FIDELITY_RATE;
                const double wave = square ? (std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0)
                                           : std::sin(2 * PI * phase);
                v = env * (12000 * wave + dc);
            }
            out.push_back(int16_t(std::lround(v)));
        }
    }
    return out;
}

// Twenty-four notes of 100 to 300 ms, in lengths that do not repeat in step with
// the pitches (an envelope of equal notes would align at any whole number of them);
// the pitches scaled by ratio and every other note started `late` seconds into its slot.
std::vector<Note> tune_notes(double ratio = 1.0, double late = 0)
{
    const double hz[] = {220.0, 261.63, 329.63, 392.0, 440.0, 392.0, 293.66, 246.94};
    const double seconds[] = {0.2, 0.1, 0.3, 0.15, 0.25};
    std::vector<Note> notes;
    for (int i = 0; i < 24; ++i)
        notes.push_back({hz[i % 8] * ratio, seconds[i % 5], i % 2 ? late : 0.0});
    return notes;
}

std::vector<int16_t> shifted(const std::vector<int16_t>& x, int by)
{
    std::vector<int16_t> out;
    if (by >= 0) {
        out.assign(size_t(by), 0);
        out.insert(out.end(), x.begin(), x.end());
    } else {
        out.assign(x.begin() + (-by), x.end());
    }
    return out;
}

TEST(Fidelity, IdenticalRendersScoreOne)
{
    const std::vector<int16_t> x = melody(tune_notes(), true, 3000);
    const FidelityScores s = fidelity_measure(x, x);
    EXPECT_EQ(s.lag_samples, 0);
    EXPECT_EQ(s.frames, int(x.size()) / FIDELITY_FRAME);
    EXPECT_NEAR(s.env30, 1.0, 1e-9);
    EXPECT_NEAR(s.box20, 1.0, 1e-9);
    EXPECT_NEAR(s.chroma, 1.0, 1e-9);
    EXPECT_NEAR(s.pc, 1.0, 1e-9);
}

// A render that starts later or earlier, louder or quieter, with or without the
// chip's moving DC offset, is the same render.
TEST(Fidelity, ShiftedScaledCopyAlignsAndScoresNearOne)
{
    struct Case {
        int shift;      // samples the test lags the reference
        double gain;
        double dc;      // the test's DC offset that follows the envelope
    };
    const Case cases[] = {
        {3200, 1.0, 0},      // 100 ms late, a whole number of alignment steps
        {-4800, 1.0, 0},     // 150 ms early
        {15011, 0.5, 0},     // 469 ms late, between steps, at half the level
        {-777, 1.0, 6000},   // a DC offset the reference does not have
    };
    const std::vector<int16_t> x = melody(tune_notes(), true);
    for (const Case& c : cases) {
        SCOPED_TRACE("shift " + std::to_string(c.shift));
        std::vector<int16_t> y = shifted(c.dc ? melody(tune_notes(), true, c.dc) : x, c.shift);
        for (int16_t& v : y)
            v = int16_t(std::lround(v * c.gain));
        const FidelityScores s = fidelity_measure(x, y);
        EXPECT_NEAR(s.lag_samples, c.shift, 16);
        EXPECT_GT(s.env30, 0.99);
        EXPECT_GT(s.box20, 0.99);
        EXPECT_GT(s.chroma, 0.99);
        EXPECT_GT(s.pc, 0.97);
    }
}

// Loudness and pitch are measured apart: the same envelopes at other pitches keep
// env30 and box20; another pitch class loses chroma and pc, another octave not.
TEST(Fidelity, PitchClassesTellPitchFromLoudness)
{
    struct Case {
        const char* what;
        double ratio;   // the test's pitches over the reference's
        bool same_class;
    };
    const Case cases[] = {
        {"a tritone up", std::pow(2.0, 6.0 / 12), false},
        {"a semitone down", std::pow(2.0, -1.0 / 12), false},
        {"an octave up", 2.0, true},
    };
    const std::vector<int16_t> x = melody(tune_notes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FidelityScores s = fidelity_measure(x, melody(tune_notes(c.ratio)));
        EXPECT_EQ(s.lag_samples, 0);
        EXPECT_GT(s.env30, 0.98);
        EXPECT_GT(s.box20, 0.98);
        // A semitone is under two bins of the chroma FFT at 220 Hz: the windows' leakage
        // and the notes' changes inside a window keep chroma above 0, and frames where a
        // note ends do not always agree on their strongest class.
        if (c.same_class) {
            EXPECT_GT(s.chroma, 0.9);
            EXPECT_GT(s.pc, 0.9);
        } else {
            EXPECT_LT(s.chroma, 0.5);
            EXPECT_LT(s.pc, 0.05);
        }
    }
}

// The fault the measures are for: the 6581's envelope delay, when a converter
// misses it, starts notes up to 33 ms early. Every other note 33 ms late lowers
// the loudness correlations and leaves the pitches.
TEST(Fidelity, LateNoteStartsLowerLoudnessScores)
{
    const std::vector<int16_t> x = melody(tune_notes(), true);
    const FidelityScores s = fidelity_measure(x, melody(tune_notes(1.0, 0.033), true));
    EXPECT_LT(s.box20, 0.9);
    EXPECT_LT(s.env30, 0.95);
    EXPECT_GT(s.chroma, 0.9);
}

TEST(Fidelity, SilenceIsComparedWithoutNaN)
{
    const std::vector<int16_t> silence(FIDELITY_RATE * 2, 0);
    std::vector<int16_t> noise;
    uint32_t state = 12345;
    for (int i = 0; i < FIDELITY_RATE * 2; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(int16_t((state >> 16) - 32768) / 4);
    }
    struct Case {
        const char* what;
        const std::vector<int16_t>& reference;
        const std::vector<int16_t>& test;
        double want;  // every measure
    };
    const Case cases[] = {
        {"silence against noise", silence, noise, 0.0},
        {"noise against silence", noise, silence, 0.0},
        {"silence against silence", silence, silence, 1.0},
        {"noise against itself", noise, noise, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FidelityScores s = fidelity_measure(c.reference, c.test);
        EXPECT_NEAR(s.env30, c.want, 1e-12);
        EXPECT_NEAR(s.box20, c.want, 1e-12);
        EXPECT_NEAR(s.chroma, c.want, 1e-12);
        EXPECT_NEAR(s.pc, c.want, 1e-12);
    }
    const FidelityScores empty = fidelity_measure({}, noise);
    EXPECT_EQ(empty.frames, 0);
}

// A RIFF WAVE image: "fmt " with the given fields, then the extra chunks, then
// "data" with its declared size and the bytes present.
std::vector<uint8_t> wav_image(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                               const std::vector<uint8_t>& extra, uint32_t data_size,
                               const std::vector<int16_t>& samples, bool data_first = false)
{
    std::vector<uint8_t> fmt, data, out;
    const auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    };
    const auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        put16(v, x & 0xFFFF);
        put16(v, x >> 16);
    };
    const auto tag = [](std::vector<uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); };
    tag(fmt, "fmt ");
    put32(fmt, 16);
    put16(fmt, format);
    put16(fmt, channels);
    put32(fmt, rate);
    put32(fmt, rate * channels * bits / 8);
    put16(fmt, channels * bits / 8);
    put16(fmt, bits);
    tag(data, "data");
    put32(data, data_size);
    for (int16_t s : samples)
        put16(data, uint16_t(s));
    tag(out, "RIFF");
    put32(out, uint32_t(4 + fmt.size() + extra.size() + data.size()));
    tag(out, "WAVE");
    const std::vector<uint8_t>& one = data_first ? data : fmt;
    const std::vector<uint8_t>& two = data_first ? fmt : data;
    out.insert(out.end(), one.begin(), one.end());
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), two.begin(), two.end());
    return out;
}

TEST(Fidelity, WavReadingTakesMonoPcmAndSaysWhyNot)
{
    const std::vector<int16_t> samples = {1, -2, 32767, -32768};
    // An odd-sized chunk is followed by a pad byte.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t want_samples;
        const char* want_error;  // nullptr: read
    };
    const Case cases[] = {
        {"plain", wav_image(1, 1, 32000, 16, {}, 8, samples), 4, nullptr},
        {"after an odd chunk", wav_image(1, 1, 32000, 16, list, 8, samples), 4, nullptr},
        {"data size past the end", wav_image(1, 1, 32000, 16, {}, 800, samples), 4, nullptr},
        {"stereo", wav_image(1, 2, 32000, 16, {}, 8, samples), 0, "2 channels"},
        {"44100 Hz", wav_image(1, 1, 44100, 16, {}, 8, samples), 0, "44100 Hz"},
        {"float", wav_image(3, 1, 32000, 32, {}, 8, samples), 0, "format 3"},
        {"data first", wav_image(1, 1, 32000, 16, {}, 8, samples, true), 0, "before a format"},
        {"no RIFF", std::vector<uint8_t>(64, 'x'), 0, "not a RIFF WAVE"},
        {"header only", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0,
         "no format chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> got;
        std::string error;
        const bool ok = wav_mono_parse(c.bytes, &got, &error);
        if (!c.want_error) {
            ASSERT_TRUE(ok) << error;
            ASSERT_EQ(got.size(), c.want_samples);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin()));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.want_error), std::string::npos) << error;
        }
    }
    std::vector<int16_t> got;
    std::string error;
    std::vector<uint8_t> truncated = wav_image(1, 1, 32000, 16, {}, 8, samples);
    truncated.resize(30);  // inside the format chunk
    EXPECT_FALSE(wav_mono_parse(truncated, &got, &error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

} // namespace
