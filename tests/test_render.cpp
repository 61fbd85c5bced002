// Frame renderer: the filter column, routing and filter choice, the asymmetric flag,
// 16-bit wrapping, the sample channel's place in the mix and the frame advance.
//
// Each frame is checked against a mix built here from the voices' own output buffers
// (valid until the next frame) and the filters run on a copy of the history, so the
// voices may sound however they sound: what is checked is how they are combined.
#include "support/busy_tune.h"
#include "support/fixtures.h"
#include "support/sounding_tune.h"

#include "lib/engine/engine.h"
#include "lib/engine/engine_snapshot.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

enum class Filter { none, lowpass, bandpass };

class Render : public ::testing::Test {
protected:
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }
};

// Three gated, sounding voices with the given control bytes (waveform in bits 4..7);
// attack 0 and sustain 15, so they are loud from the first frame on.
ZsidTune sounding(int frame_count, const uint8_t (&controls)[3], uint16_t cutoff,
                  uint8_t mode, uint8_t routing)
{
    ZsidTune tune = fixture_tune(frame_count);
    for (int k = 0; k < frame_count; ++k) {
        ZsidFrame& f = tune.frames[size_t(k)];
        for (int v = 0; v < 3; ++v) {
            f.voices[v].control = controls[v];
            f.voices[v].frequency = uint16_t(2100 + 1300 * v + 40 * k);
            f.voices[v].pulse = 0x600; // width 0x60 in bits 4..11
            f.voices[v].attack_decay = 0x00;
            f.voices[v].sustain_release = 0xF0;
        }
        f.cutoff = cutoff;
        f.mode = mode;
        f.routing = routing;
    }
    return tune;
}

// What one frame must be, from the voice outputs the render just left: the routed
// voices summed (wrapping) and filtered with a copy of the history taken before the
// frame, then the other voices added (wrapping). Updates history like the filter.
Samples mix_expected(const SidEngine* e, int16_t history[4], uint8_t routing, Filter filter,
                     int32_t cutoff_index, uint8_t asymmetric)
{
    const int32_t count = e->samples_per_frame;
    const int32_t r = routing & 7;
    Samples out(size_t(count), 0);
    for (int v = 0; v < 3; ++v)
        if (r & (1 << v))
            for (int32_t i = 0; i < count; ++i)
                out[size_t(i)] = int16_t(out[size_t(i)] + e->voices[v].output[i]);
    SidEngine* scratch = engine_alloc();
    std::memcpy(scratch->filter_history, history, sizeof scratch->filter_history);
    if (filter == Filter::lowpass)
        filter_lowpass(scratch, out.data(), 0, count, cutoff_index, asymmetric);
    else if (filter == Filter::bandpass)
        filter_bandpass(scratch, out.data(), 0, count, cutoff_index);
    std::memcpy(history, scratch->filter_history, sizeof scratch->filter_history);
    engine_free(scratch);
    for (int v = 0; v < 3; ++v)
        if (!(r & (1 << v)))
            for (int32_t i = 0; i < count; ++i)
                out[size_t(i)] = int16_t(out[size_t(i)] + e->voices[v].output[i]);
    return out;
}

Samples frame_copy(const SidEngine* e, const int16_t* frame)
{
    return Samples(frame, frame + e->samples_per_frame);
}

bool any_nonzero(const SidVoice& voice, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (voice.output[i] != 0)
            return true;
    return false;
}

// Renders three frames of tune and checks each against mix_expected. With check_flag,
// also makes sure the other setting of the asymmetric flag would have shown.
void expect_mix(const ZsidTune& tune, Filter filter, int32_t cutoff_index, uint8_t asymmetric,
                bool check_flag)
{
    SidEngine* e = fixture_engine(tune);
    const int16_t start[4] = {100, -200, 300, -400};
    std::memcpy(e->filter_history, start, sizeof start);
    int16_t history[4];
    std::memcpy(history, start, sizeof history);
    const uint8_t routing = tune.frames[0].routing;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        int16_t before[4];
        std::memcpy(before, history, sizeof before);
        const Samples got = frame_copy(e, engine_render_frame(e));
        for (const SidVoice& voice : e->voices)
            ASSERT_TRUE(any_nonzero(voice, e->samples_per_frame)) << "the fixture's voices must sound";
        EXPECT_EQ(got, mix_expected(e, history, routing, filter, cutoff_index, asymmetric));
        EXPECT_EQ(std::memcmp(e->filter_history, history, sizeof history), 0) << "history";
        if (check_flag) {
            int16_t other[4];
            std::memcpy(other, before, sizeof other);
            EXPECT_NE(got, mix_expected(e, other, routing, filter, cutoff_index, uint8_t(!asymmetric)))
                << "the fixture cannot tell the asymmetric flag";
        }
    }
    engine_free(e);
}

// A voice that holds raw_sample with its envelope sustaining at 255, so that it
// outputs (raw_sample x 255) >> 8 on every sample of the next frames; its frames
// must carry control 0x31 (hold waveform 3, gate on) and envelope bytes 0x00, 0xF0.
void voice_hold(SidVoice* voice, int16_t raw_sample)
{
    voice->envelope_state = 3; // sustain
    voice->prev_control = 0x31;
    voice->prev_attack_decay = 0x00;
    voice->prev_sustain_release = 0xF0;
    voice->sustain_level = 255;
    voice->prev_sustain_level = 255;
    voice->last_level = 255;
    voice->delay_count = 0;
    voice->last_sample = raw_sample;
}

} // namespace

TEST_F(Render, RoutingChoosesFilterInputFilterAndFlag)
{
    struct Case {
        const char* name;
        uint8_t controls[3];
        uint8_t mode, routing;
        Filter filter;
        uint8_t asymmetric;
        bool check_flag;
    };
    const Case cases[] = {
        // No routed voice (low three bits 0): no filter, the plain sum, history kept.
        {"routing 0", {0x41, 0x21, 0x11}, 0x10, 0x00, Filter::none, 0, false},
        {"routing 0xF8", {0x41, 0x21, 0x11}, 0x10, 0xF8, Filter::none, 0, false},
        // Filter types 0 and 5 pass the routed voices unfiltered.
        {"routing 7 type 0", {0x41, 0x21, 0x11}, 0x00, 0x07, Filter::none, 0, false},
        {"routing 7 type 5", {0x41, 0x21, 0x11}, 0x50, 0x07, Filter::none, 0, false},
        // Two or three routed voices: flag 0 whatever the waveforms.
        {"routing 3 type 1", {0x41, 0x41, 0x41}, 0x10, 0x03, Filter::lowpass, 0, true},
        {"routing 6 type 7", {0x21, 0x41, 0x41}, 0x70, 0x06, Filter::lowpass, 0, true},
        // One routed voice: flag 1 when its control byte's top nibble is 0..4.
        {"routing 1 noise 0x81", {0x81, 0x21, 0x11}, 0x10, 0x01, Filter::lowpass, 0, true},
        {"routing 1 pulse 0x41", {0x41, 0x21, 0x11}, 0x10, 0x01, Filter::lowpass, 1, true},
        {"routing 1 pulse+triangle 0x51", {0x51, 0x21, 0x11}, 0x10, 0x01, Filter::lowpass, 0, true},
        {"routing 2 sawtooth type 3", {0x41, 0x21, 0x11}, 0x30, 0x02, Filter::lowpass, 1, true},
        // The routed voice alone decides, whichever it is: the two others stand in the
        // other class, so reading the wrong voice's waveform shows.
        {"routing 1 pulse, others noise", {0x41, 0x81, 0x81}, 0x10, 0x01, Filter::lowpass, 1, true},
        {"routing 2 sawtooth, others noise", {0x81, 0x21, 0x81}, 0x10, 0x02, Filter::lowpass, 1, true},
        {"routing 2 noise, others not", {0x21, 0x81, 0x11}, 0x10, 0x02, Filter::lowpass, 0, true},
        {"routing 4 triangle, others noise", {0x81, 0x81, 0x11}, 0x10, 0x04, Filter::lowpass, 1, true},
        {"routing 4 pulse+triangle, others not", {0x21, 0x11, 0x51}, 0x10, 0x04, Filter::lowpass, 0, true},
        // Mode bits 0..3 and 7 and routing bits 3..7 are ignored.
        {"routing 0xFC triangle mode 0xFF", {0x41, 0x21, 0x11}, 0xFF, 0xFC, Filter::lowpass, 1, true},
        {"routing 5 type 2", {0x41, 0x21, 0x11}, 0x20, 0x05, Filter::bandpass, 0, false},
        {"routing 1 type 4", {0x41, 0x21, 0x11}, 0x4F, 0x01, Filter::bandpass, 0, false},
        {"routing 0xFA type 6", {0x41, 0x21, 0x11}, 0xE0, 0xFA, Filter::bandpass, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_mix(sounding(3, c.controls, 1024, c.mode, c.routing), c.filter, 1024, c.asymmetric,
                   c.check_flag);
    }
}

TEST_F(Render, CutoffIsClampedTo2047)
{
    const uint8_t controls[3] = {0x41, 0x21, 0x11};
    struct Case { uint16_t cutoff; int32_t index; };
    for (const Case c : {Case{0, 0}, Case{1500, 1500}, Case{2047, 2047}, Case{2048, 2047}, Case{65535, 2047}}) {
        SCOPED_TRACE(c.cutoff);
        expect_mix(sounding(3, controls, c.cutoff, 0x10, 0x01), Filter::lowpass, c.index, 1, false);
    }
}

TEST_F(Render, VoiceSumsWrapAt16Bits)
{
    // Voice 1 holds 30000 and voice 2 holds 4000; voice 3 is silent.
    struct Case { uint8_t mode, routing; Filter filter; uint8_t asymmetric; };
    const Case cases[] = {
        {0x10, 0x00, Filter::none, 0},    // 30000 + 4000 in the plain sum
        {0x10, 0x03, Filter::lowpass, 0}, // ... in the filter's input
        // A filter output near 30000 plus the unrouted 4000; waveform 3 takes the flag.
        {0x10, 0x01, Filter::lowpass, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.routing));
        ZsidTune tune = fixture_tune(3);
        for (ZsidFrame& f : tune.frames) {
            for (int v = 0; v < 2; ++v) {
                f.voices[v].control = 0x31;
                f.voices[v].sustain_release = 0xF0;
            }
            f.mode = c.mode;
            f.routing = c.routing;
        }
        SidEngine* e = fixture_engine(tune);
        voice_hold(&e->voices[0], 30118); // x 255 >> 8 = 30000
        voice_hold(&e->voices[1], 4016);  // x 255 >> 8 = 4000
        int16_t history[4] = {0, 0, 0, 0};
        for (int frame = 0; frame < 3; ++frame) {
            const Samples got = frame_copy(e, engine_render_frame(e));
            ASSERT_EQ(e->voices[0].output[0], 30000);
            ASSERT_EQ(e->voices[1].output[0], 4000);
            if (c.filter == Filter::none) {
                EXPECT_EQ(got, Samples(640, -31536));
            }
            EXPECT_EQ(got, mix_expected(e, history, c.routing, c.filter, 0, c.asymmetric));
        }
        engine_free(e);
    }
}

TEST_F(Render, SampleChannelIsAddedAfterTheFilter)
{
    // Silent voices, everything routed through the low-pass: frame 0 without a trigger
    // gets the channel's one step of -12288 at its first sample, unfiltered.
    ZsidTune tune = fixture_tune(2);
    tune.flags = 0x03;
    tune.sample_data = {0x12, 0x34};
    for (ZsidFrame& f : tune.frames) {
        f.mode = 0x10;
        f.routing = 0x07;
    }
    SidEngine* e = fixture_engine(tune);
    const int32_t sample_cursor = e->sample_cursor;
    Samples expected(640, 0);
    expected[0] = -12288;
    EXPECT_EQ(frame_copy(e, engine_render_frame(e)), expected);
    EXPECT_EQ(e->sample_cursor, sample_cursor + 7);
    for (int16_t h : e->filter_history)
        EXPECT_EQ(h, 0); // the filter saw only silence
    engine_free(e);
}

TEST_F(Render, WithoutSamplesTheSampleColumnIsNeverRead)
{
    SidEngine* e = fixture_engine(fixture_tune(2)); // silent voices, flag bit 0 clear
    // Pointing far outside the image: any read would be out of bounds.
    e->sample_cursor = 1 << 30;
    e->sample_data_offset = 1 << 30;
    EXPECT_EQ(frame_copy(e, engine_render_frame(e)), Samples(640, 0));
    EXPECT_EQ(frame_copy(e, engine_render_frame(e)), Samples(640, 0)); // across the loop
    EXPECT_EQ(e->sample_cursor, 1 << 30);
    EXPECT_EQ(e->sample_data_offset, 1 << 30);
    engine_free(e);
}

TEST_F(Render, AFrameOfNoSamplesStillAdvancesEveryColumn)
{
    // The loader refuses tunes with 0 samples per frame, so the count is set by hand.
    ZsidTune tune = fixture_tune(4);
    tune.flags = 0x03;
    tune.sample_data = {0xAB, 0xCD};
    tune.frames[0].sample_command = 255;
    tune.frames[0].sample_start = 1;
    tune.frames[0].sample_end = 2;
    tune.frames[0].sample_period = 100;
    tune.frames[0].routing = 0x07;
    tune.frames[0].mode = 0x10;
    tune.frames[0].voices[0].control = 0x41;
    tune.frames[0].voices[0].frequency = 3000;
    SidEngine* e = fixture_engine(tune);
    e->samples_per_frame = 0;
    const SidEngine before = *e;
    engine_render_frame(e);
    EXPECT_EQ(e->current_frame, 1);
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v + 1);
        EXPECT_EQ(e->voices[v].control_cursor, before.voices[v].control_cursor + 1);
        EXPECT_EQ(e->voices[v].frequency_cursor, before.voices[v].frequency_cursor + 2);
        EXPECT_EQ(e->voices[v].pulse_cursor, before.voices[v].pulse_cursor + 2);
        EXPECT_EQ(e->voices[v].envelope_cursor, before.voices[v].envelope_cursor + 2);
    }
    EXPECT_EQ(e->voices[0].frequency, 3000);
    EXPECT_EQ(e->voices[0].prev_control, 0x41);
    EXPECT_EQ(e->filter_cursor, before.filter_cursor + 4);
    EXPECT_EQ(e->sample_cursor, before.sample_cursor + 7);
    // The trigger was read; the mix had no sample to spend time on.
    EXPECT_EQ(e->sample_pos, 1);
    EXPECT_EQ(e->sample_period, 100 * 256);
    EXPECT_EQ(e->sample_phase, 0);
    for (int16_t h : e->filter_history)
        EXPECT_EQ(h, 0);
    engine_free(e);
}

TEST_F(Render, TheLastFrameIsFollowedByTheLoopFrame)
{
    constexpr int N = 4;
    struct Case { int32_t loop_frame; int32_t next; };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{N - 1, N - 1}, Case{N, 0}, Case{N + 5, 0}}) {
        SCOPED_TRACE(c.loop_frame);
        ZsidTune tune = fixture_tune(N);
        tune.loop_frame = c.loop_frame;
        for (int k = 0; k < N; ++k) // each frame shows itself in voice 1's frequency
            tune.frames[size_t(k)].voices[0].frequency = uint16_t(1000 + k);
        SidEngine* e = fixture_engine(tune);
        const int32_t d = e->data_offset;
        std::vector<int32_t> rendered;
        for (int call = 0; call < N + 3; ++call) {
            engine_render_frame(e);
            rendered.push_back(e->voices[0].frequency - 1000);
            if (call == N - 1) {
                // Every cursor stands at the loop frame's entries, inside its column.
                const int32_t s = c.next;
                EXPECT_EQ(e->current_frame, s);
                for (int32_t v = 0; v < 3; ++v) {
                    const SidVoice& voice = e->voices[v];
                    EXPECT_EQ(voice.control_cursor, d + 7 * N * v + s);
                    EXPECT_EQ(voice.frequency_cursor, d + 7 * N * v + N + 2 * s);
                    EXPECT_EQ(voice.pulse_cursor, d + 7 * N * v + 3 * N + 2 * s);
                    EXPECT_EQ(voice.envelope_cursor, d + 7 * N * v + 5 * N + 2 * s);
                }
                EXPECT_EQ(e->filter_cursor, d + 21 * N + 4 * s);
            }
        }
        std::vector<int32_t> expected = {0, 1, 2, 3};
        int32_t k = c.next;
        while (expected.size() < size_t(N + 3)) {
            expected.push_back(k);
            k = k + 1 < N ? k + 1 : c.next;
        }
        EXPECT_EQ(rendered, expected);
        engine_free(e);
    }
}

// A mute leaves a voice (or the sample channel) out of the mix and changes nothing
// else: the busy tune, which routes every voice through both filters in turn and
// drives voice 3 by sync and ring from voice 2, renders muted exactly as the same
// tune with those voices silenced at their registers renders unmuted, sample for
// sample past its loop jump. A snapshot restored into a muted engine keeps the mute.
TEST_F(Render, MutedVoicesAreLeftOutOfTheMixAndNothingElse)
{
    const ZsidTune tune = busy_tune(400);
    const std::vector<uint8_t> full = fixture_file(tune);
    const auto render = [](const std::vector<uint8_t>& bytes, uint8_t mute) {
        SidEngine* e = engine_alloc();
        int frames = 0, samples = 0;
        EXPECT_EQ(zsid_open(e, bytes.data(), bytes.size(), &frames, &samples), ZSID_OK);
        e->mute = mute;
        Samples out;
        for (int f = 0; f < frames + 50; ++f) {
            const int16_t* frame = engine_render_frame(e);
            out.insert(out.end(), frame, frame + samples);
        }
        engine_free(e);
        return out;
    };
    const Samples unmuted = render(full, 0);
    for (const uint8_t mute : {1, 2, 4, 8, 5, 10, 15}) {
        SCOPED_TRACE("mute mask " + std::to_string(mute));
        const Samples muted = render(full, mute);
        const Samples silenced = render(fixture_file(tune_voices_silence(tune, mute)), 0);
        ASSERT_EQ(muted.size(), silenced.size());
        size_t differ = 0;
        while (differ < muted.size() && muted[differ] == silenced[differ])
            ++differ;
        EXPECT_EQ(differ, muted.size()) << "first differs at sample " << differ;
        EXPECT_NE(muted, unmuted); // what is muted did sound
    }

    SidEngine* source = fixture_engine(tune);
    SidEngine* target = fixture_engine(tune);
    for (int f = 0; f < 30; ++f)
        engine_render_frame(source);
    EngineSnapshot snapshot;
    engine_snapshot_take(source, &snapshot);
    target->mute = 2;
    engine_snapshot_restore(target, &snapshot);
    EXPECT_EQ(target->mute, 2);
    EXPECT_EQ(target->current_frame, 30);
    engine_free(source);
    engine_free(target);
}

// The sound of whole tunes, pinned: each example tune and each fixture tune of the
// streaming and renderer tests is rendered from load over every frame and 50 frames
// past its loop jump, and the samples (as 16-bit little-endian bytes) are hashed
// with 64-bit FNV-1a. The digests were recorded once, from the renderer that the
// exact-figure tests of every part of the engine confirm. Any change of sound
// anywhere fails here; when a change is meant, record the digests it prints.
TEST_F(Render, GoldenDigestsOfTheTunes)
{
    const std::map<std::string, uint64_t> golden = {
        {"examples/demo.zsid", 0x03a10af8e5ccb81fu},
        {"examples/short60.zsid", 0xd8efcb53b89d7800u},
        {"sounding_tune(300)", 0x6bd45fc0d813e260u},
        {"busy_tune(400)", 0xed6bba89536e92d1u},
    };
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(TARNWELL_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".zsid")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files["examples/" + entry.path().filename().string()] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(files.size(), 2u);
    files["sounding_tune(300)"] = fixture_file(sounding_tune(300));
    files["busy_tune(400)"] = fixture_file(busy_tune(400));

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        SidEngine* e = engine_alloc();
        int frames = 0, samples = 0;
        ASSERT_EQ(zsid_open(e, bytes.data(), bytes.size(), &frames, &samples), ZSID_OK);
        uint64_t hash = 0xcbf29ce484222325u;
        for (int f = 0; f < frames + 50; ++f) {
            const int16_t* frame = engine_render_frame(e);
            for (int i = 0; i < samples; ++i)
                for (const uint8_t byte : {uint8_t(frame[i]), uint8_t(uint16_t(frame[i]) >> 8)}) {
                    hash ^= byte;
                    hash *= 0x100000001b3u;
                }
        }
        engine_free(e);
        char shown[32];
        std::snprintf(shown, sizeof shown, "0x%016" PRIx64, hash);
        const auto it = golden.find(name);
        ASSERT_NE(it, golden.end()) << "no digest recorded for " << name << "; this render gives " << shown;
        EXPECT_EQ(it->second, hash) << name << " sounds different: its render now gives " << shown;
    }
}
