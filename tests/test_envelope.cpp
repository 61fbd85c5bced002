// Envelope generator: attack, decay, sustain and release, the restart and clear
// flags, start delays, idle voices and the scaling of the waveform.
#include "support/fixtures.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

enum : int32_t { IDLE = 0, ATTACK = 1, DECAY = 2, SUSTAIN = 3, RELEASE = 4 };

// Pulse word bits that belong to the envelope.
constexpr uint16_t RESTART = 0x1000;
constexpr uint16_t CLEAR = 0x2000;

class Envelope : public ::testing::Test {
protected:
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }
};

// One frame of voice 1: control byte, pulse word, envelope bytes, frequency.
struct EnvelopeFrame {
    uint8_t control;
    uint16_t pulse;
    uint8_t attack_decay;
    uint8_t sustain_release;
    uint16_t frequency = 0;
};

SidEngine* envelope_engine(const std::vector<EnvelopeFrame>& frames)
{
    ZsidTune tune = fixture_tune(int(frames.size()));
    for (size_t f = 0; f < frames.size(); ++f) {
        ZsidVoiceFrame& voice = tune.frames[f].voices[0];
        voice.control = frames[f].control;
        voice.pulse = frames[f].pulse;
        voice.attack_decay = frames[f].attack_decay;
        voice.sustain_release = frames[f].sustain_release;
        voice.frequency = frames[f].frequency;
    }
    return fixture_engine(tune);
}

// Renders one frame of voice 1 (all three frequencies first, as a frame does).
void frame_render(SidEngine* engine)
{
    for (SidVoice& voice : engine->voices)
        voice_update_frequency(engine, &voice);
    voice_render(engine, &engine->voices[0], engine->samples_per_frame);
}

int count_nonzero(const SidVoice& voice)
{
    int n = 0;
    for (int i = 0; i < 640; ++i)
        n += voice.levels[i] != 0;
    return n;
}

// Gate on, attack 0, decay 0, sustain 8: sustaining at 136 by the end of the frame.
const EnvelopeFrame SUSTAIN_136 = {0x01, 0, 0x00, 0x80};

} // namespace

TEST_F(Envelope, AttackNibble0FromLevel0)
{
    SidEngine* engine = envelope_engine({{0x01, 0, 0x00, 0x00}});
    frame_render(engine);
    const SidVoice& voice = engine->voices[0];
    const int first[] = {0, 3, 6, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(voice.levels[i], first[i]) << i;
    for (int i = 0; i < 76; ++i)
        ASSERT_EQ(voice.levels[i], (int64_t(i) * 894520) >> 18) << i;
    EXPECT_EQ(voice.levels[75], 255);
    // Decay from sample 76: curve positions 0, 3 (894520 >> 18), ...
    EXPECT_EQ(voice.levels[76], 255);
    EXPECT_EQ(voice.levels[77], engine_tables.decay_curve[3]);
    // Decay nibble 0 covers the curve in 222 samples, as a release nibble 0 does; with
    // sustain 0 the voice then goes idle with the gate still on.
    EXPECT_EQ(count_nonzero(voice), 75 + 222);
    EXPECT_NE(voice.levels[76 + 221], 0);
    EXPECT_EQ(voice.levels[76 + 222], 0);
    EXPECT_EQ(voice.envelope_state, IDLE);
    engine_free(engine);
}

TEST_F(Envelope, AttackNibble15Takes261124Samples)
{
    // 261124 = 408 frames of 640 and 4 samples: 261123 * 257 < 2^26 - 1 <= 261124 * 257.
    std::vector<EnvelopeFrame> frames(409, EnvelopeFrame{0x01, 0, 0xFF, 0x00});
    SidEngine* engine = envelope_engine(frames);
    const SidVoice& voice = engine->voices[0];
    for (int f = 0; f < 408; ++f)
        frame_render(engine);
    EXPECT_EQ(voice.envelope_state, ATTACK);
    EXPECT_EQ(voice.envelope_counter, 261120u * 257u);
    frame_render(engine);
    EXPECT_EQ(voice.levels[3], 255);
    EXPECT_EQ(voice.envelope_state, DECAY);
    // The decay (nibble 15, step 257) began at sample 4 from position 0.
    EXPECT_EQ(voice.envelope_counter, 636u * 257u);
    EXPECT_EQ(voice.envelope_step, 257);
    engine_free(engine);
}

TEST_F(Envelope, SustainLevels15And0)
{
    {
        SCOPED_TRACE("sustain 15: the decay ends on its first sample");
        SidEngine* engine = envelope_engine({{0x01, 0, 0x00, 0xF0}, {0x01, 0, 0x00, 0xF0}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        for (int i = 76; i < 640; ++i)
            ASSERT_EQ(voice.levels[i], 255) << i;
        EXPECT_EQ(voice.envelope_state, SUSTAIN);
        frame_render(engine);
        EXPECT_EQ(count_nonzero(voice), 640);
        EXPECT_EQ(voice.levels[0], 255);
        EXPECT_EQ(voice.envelope_state, SUSTAIN);
        engine_free(engine);
    }
    {
        SCOPED_TRACE("sustain 0: idle with the gate on; the gate-off release ends at once");
        SidEngine* engine = envelope_engine({{0x21, 0, 0x00, 0x00, 1000},
                                             {0x21, 0, 0x00, 0x00, 1000},
                                             {0x20, 0, 0x00, 0x00, 1000}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        EXPECT_EQ(voice.envelope_state, IDLE);
        EXPECT_EQ(voice.last_level, 0);
        frame_render(engine); // idle: the short-cut keeps last_sample
        const int16_t idle_sample = voice.last_sample;
        for (int i = 0; i < 640; ++i)
            ASSERT_EQ(voice.output[i], 0) << i;
        frame_render(engine); // release from level 0: curve position 756, level 0
        EXPECT_EQ(count_nonzero(voice), 0);
        EXPECT_EQ(voice.envelope_state, IDLE);
        EXPECT_NE(voice.last_sample, idle_sample) << "the release frame was rendered, not skipped";
        engine_free(engine);
    }
}

TEST_F(Envelope, SustainChangedWhileSustaining)
{
    struct Case {
        const char* name;
        uint8_t sustain_release;
        int32_t state;
        int last_level;
    };
    const Case cases[] = {
        {"raised to 10: decays to 0", 0xA0, IDLE, 0},
        {"lowered to 4: decays to 68", 0x40, SUSTAIN, 68},
        {"unchanged", 0x80, SUSTAIN, 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidEngine* engine = envelope_engine({SUSTAIN_136, {0x01, 0, 0x00, c.sustain_release}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        ASSERT_EQ(voice.envelope_state, SUSTAIN);
        ASSERT_EQ(voice.last_level, 136);
        frame_render(engine);
        EXPECT_EQ(voice.levels[0], 136);
        EXPECT_EQ(voice.envelope_state, c.state);
        EXPECT_EQ(voice.last_level, c.last_level);
        EXPECT_EQ(voice.levels[639], c.last_level);
        engine_free(engine);
    }
}

TEST_F(Envelope, RestartFlagStartsAnAttackFromThePresentLevel)
{
    struct Case {
        const char* name;
        uint8_t control;
        uint16_t pulse;
        int second_level;
        int32_t state;
    };
    const Case cases[] = {
        {"restart, gate held", 0x01, RESTART, 139, SUSTAIN},
        {"restart, gate falls: still an attack", 0x00, RESTART, 139, SUSTAIN},
        {"gate falls alone: a release", 0x00, 0, 133, IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidEngine* engine = envelope_engine({SUSTAIN_136, {c.control, c.pulse, 0x00, 0x80}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        frame_render(engine);
        // (136 << 18) + 894520 is level 139; release position 119 + 3 is level 133.
        EXPECT_EQ(voice.levels[0], 136);
        EXPECT_EQ(voice.levels[1], c.second_level);
        EXPECT_EQ(voice.envelope_state, c.state);
        engine_free(engine);
    }
}

TEST_F(Envelope, ClearFlagActsOnlyOnAnAttackOrARelease)
{
    const EnvelopeFrame gate_off_slow = {0x00, 0, 0x00, 0x8F}; // release 15
    struct Case {
        const char* name;
        std::vector<EnvelopeFrame> frames;
        int first_level; // levels[0] of the last frame; -1: the frame writes no levels
        int32_t state;   // after the last frame
    };
    const Case cases[] = {
        {"gate rises: attack from 0", {SUSTAIN_136, gate_off_slow, {0x01, CLEAR, 0x00, 0x8F}}, 0, SUSTAIN},
        {"restart: attack from 0", {SUSTAIN_136, {0x01, RESTART | CLEAR, 0x00, 0x80}}, 0, SUSTAIN},
        {"gate falls: release from 255", {SUSTAIN_136, {0x00, CLEAR, 0x00, 0x8F}}, 255, RELEASE},
        {"release under way: from 255", {SUSTAIN_136, gate_off_slow, {0x00, CLEAR, 0x00, 0x8F}}, 255, RELEASE},
        // Decay 8 from sample 76: 564 * 20537 >> 18 is position 44, level 211.
        {"decay: nothing", {{0x01, 0, 0x08, 0x00}, {0x01, CLEAR, 0x08, 0x00}}, 211, DECAY},
        {"sustain: nothing", {SUSTAIN_136, {0x01, CLEAR, 0x00, 0x80}}, 136, SUSTAIN},
        {"idle: nothing", {{0x01, 0, 0x00, 0x00}, {0x01, CLEAR, 0x00, 0x00}}, -1, IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidEngine* engine = envelope_engine(c.frames);
        const SidVoice& voice = engine->voices[0];
        for (size_t f = 0; f + 1 < c.frames.size(); ++f)
            frame_render(engine);
        const uint32_t counter_before = voice.envelope_counter;
        frame_render(engine);
        if (c.first_level >= 0) {
            EXPECT_EQ(voice.levels[0], c.first_level);
        } else {
            EXPECT_EQ(voice.envelope_counter, counter_before);
        }
        EXPECT_EQ(voice.envelope_state, c.state);
        engine_free(engine);
    }
}

// A rate nibble that changes while its phase runs takes effect from the first sample
// of the frame that carries it. Each case runs the phase slowly (nibble 15, step 257)
// for a frame, then switches to nibble 0 (step 894520), and keeps the other nibbles
// as they were: the new nibble equals the old value of the other nibble of its byte,
// so a change judged on the wrong nibble would go unseen.
TEST_F(Envelope, RateChangesTakeEffectAtOnce)
{
    struct Case {
        const char* name;
        std::vector<EnvelopeFrame> frames;
        int32_t state; // the phase the last frame starts in
        int levels[3]; // levels 0..2 of the last frame
    };
    const Case cases[] = {
        // 640 * 257 counter units are level 0; then 164480 + 894520 is level 4.
        {"attack", {{0x01, 0, 0xF0, 0x00}, {0x01, 0, 0x00, 0x00}}, ATTACK, {0, 4, 7}},
        // The attack ends at sample 76; 564 * 257 units of decay are curve position 0,
        // and each step of 894520 more moves it on by 3.4 positions (levels 252, 248).
        {"decay", {{0x01, 0, 0x0F, 0x00}, {0x01, 0, 0x00, 0x00}}, DECAY, {255, 252, 248}},
        // A release from 255 at step 257 is still at position 0 after a frame; one step
        // of 894520 takes it to position 4 (level 251).
        {"release", {{0x01, 0, 0x00, 0xF0}, {0x00, 0, 0x00, 0x0F}, {0x00, 0, 0x00, 0x00}}, RELEASE,
         {255, 251, 248}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SidEngine* engine = envelope_engine(c.frames);
        const SidVoice& voice = engine->voices[0];
        for (size_t f = 0; f + 1 < c.frames.size(); ++f)
            frame_render(engine);
        ASSERT_EQ(voice.envelope_state, c.state);
        frame_render(engine);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(voice.levels[i], c.levels[i]) << i;
        engine_free(engine);
    }
}

// Attack nibble 11 (step 2575) from level 27: 23313 steps take the counter from
// 27 << 18 to exactly 2^26 - 1, the top. That sample already belongs to the decay,
// which starts at curve position 0 and with decay nibble 0 reaches position 3 on the
// next sample. Frames of 860 samples (timer value 26412) let an attack of nibble 9
// end its first frame at level 27 ((859 * 8240) >> 18).
TEST_F(Envelope, AnAttackThatEndsExactlyAtTheTop)
{
    static_assert((27u << 18) + 23313u * 2575u == (1u << 26) - 1);
    ZsidTune tune = fixture_tune(30);
    tune.flags = 0x00;
    tune.timer = 26412;
    for (size_t f = 0; f < tune.frames.size(); ++f) {
        ZsidVoiceFrame& voice = tune.frames[f].voices[0];
        voice.control = 0x01;
        voice.attack_decay = f == 0 ? 0x90 : 0xB0;
        voice.pulse = f == 1 ? RESTART : 0;
    }
    SidEngine* engine = fixture_engine(tune);
    ASSERT_EQ(engine->samples_per_frame, 860);
    const SidVoice& voice = engine->voices[0];
    frame_render(engine);
    ASSERT_EQ(voice.last_level, 27);
    // The top falls in frame 1 + 23313 / 860 = 28, at sample 23313 % 860 = 93.
    for (int f = 1; f < 28; ++f)
        frame_render(engine);
    ASSERT_EQ(voice.envelope_state, ATTACK);
    ASSERT_EQ(voice.envelope_counter, (27u << 18) + 23220u * 2575u);
    frame_render(engine);
    EXPECT_EQ(voice.levels[92], 255); // (2^26 - 1 - 2575) >> 18, the attack's last sample
    EXPECT_EQ(voice.levels[93], 255); // decay at curve position 0
    EXPECT_EQ(voice.levels[94], 252); // position 3
    // Decay nibble 0 with sustain 0 runs out 222 samples on: idle within the frame.
    EXPECT_NE(voice.levels[93 + 221], 0);
    EXPECT_EQ(voice.levels[93 + 222], 0);
    EXPECT_EQ(voice.envelope_state, IDLE);
    engine_free(engine);
}

TEST_F(Envelope, ReleaseNibble0From255)
{
    SidEngine* engine = envelope_engine({{0x01, 0, 0x00, 0xF0}, {0x00, 0, 0x00, 0xF0}});
    const SidVoice& voice = engine->voices[0];
    frame_render(engine);
    ASSERT_EQ(voice.last_level, 255);
    frame_render(engine);
    EXPECT_EQ(voice.levels[0], 255);
    EXPECT_NE(voice.levels[221], 0);
    EXPECT_EQ(voice.levels[222], 0);
    EXPECT_EQ(count_nonzero(voice), 222);
    EXPECT_EQ(voice.envelope_state, IDLE);
    EXPECT_EQ(voice.last_level, 0);
    engine_free(engine);
}

TEST_F(Envelope, StartDelayHoldsThePresentLevel)
{
    // Release nibble 0 from 136: its first sample is 136, its second 133.
    {
        SCOPED_TRACE("delay index 5: 333 samples");
        SidEngine* engine = envelope_engine({SUSTAIN_136, {0x00, 0x0005, 0x00, 0x80}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        frame_render(engine);
        for (int i = 0; i < 333; ++i)
            ASSERT_EQ(voice.levels[i], 136) << i;
        EXPECT_EQ(voice.levels[333], 136);
        EXPECT_EQ(voice.levels[334], 133);
        EXPECT_EQ(voice.delay_count, 0);
        engine_free(engine);
    }
    {
        SCOPED_TRACE("longer than a frame, and adding up");
        SidEngine* engine = envelope_engine({{0x21, 0, 0x00, 0x80, 1000}, {0x20, 0x000F, 0x00, 0x80, 1000},
                                             {0x20, 0x0005, 0x00, 0x80, 1000}, {0x20, 0, 0x00, 0x80, 1000}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        frame_render(engine); // 1000 samples asked, 640 held
        // A held frame is still a rendered frame: its last raw sample is kept.
        EXPECT_EQ(voice.last_sample, engine_tables.saw_tables[256 * 63 + ((1280 * 1000 * 7862u) >> 24)] * 64);
        EXPECT_EQ(voice.delay_count, 360);
        EXPECT_EQ(count_nonzero(voice), 640);
        EXPECT_EQ(voice.levels[639], 136);
        EXPECT_EQ(voice.envelope_state, RELEASE);
        EXPECT_EQ(voice.last_level, 136);
        frame_render(engine); // 360 + 333 = 693: the whole frame again
        EXPECT_EQ(voice.delay_count, 53);
        EXPECT_EQ(voice.levels[639], 136);
        frame_render(engine);
        EXPECT_EQ(voice.delay_count, 0);
        EXPECT_EQ(voice.levels[52], 136);
        EXPECT_EQ(voice.levels[53], 136);
        EXPECT_EQ(voice.levels[54], 133);
        engine_free(engine);
    }
}

TEST_F(Envelope, IdleVoices)
{
    const uint32_t step = 1000 * 7862u;
    // The raw sawtooth (table 63) at a phase.
    const auto saw = [](uint32_t phase) { return int16_t(engine_tables.saw_tables[256 * 63 + (phase >> 24)] * 64); };
    {
        SCOPED_TRACE("an idle voice with a start delay: level 0 throughout, the frame rendered");
        SidEngine* engine = envelope_engine({{0x20, 0x0005, 0x00, 0x00, 1000}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine);
        EXPECT_EQ(count_nonzero(voice), 0);
        for (int i = 0; i < 640; ++i)
            ASSERT_EQ(voice.output[i], 0) << i;
        EXPECT_EQ(voice.delay_count, 0);
        EXPECT_EQ(voice.envelope_state, IDLE);
        ASSERT_NE(saw(640 * step), 0);
        EXPECT_EQ(voice.last_sample, saw(640 * step));
        engine_free(engine);
    }
    {
        SCOPED_TRACE("an idle voice keeps last_sample while its phase advances");
        SidEngine* engine = envelope_engine({{0x21, 0, 0x00, 0x00, 1000}, {0x21, 0, 0x00, 0x00, 1000}});
        const SidVoice& voice = engine->voices[0];
        frame_render(engine); // decays to 0 with sustain 0
        ASSERT_EQ(voice.envelope_state, IDLE);
        EXPECT_EQ(voice.last_sample, saw(640 * step));
        frame_render(engine);
        EXPECT_EQ(voice.phase, 1280 * step);
        ASSERT_NE(saw(1280 * step), saw(640 * step));
        EXPECT_EQ(voice.last_sample, saw(640 * step));
        for (int i = 0; i < 640; ++i)
            ASSERT_EQ(voice.output[i], 0) << i;
        engine_free(engine);
    }
}

TEST_F(Envelope, ScalingShiftsArithmetically)
{
    // Sawtooth table 13 through an attack: negative samples times small levels, whose
    // products floor (-64 * 3 >> 8 is -1, not 0).
    SidEngine* engine = envelope_engine({{0x21, 0, 0x00, 0xF0, 20000}});
    const SidVoice& voice = engine->voices[0];
    frame_render(engine);
    const uint32_t step = 20000 * 7862u;
    int floored = 0;
    for (int i = 0; i < 640; ++i) {
        const int32_t raw = engine_tables.saw_tables[256 * 13 + ((step * uint32_t(i + 1)) >> 24)] * 64;
        const double exact = double(raw) * voice.levels[i] / 256.0;
        EXPECT_EQ(voice.output[i], int32_t(std::floor(exact))) << i;
        floored += exact < 0 && std::floor(exact) != std::trunc(exact);
    }
    EXPECT_GT(floored, 0) << "the frame holds no negative product to floor";
    engine_free(engine);
}
