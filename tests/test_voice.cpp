// Voice oscillators: table choice, test bit, holding waveforms, pulse, sync and ring,
// noise.
#include "support/fixtures.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int VOICE_1 = 0; // the sync source of voice 2
constexpr int VOICE_2 = 1;
constexpr uint32_t HALF = 1u << 31;

class Voice : public ::testing::Test {
protected:
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }
};

// A tune whose every voice frame holds the gate with attack 0, sustain 15 and the
// slowest release, and plays no waveform. Frame 0 is the warm-up: the envelope reaches
// 255 there and the phase stays at 0, so from frame 1 on every level is 255 (a
// release keeps 255 for a whole frame) and a test sets only the waveform it checks.
ZsidTune voice_tune(int frame_count)
{
    ZsidTune tune = fixture_tune(frame_count);
    for (ZsidFrame& frame : tune.frames) {
        for (ZsidVoiceFrame& voice : frame.voices) {
            voice.control = 0x01;
            voice.attack_decay = 0x00;
            voice.sustain_release = 0xFF;
        }
    }
    return tune;
}

// Renders one frame of voice v: first all three frequencies, as a frame does, since a
// voice reads its sync source's phase_step.
void frame_render(SidEngine* engine, int v)
{
    for (SidVoice& voice : engine->voices)
        voice_update_frequency(engine, &voice);
    voice_render(engine, &engine->voices[v], engine->samples_per_frame);
}

// Level 255 scales a raw sample r to (r * 255) >> 8; distinct multiples of 64 (and of
// 6, for the exact triangle) stay distinct.
void expect_raw(const SidVoice& voice, int i, int32_t raw)
{
    ASSERT_EQ(voice.levels[i], 255) << "sample " << i;
    EXPECT_EQ(voice.output[i], (raw * 255) >> 8) << "sample " << i << ", raw " << raw;
}

int32_t saw_at(int t, uint32_t phase)
{
    return engine_tables.saw_tables[256 * t + (phase >> 24)] * 64;
}

int32_t triangle_at(int t, uint32_t phase)
{
    return engine_tables.triangle_tables[256 * t + (phase >> 24)] * 64;
}

int32_t exact_triangle_at(uint32_t phase)
{
    return engine_tables.exact_triangle[phase >> 20];
}

// The generator the noise waveform draws from: state * 214013 + 2531011 (mod 2^32),
// 15 bits from bit 16.
uint32_t noise_draw(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 32767;
}

} // namespace

TEST_F(Voice, FrequencyZeroStandsStill)
{
    ZsidTune tune = voice_tune(2);
    tune.frames[1].voices[VOICE_2].control = 0x11;
    SidEngine* engine = fixture_engine(tune);
    frame_render(engine, VOICE_2);
    frame_render(engine, VOICE_2);
    const SidVoice& voice = engine->voices[VOICE_2];
    EXPECT_EQ(voice.phase_step, 0u);
    EXPECT_EQ(voice.phase, 0u);
    EXPECT_EQ(engine_tables.harmonic_limit[0], 63);
    for (int i = 0; i < 640; ++i)
        expect_raw(voice, i, -6138); // exact_triangle[0]
    engine_free(engine);
}

TEST_F(Voice, WaveformReadsTheTableItsFrequencyChooses)
{
    using Reader = int32_t (*)(uint32_t);
    struct Case {
        const char* name;
        uint8_t control;
        uint16_t frequency;
        Reader expected;
    };
    const Case cases[] = {
        {"triangle 4335: exact", 0x11, 4335, [](uint32_t p) { return exact_triangle_at(p); }},
        {"triangle 4336: table 62", 0x11, 4336, [](uint32_t p) { return triangle_at(62, p); }},
        {"triangle sync 4335: table 63", 0x13, 4335, [](uint32_t p) { return triangle_at(63, p); }},
        {"triangle ring 4335: table 63", 0x15, 4335, [](uint32_t p) { return triangle_at(63, p); }},
        {"triangle sync+ring 4335: table 63", 0x17, 4335, [](uint32_t p) { return triangle_at(63, p); }},
        {"sawtooth 4336: table 62", 0x21, 4336, [](uint32_t p) { return saw_at(62, p); }},
        {"sawtooth 20000: table 13", 0x21, 20000, [](uint32_t p) { return saw_at(13, p); }},
        {"sawtooth ring ignored", 0x25, 20000, [](uint32_t p) { return saw_at(13, p); }},
    };
    EXPECT_EQ(engine_tables.harmonic_limit[20000], 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sync source (voice 1) stands still, so its copy never wraps.
        ZsidTune tune = voice_tune(2);
        tune.frames[1].voices[VOICE_2].control = c.control;
        tune.frames[1].voices[VOICE_2].frequency = c.frequency;
        SidEngine* engine = fixture_engine(tune);
        frame_render(engine, VOICE_2);
        frame_render(engine, VOICE_2);
        const SidVoice& voice = engine->voices[VOICE_2];
        const uint32_t step = c.frequency * 7862u;
        ASSERT_EQ(voice.phase_step, step);
        // The phase advances before each sample is taken.
        for (int i = 0; i < 640; ++i)
            expect_raw(voice, i, c.expected(step * uint32_t(i + 1)));
        EXPECT_EQ(voice.phase, step * 640u);
        EXPECT_EQ(voice.last_sample, c.expected(step * 640u));
        engine_free(engine);
    }
}

TEST_F(Voice, TestBitZeroesThePhaseAndHoldsTheLastSample)
{
    for (const uint8_t test_control : {0x09, 0x19, 0x29, 0x49, 0x59, 0x89}) {
        SCOPED_TRACE(int(test_control));
        ZsidTune tune = voice_tune(4);
        for (int f = 1; f < 4; ++f) {
            tune.frames[f].voices[VOICE_2].control = 0x21;
            tune.frames[f].voices[VOICE_2].frequency = 1000;
        }
        tune.frames[2].voices[VOICE_2].control = test_control;
        SidEngine* engine = fixture_engine(tune);
        const SidVoice& voice = engine->voices[VOICE_2];
        const uint32_t step = 1000 * 7862u;
        frame_render(engine, VOICE_2);
        frame_render(engine, VOICE_2);
        const int16_t held = int16_t(saw_at(63, step * 640u));
        ASSERT_EQ(voice.last_sample, held);
        ASSERT_NE(held, 0);

        frame_render(engine, VOICE_2);
        EXPECT_EQ(voice.phase, 0u);
        for (int i = 0; i < 640; ++i)
            expect_raw(voice, i, held);
        EXPECT_EQ(voice.last_sample, held);

        frame_render(engine, VOICE_2);
        expect_raw(voice, 0, saw_at(63, step));
        EXPECT_EQ(voice.phase, step * 640u);
        engine_free(engine);
    }
}

TEST_F(Voice, UnlistedWaveformsHold)
{
    // Control byte 0 also drops the gate; the slow release keeps level 255.
    for (const uint8_t control : {0x00, 0x01, 0x31, 0x61, 0x71, 0x91, 0xA1, 0xB1, 0xC1, 0xD1, 0xE1, 0xF1}) {
        SCOPED_TRACE(int(control));
        ZsidTune tune = voice_tune(3);
        tune.frames[1].voices[VOICE_2].control = 0x21;
        tune.frames[1].voices[VOICE_2].frequency = 1000;
        tune.frames[2].voices[VOICE_2].control = control;
        tune.frames[2].voices[VOICE_2].frequency = 3000;
        SidEngine* engine = fixture_engine(tune);
        const SidVoice& voice = engine->voices[VOICE_2];
        frame_render(engine, VOICE_2);
        frame_render(engine, VOICE_2);
        const uint32_t phase = voice.phase;
        const int16_t held = voice.last_sample;
        ASSERT_NE(held, 0);
        frame_render(engine, VOICE_2);
        EXPECT_EQ(voice.phase, phase);
        for (int i = 0; i < 640; ++i)
            expect_raw(voice, i, held);
        EXPECT_EQ(voice.last_sample, held);
        engine_free(engine);
    }
}

TEST_F(Voice, PulseIsTwoSawtoothReadingsApart)
{
    struct Case {
        uint16_t pulse_word;
        uint8_t control;
        uint32_t distance; // F (folded) or P (sync), in 1/4096 of a period
        int32_t bias;      // Q
    };
    const Case cases[] = {
        {0x0800, 0x41, 2047, -1},   // width 2048: F = 2047, Q = -1
        {0x0000, 0x41, 1, -128},    // width 0: F = 1, Q = -128
        {0x0400, 0x41, 1025, -64},  // width 1024: F = width + 1
        {0x0C00, 0x41, 1023, -65},  // width 3072: F = 4095 - width
        {0x0000, 0x43, 4095, 127},  // sync: P = 4095 unfolded
        {0x0800, 0x43, 2047, -1},
        {0x0C00, 0x45, 1023, -65},  // ring is ignored
        {0xCF05, 0x41, 255, -113},  // only bits 4..11 are width: 3840, F = 255
    };
    const int t = engine_tables.harmonic_limit[8000];
    ASSERT_EQ(t, 34);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pulse word " << c.pulse_word << " control " << int(c.control));
        ZsidTune tune = voice_tune(2);
        tune.frames[1].voices[VOICE_2].control = c.control;
        tune.frames[1].voices[VOICE_2].frequency = 8000;
        tune.frames[1].voices[VOICE_2].pulse = c.pulse_word;
        SidEngine* engine = fixture_engine(tune);
        frame_render(engine, VOICE_2);
        frame_render(engine, VOICE_2);
        const SidVoice& voice = engine->voices[VOICE_2];
        const uint32_t step = 8000 * 7862u;
        int at_floor = 0;
        for (int i = 0; i < 640; ++i) {
            const uint32_t phase = step * uint32_t(i + 1);
            const int32_t raw = saw_at(t, phase) - saw_at(t, phase + (c.distance << 20)) + c.bias * 64;
            expect_raw(voice, i, raw);
            at_floor += raw == -8192;
        }
        if (c.pulse_word == 0 && c.control == 0x41) {
            EXPECT_GT(at_floor, 560) << "width 0 sits at -8192 most of the time";
        }
        engine_free(engine);
    }
}

// Width 2048: the edge is 2^31. Besides a frame from phase 0, a sample that lands
// exactly on the edge already reads the shape, and one a unit below it still holds
// the first entry.
TEST_F(Voice, PulseAndTriangleHoldsItsFirstEntryBelowTheWidth)
{
    const uint32_t step = 8000 * 7862u;
    const uint32_t edge = 2048u << 20;
    const int8_t* table = engine_tables.pulse_triangle_tables + 256 * 34;
    ASSERT_NE(table[128], table[0]);
    ASSERT_NE(table[127], table[0]);
    struct Case {
        const char* name;
        uint32_t start_phase;
        int32_t first_sample;
    };
    const Case cases[] = {
        {"from phase 0", 0, table[0] * 64},
        {"sample 0 on the edge", edge - step, table[128] * 64},
        {"sample 0 one below the edge", edge - step - 1, table[0] * 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZsidTune tune = voice_tune(2);
        tune.frames[1].voices[VOICE_2].control = 0x51;
        tune.frames[1].voices[VOICE_2].frequency = 8000;
        tune.frames[1].voices[VOICE_2].pulse = 0x0800;
        SidEngine* engine = fixture_engine(tune);
        frame_render(engine, VOICE_2);
        engine->voices[VOICE_2].phase = c.start_phase; // the warm-up frame holds it
        frame_render(engine, VOICE_2);
        const SidVoice& voice = engine->voices[VOICE_2];
        expect_raw(voice, 0, c.first_sample);
        int below = 0;
        for (int i = 0; i < 640; ++i) {
            const uint32_t phase = c.start_phase + step * uint32_t(i + 1);
            if (phase < edge) {
                ++below;
                expect_raw(voice, i, table[0] * 64);
            } else {
                expect_raw(voice, i, table[phase >> 24] * 64);
            }
        }
        EXPECT_GT(below, 200);
        EXPECT_LT(below, 440);
        engine_free(engine);
    }
}

TEST_F(Voice, SawtoothSyncResetsOnlyWhenTheSourceWraps)
{
    // Source step S = 1821 * 7862 = 14316702: the voice's copy of the source phase
    // wraps on samples 299 and 599 of the first frame and 259 and 559 of the next.
    ZsidTune tune = voice_tune(3);
    for (int f = 1; f < 3; ++f) {
        tune.frames[f].voices[VOICE_1].frequency = 1821;
        tune.frames[f].voices[VOICE_2].control = 0x23;
        tune.frames[f].voices[VOICE_2].frequency = 1000;
    }
    SidEngine* engine = fixture_engine(tune);
    const SidVoice& voice = engine->voices[VOICE_2];
    const uint32_t step = 1000 * 7862u;
    frame_render(engine, VOICE_2);
    frame_render(engine, VOICE_2);
    for (int i = 0; i < 640; ++i) {
        uint32_t phase = step * uint32_t(i + 1);
        if (i >= 599)
            phase = step * uint32_t(i - 599);
        else if (i >= 299)
            phase = step * uint32_t(i - 299);
        expect_raw(voice, i, saw_at(63, phase));
    }
    EXPECT_EQ(voice.phase, 40 * step);
    EXPECT_EQ(voice.sync_phase, 640u * 14316702u);
    EXPECT_EQ(voice.sync_phase_prev, voice.sync_phase);

    frame_render(engine, VOICE_2);
    EXPECT_EQ(voice.phase, 80 * step);
    expect_raw(voice, 258, saw_at(63, 299 * step));
    expect_raw(voice, 259, saw_at(63, 0));
    expect_raw(voice, 260, saw_at(63, step));
    expect_raw(voice, 559, saw_at(63, 0));
    engine_free(engine);
}

TEST_F(Voice, TriangleSyncAndRingModes)
{
    // Source step S = 1494 * 7862. The ring modes advance the voice's copy of the
    // source phase by 2S: it wraps on samples 182, 365 and 548 of the first frame and
    // 91, 274, 456 and 639 of the second. Sync alone advances it by S: wraps on 365,
    // then 91 and 456.
    const uint32_t step = 1000 * 7862u;
    struct Sample { int index; uint32_t phase; };
    struct Case {
        const char* name;
        uint8_t control;
        Sample first;           // a sample of the first frame
        uint32_t phase_after_1;
        uint8_t toggle_after_1;
        Sample second;          // a sample of the second frame
        uint32_t phase_after_2;
        uint8_t toggle_after_2;
    };
    const Case cases[] = {
        // flip, reset, flip | reset, flip, reset, flip
        {"sync and ring", 0x17, {182, 183 * step - HALF}, 274 * step - HALF, 1,
         {91, 0}, 183 * step - HALF, 1},
        {"ring: every wrap flips", 0x15, {182, 183 * step - HALF}, 640 * step - HALF, 0,
         {91, 732 * step}, 1280 * step - HALF, 0},
        {"sync: every wrap resets", 0x13, {365, 0}, 274 * step, 0, {91, 0}, 183 * step, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZsidTune tune = voice_tune(3);
        for (int f = 1; f < 3; ++f) {
            tune.frames[f].voices[VOICE_1].frequency = 1494;
            tune.frames[f].voices[VOICE_2].control = c.control;
            tune.frames[f].voices[VOICE_2].frequency = 1000;
        }
        SidEngine* engine = fixture_engine(tune);
        const SidVoice& voice = engine->voices[VOICE_2];
        frame_render(engine, VOICE_2);
        frame_render(engine, VOICE_2);
        expect_raw(voice, c.first.index, triangle_at(63, c.first.phase));
        EXPECT_EQ(voice.phase, c.phase_after_1);
        EXPECT_EQ(voice.sync_toggle, c.toggle_after_1);
        frame_render(engine, VOICE_2);
        expect_raw(voice, c.second.index, triangle_at(63, c.second.phase));
        EXPECT_EQ(voice.phase, c.phase_after_2);
        EXPECT_EQ(voice.sync_toggle, c.toggle_after_2);
        engine_free(engine);
    }
}

TEST_F(Voice, NoiseDrawsEachTimeThePhasePasses2To27)
{
    struct Case {
        uint16_t frequency;
        uint32_t start_phase;
        int draws;       // in one frame of 640 samples
        int first_draw;  // the sample that draws first; those before play the starting 0
    };
    // 17072 * 7862 >= 2^27 > 17071 * 7862 = 2^27 - 5526; 8536 * 7862 is just above
    // 2^26. From phase 5526, 17071's first sample lands exactly on 2^27 and draws;
    // from one unit lower it does not.
    const Case cases[] = {
        {17072, 0, 640, 0},
        {17071, 0, 639, 1},
        {17071, 5526, 639, 0},
        {17071, 5525, 639, 1},
        {8536, 0, 320, 1},
        {65535, 0, 640, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << " from phase " << c.start_phase);
        ZsidTune tune = voice_tune(2);
        tune.frames[1].voices[VOICE_1].control = 0x81;
        tune.frames[1].voices[VOICE_1].frequency = c.frequency;
        SidEngine* engine = fixture_engine(tune);
        frame_render(engine, VOICE_1);
        engine->voices[VOICE_1].phase = c.start_phase; // the warm-up frame holds it
        frame_render(engine, VOICE_1);
        const SidVoice& voice = engine->voices[VOICE_1];
        uint32_t state = 1;
        std::vector<int32_t> values;
        for (int i = 0; i < c.draws; ++i)
            values.push_back((int32_t(noise_draw(state)) - 16384) >> 2);
        EXPECT_EQ(engine->noise_state, state);
        EXPECT_LT(voice.phase, 1u << 27);
        EXPECT_EQ(voice.noise_value, values.back());
        if (c.draws == 640) {
            for (int i = 0; i < 640; ++i)
                expect_raw(voice, i, values[i]);
        }
        for (int i = 0; i < c.first_draw; ++i)
            expect_raw(voice, i, 0);
        // The first draw of a tune is 41: (41 - 16384) >> 2.
        expect_raw(voice, c.first_draw, -4086);
        engine_free(engine);
    }
}

TEST_F(Voice, NoiseVoicesShareOneGenerator)
{
    ZsidTune tune = voice_tune(2);
    for (int v : {VOICE_1, VOICE_2}) {
        tune.frames[1].voices[v].control = 0x81;
        tune.frames[1].voices[v].frequency = 20000;
    }
    SidEngine* engine = fixture_engine(tune);
    frame_render(engine, VOICE_1);
    voice_render(engine, &engine->voices[VOICE_2], engine->samples_per_frame);
    frame_render(engine, VOICE_1);
    voice_render(engine, &engine->voices[VOICE_2], engine->samples_per_frame);
    uint32_t state = 1;
    for (int i = 0; i < 640; ++i)
        noise_draw(state);
    // Voice 2 continues the sequence where voice 1 left it.
    expect_raw(engine->voices[VOICE_2], 0, (int32_t(noise_draw(state)) - 16384) >> 2);
    engine_free(engine);
}
