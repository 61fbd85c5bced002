// The importer on small .sid tunes of our own (tests/support/sid_fixture.h): header
// refusals, register mapping, one frame per player call on each kind of timing, the
// loop search, "no sound", the warning line, and the late envelope starts, whose
// event-stepped model is also checked against a cycle-by-cycle one. And the
// Songlengths reader's entries.
#include "lib/import/envelope_delay.h"
#include "lib/import/import_stop.h"
#include "lib/import/sid_emulation.h"
#include "lib/import/sid_header.h"
#include "lib/import/sid_import.h"
#include "lib/import/songlengths.h"
#include "support/sid_fixture.h"

#include <gtest/gtest.h>
#include <sidplayfp/SidTune.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace {

SidImport import_fixture(const SidFixture& f, double seconds, unsigned song = 0)
{
    const std::vector<uint8_t> bytes = sid_fixture_build(f);
    SidImportOptions options;
    options.seconds = seconds;
    options.song = song;
    SidImport im;
    sid_import(bytes.data(), bytes.size(), options, &im);
    return im;
}

SidFixture fixture_with(std::vector<uint8_t> code)
{
    SidFixture f;
    f.code = std::move(code);
    return f;
}

// Voice 1's frequency high byte as the tune wrote it, undoing the clock scaling.
int written_high(const ZsidFrame& frame, double clock)
{
    return int(std::lround(frame.voices[0].frequency * 982750.0 / clock / 256.0));
}

TEST(SidImport, HeaderRefusalsNameTheCheck)
{
    using FixtureChange = void (*)(SidFixture*);
    using ByteChange = void (*)(std::vector<uint8_t>*);
    struct Case {
        const char* what;
        FixtureChange fixture; // before the file is built, or null
        ByteChange bytes;      // on the built file, or null
        int result;
    };
    const Case cases[] = {
        {"not a sid", nullptr, [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }, SID_HEADER_NOT_SID},
        {"truncated", nullptr, [](std::vector<uint8_t>* b) { b->resize(60); }, SID_HEADER_TRUNCATED},
        {"three bytes", nullptr, [](std::vector<uint8_t>* b) { b->resize(3); }, SID_HEADER_TRUNCATED},
        {"version 5", nullptr, [](std::vector<uint8_t>* b) { (*b)[5] = 5; }, SID_HEADER_BAD_VERSION},
        {"offset of version 1", nullptr, [](std::vector<uint8_t>* b) { (*b)[7] = 0x76; }, SID_HEADER_BAD_OFFSET},
        {"no data", nullptr, [](std::vector<uint8_t>* b) { b->resize(0x7C); }, SID_HEADER_NO_DATA},
        {"embedded address cut", [](SidFixture* f) { f->load = 0; f->code.clear(); },
         [](std::vector<uint8_t>* b) { b->pop_back(); }, SID_HEADER_NO_DATA},
        {"load past 64 KiB", [](SidFixture* f) { f->load = 0xFF80; f->init = 0xFF80; }, nullptr,
         SID_HEADER_LOAD_PAST_END},
        {"no songs", [](SidFixture* f) { f->songs = 0; }, nullptr, SID_HEADER_BAD_SONGS},
        {"start song past the songs", [](SidFixture* f) { f->songs = 2; f->start_song = 3; }, nullptr,
         SID_HEADER_BAD_SONGS},
        {"init outside the data", [](SidFixture* f) { f->init = 0x2000; }, nullptr, SID_HEADER_BAD_ADDRESS},
        {"RSID with its address in the header", [](SidFixture* f) { f->rsid = true; f->play = 0; }, nullptr,
         SID_HEADER_BAD_ADDRESS},
        {"BASIC", [](SidFixture* f) { f->rsid = true; f->load = 0; f->play = 0; f->flags |= 2; }, nullptr,
         SID_HEADER_BASIC},
    };
    for (const Case& c : cases) {
        SidFixture f = fixture_with(sid_program_counter());
        if (c.fixture)
            c.fixture(&f);
        std::vector<uint8_t> bytes = sid_fixture_build(f);
        if (c.bytes)
            c.bytes(&bytes);
        SidHeader header;
        EXPECT_EQ(sid_header_parse(bytes.data(), bytes.size(), &header), c.result) << c.what;
        SidImport im;
        EXPECT_FALSE(sid_import(bytes.data(), bytes.size(), SidImportOptions(), &im)) << c.what;
        EXPECT_EQ(im.error, sid_header_result_text(c.result)) << c.what;
    }
}

TEST(SidImport, HeaderFormsThatLoad)
{
    SidFixture v1 = fixture_with(sid_program_counter());
    v1.version = 1;
    SidFixture embedded = fixture_with(sid_program_counter());
    embedded.load = 0;
    embedded.start_song = 0; // means song 1
    for (const SidFixture& f : {v1, embedded}) {
        const std::vector<uint8_t> bytes = sid_fixture_build(f);
        SidHeader header;
        ASSERT_EQ(sid_header_parse(bytes.data(), bytes.size(), &header), SID_HEADER_OK);
        EXPECT_EQ(header.load_address, 0x1000u);
        EXPECT_EQ(header.start_song, 1u);
        EXPECT_EQ(header.data_bytes, 0x100u);
        const SidImport im = import_fixture(f, 2);
        EXPECT_TRUE(im.error.empty()) << im.error;
        EXPECT_GT(im.tune.frames.size(), 90u);
    }
}

TEST(SidImport, RegistersMapToTheColumns)
{
    const uint8_t regs[25] = {
        0x34, 0x12, 0xBC, 0x0A, 0x41, 0x5A, 0xC3, // voice 1: freq $1234, pulse $0ABC, pulse+gate
        0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x00, 0xF0, // voice 2: freq $FFFF (scaled past 16 bits)
        0x00, 0x01, 0x00, 0x08, 0x21, 0x09, 0x00, // voice 3: freq $0100, pulse $0800
        0x05, 0x80,                               // cutoff: low 3 bits 5, high byte $80
        0xF3,                                     // resonance 15, voices 1 and 2 filtered
        0x1F,                                     // low-pass, volume 15
    };
    SidFixture f = fixture_with(sid_program_registers(regs));
    f.title = "Caf\xE9 del Mar";  // Latin-1 bytes stay as they are
    const SidImport im = import_fixture(f, 2);
    ASSERT_TRUE(im.error.empty()) << im.error;
    ASSERT_EQ(im.tune.frames.size(), 1u) << "a still stream is one looping frame";
    EXPECT_TRUE(im.looped);
    EXPECT_EQ(im.tune.loop_frame, 0);
    const ZsidFrame& z = im.tune.frames[0];
    EXPECT_EQ(z.voices[0].frequency, 4672); // 4660 x 985248 / 982750 = 4671.85
    EXPECT_EQ(z.voices[1].frequency, 65535);
    EXPECT_EQ(z.voices[2].frequency, 257);  // 256.65
    EXPECT_EQ(z.voices[0].pulse, 0x0AB0);
    EXPECT_EQ(z.voices[2].pulse, 0x0800);
    EXPECT_EQ(z.voices[0].control, 0x41);
    EXPECT_EQ(z.voices[0].attack_decay, 0x5A);
    EXPECT_EQ(z.voices[0].sustain_release, 0xC3);
    EXPECT_EQ(z.cutoff, 0x405);
    EXPECT_EQ(z.mode, 0x10);
    EXPECT_EQ(z.routing, 3);
    EXPECT_EQ(im.tune.title, "Caf\xE9 del Mar");
    EXPECT_EQ(im.tune.composer, "Tarnwell tests");
    EXPECT_EQ(im.tune.copyright, "2026 Tarnwell");
    EXPECT_EQ(im.tune.flags, 0);
    EXPECT_EQ(im.tune.timer, 19606); // 19656 PAL cycles
    EXPECT_EQ(im.lost, "resonance");
}

// Registers a tune never writes read 0, also when an earlier import in the same
// process left other values behind, and whether the clearing stub goes after the
// data, before it (data up to the top of memory), or nowhere (no room either side).
TEST(SidImport, UnwrittenRegistersReadZero)
{
    const uint8_t busy[25] = {0x34, 0x12, 0xBC, 0x0A, 0x41, 0x5A, 0xC3, 1, 2, 3, 4, 5, 6, 7,
                              8, 9, 10, 11, 12, 13, 14, 0x05, 0x80, 0xF3, 0x1F};
    struct Case {
        const char* what;
        uint16_t load;
        size_t pad_before; // zero bytes before the program, which stays at $1000
        size_t size;       // whole data size
    };
    const Case cases[] = {
        {"stub after the data", 0x1000, 0, 0x100},
        {"stub before the data", 0x1000, 0, 0xF000},
        {"no room for the stub", 0x0800, 0x800, 0xF800},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(import_fixture(fixture_with(sid_program_registers(busy)), 1).error.empty());
        SidFixture f;
        f.load = c.load;
        f.code.assign(c.pad_before, 0);
        const std::vector<uint8_t> program = sid_program_counter();
        f.code.insert(f.code.end(), program.begin(), program.end());
        f.code.resize(c.size, 0);
        const SidImport im = import_fixture(f, 2);
        ASSERT_TRUE(im.error.empty()) << c.what << ": " << im.error;
        ASSERT_GT(im.tune.frames.size(), 90u) << c.what;
        const ZsidFrame& z = im.tune.frames[50];
        EXPECT_EQ(written_high(z, 985248), written_high(im.tune.frames[0], 985248) + 50) << c.what;
        EXPECT_EQ(z.voices[0].attack_decay, 0) << c.what;
        EXPECT_EQ(z.voices[0].pulse, 0) << c.what;
        EXPECT_EQ(z.voices[1].frequency, 0) << c.what;
        EXPECT_EQ(z.cutoff, 0) << c.what;
        EXPECT_EQ(z.routing, 0) << c.what;
        EXPECT_EQ(im.lost, "") << c.what;
    }
}

TEST(SidImport, LossesAreNamed)
{
    struct Case {
        uint8_t control, mode;
        uint16_t flags;
        uint8_t second_sid;
        const char* lost;
    };
    const Case cases[] = {
        {0x41, 0x1F, 0x14, 0, ""},
        {0x61, 0x1F, 0x14, 0, "combined waveforms"},
        {0x41, 0x4F, 0x14, 0, "high-pass filter"},
        {0x41, 0x5F, 0x14, 0, "notch filter"},
        {0x41, 0x9F, 0x14, 0, "voice 3 off"},
        {0x41, 0x1F, 0x24, 0, "8580 behaviour"},
        {0x41, 0x1F, 0x14, 0x42, "1 further chip (only the first is imported)"},
    };
    for (const Case& c : cases) {
        uint8_t regs[25] = {};
        regs[1] = 0x10;
        regs[4] = c.control;
        regs[0x17] = 0x01;
        regs[0x18] = c.mode;
        SidFixture f = fixture_with(sid_program_registers(regs));
        f.flags = c.flags;
        if (c.second_sid) {
            f.version = 3;
            f.second_sid = c.second_sid;
        }
        const SidImport im = import_fixture(f, 1);
        ASSERT_TRUE(im.error.empty()) << im.error;
        EXPECT_EQ(im.lost, c.lost);
    }
}

// One frame per player call, on each kind of timing: the counter the tune writes
// goes up by exactly one from frame to frame.
TEST(SidImport, OneFramePerCall)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint32_t speed;
        uint16_t flags;
        double clock;
        int timer;
        uint16_t play = 0x1020;
    };
    const Case cases[] = {
        {"PAL screen refresh", sid_program_counter(), 0, 0x14, 985248, 19606},
        {"NTSC screen refresh", sid_program_counter(), 0, 0x18, 1022727, 16427}, // 17095 cycles
        {"CIA at the default timer", sid_program_counter(), 1, 0x14, 985248, 16380}, // 16422
        {"CIA twice per frame", sid_program_counter_cia(9828), 1, 0x14, 985248, 9803},
        {"CIA, 41 Hz", sid_program_counter_cia(24000), 1, 0x14, 985248, 23939},
        {"CIA twice per frame, writes spread over the call", sid_program_counter_cia_spread(9828), 1, 0x14,
         985248, 9803},
        {"own interrupt on CIA twice per frame, no play address", sid_program_counter_own_interrupt(9828), 0,
         0x14, 985248, 9803, 0},
    };
    for (const Case& c : cases) {
        SidFixture f = fixture_with(c.code);
        f.speed = c.speed;
        f.flags = c.flags;
        f.play = c.play;
        const SidImport im = import_fixture(f, 4);
        ASSERT_TRUE(im.error.empty()) << c.what << ": " << im.error;
        EXPECT_TRUE(im.period_found) << c.what;
        EXPECT_EQ(im.tune.timer, c.timer) << c.what;
        const std::vector<ZsidFrame>& frames = im.tune.frames;
        ASSERT_GT(frames.size(), 100u) << c.what;
        // The init's frame, with the first call or before it, then one call per frame.
        // (A tune that sets its timer in init gets its first call only when the
        // timer's earlier count runs out: a frame may pass before it.)
        size_t first = 0;
        while (first < 3 && written_high(frames[first], c.clock) == 0)
            ++first;
        EXPECT_EQ(written_high(frames[first], c.clock), 1) << c.what;
        int steps = 0;
        for (size_t k = first + 1; k < frames.size(); ++k) {
            const int expected = (written_high(frames[k - 1], c.clock) + 1) & 255;
            steps += written_high(frames[k], c.clock) == expected;
        }
        EXPECT_EQ(steps, int(frames.size() - first) - 1) << c.what;
    }
}

TEST(SidImport, LoopFrameWhereTheStreamRepeats)
{
    // Still from the call that writes 100 on: one frame, looped.
    const SidImport still = import_fixture(fixture_with(sid_program_count_to_100()), 5);
    ASSERT_TRUE(still.looped);
    const int32_t at = still.tune.loop_frame;
    ASSERT_EQ(still.tune.frames.size(), size_t(at) + 1);
    EXPECT_EQ(written_high(still.tune.frames[size_t(at)], 985248), 100);
    EXPECT_EQ(written_high(still.tune.frames[size_t(at) - 1], 985248), 99);

    // The counter repeats every 256 calls: seen twice in 12 s, not in 10 s.
    const SidImport twice = import_fixture(fixture_with(sid_program_counter()), 12);
    ASSERT_TRUE(twice.looped);
    EXPECT_EQ(twice.loop_period, 256);
    EXPECT_EQ(twice.tune.frames.size(), size_t(twice.tune.loop_frame) + 256);
    EXPECT_LT(twice.tune.loop_frame, 256);
    // Cut during the held value of its fourth round (251 frames): the song's own
    // repeat, not the held value's last frames.
    const SidImport held = import_fixture(fixture_with(sid_program_held_note()), 5);
    ASSERT_TRUE(held.looped);
    EXPECT_EQ(held.loop_period, 64);
    EXPECT_LT(held.tune.loop_frame, 64);
    // Cut during the held value of its second round (121 frames): no repeat yet,
    // and nine equal frames at the cut are none.
    const SidImport cut = import_fixture(fixture_with(sid_program_held_note()), 2.4);
    EXPECT_FALSE(cut.looped);
    EXPECT_EQ(cut.tune.loop_frame, 0);
    EXPECT_EQ(cut.tune.frames.size(), size_t(std::ceil(2.4 * 985248.0 / 19656)));
    const SidImport once = import_fixture(fixture_with(sid_program_counter()), 10);
    EXPECT_FALSE(once.looped);
    EXPECT_EQ(once.tune.loop_frame, 0);
    EXPECT_EQ(once.tune.frames.size(), size_t(std::ceil(10 * 985248.0 / 19656)));
}

TEST(SidImport, RefusedWhenNothingSounds)
{
    for (const auto& code : {sid_program_silent(), sid_program_hang()}) {
        const SidImport im = import_fixture(fixture_with(code), 30);
        EXPECT_EQ(im.error, "no sound: the tune started no note in 20 s");
    }
    SidFixture two = fixture_with(sid_program_counter());
    two.songs = 2;
    const SidImport out_of_range = import_fixture(two, 1, 3);
    EXPECT_EQ(out_of_range.error, "subtune 3 out of range: the tune has 2 songs");
    const SidImport second = import_fixture(two, 1, 2);
    EXPECT_TRUE(second.error.empty()) << second.error;
    EXPECT_EQ(second.song, 2u);
}

// A stop asked for while the import runs (the player's Ctrl+C during a long
// recording): the emulation runs no slice after the yes, every ask of the passes
// after it is honoured, and the import says it was stopped.
TEST(SidImport, StopGivesUpWhereItIsAsked)
{
    sid_emulation_prepare(); // else the first run of the process also asks while the tables are built
    SidFixture f = fixture_with(sid_program_counter_cia(9828)); // the period search runs too
    f.speed = 1;
    const std::vector<uint8_t> bytes = sid_fixture_build(f);
    SidEmulationInput input;
    input.bytes = bytes.data();
    input.size = bytes.size();
    input.seconds = 20.2;
    for (const int k : {1, 2, 40}) {
        int asks = 0;
        ImportStop stop{[&] { return ++asks == k; }};
        input.stop = &stop;
        SidEmulation run;
        EXPECT_FALSE(sid_emulation_run(input, &run)) << k;
        EXPECT_TRUE(run.given_up) << k;
        EXPECT_EQ(run.error, "the import was stopped") << k;
        EXPECT_EQ(asks, k);
        EXPECT_EQ(run.slices.size(), size_t(k - 1) * IMPORT_STOP_SLICES) << k;
    }

    SidImportOptions options;
    options.seconds = 20;
    int asks = 0;
    options.stop = [&] { return ++asks == 3; };
    SidImport whole;
    EXPECT_FALSE(sid_import(bytes.data(), bytes.size(), options, &whole));
    EXPECT_TRUE(whole.stopped);
    EXPECT_EQ(whole.error, "the import was stopped");

    input.stop = nullptr;
    SidEmulation run;
    ASSERT_TRUE(sid_emulation_run(input, &run)) << run.error;
    SidHeader header;
    ASSERT_EQ(sid_header_parse(bytes.data(), bytes.size(), &header), SID_HEADER_OK);
    int total = 0;
    options.stop = [&] { return ++total == 0; };
    SidImport im;
    ASSERT_TRUE(sid_import_convert(header, run, options, &im)) << im.error;
    EXPECT_FALSE(im.stopped);
    // The period search over 34001 candidates asks every 1024, then each pass.
    EXPECT_GT(total, 34);
    for (int k = 1; k <= total; ++k) {
        asks = 0;
        options.stop = [&] { return ++asks == k; };
        SidImport given_up;
        EXPECT_FALSE(sid_import_convert(header, run, options, &given_up)) << "ask " << k << " of " << total;
        EXPECT_TRUE(given_up.stopped) << k;
        EXPECT_EQ(given_up.error, "the import was stopped") << k;
        EXPECT_EQ(asks, k);
    }
}

// The decay leaves the rate counter anywhere below 977; a release at rate 0 (period
// 9) must first wrap it: about 32000 cycles late, so index 15 and then 1 more.
TEST(SidImport, LateReleaseGetsDelayIndices)
{
    const SidImport im = import_fixture(fixture_with(sid_program_gate_every_8()), 4);
    ASSERT_TRUE(im.error.empty()) << im.error;
    const std::vector<ZsidFrame>& frames = im.tune.frames;
    int falls = 0;
    int rises = 0;
    for (size_t k = 1; k + 1 < frames.size(); ++k) {
        const bool was = frames[k - 1].voices[0].control & 1;
        const bool is = frames[k].voices[0].control & 1;
        const int index = frames[k].voices[0].pulse & 15;
        if (was && !is) {
            ++falls;
            EXPECT_EQ(index, 15) << "frame " << k;
            EXPECT_EQ(frames[k + 1].voices[0].pulse & 15, 1) << "frame " << k + 1;
        } else if (!was && is) {
            ++rises;
            EXPECT_EQ(index, 0) << "the attack after a finished release is on time, frame " << k;
        }
    }
    EXPECT_GT(falls, 5);
    EXPECT_GT(rises, 5);
    EXPECT_EQ(im.delayed_starts, falls);
}

// A cycle-by-cycle envelope, the slow and plain form of the same rules.
struct CycleEnvelope {
    ChipEnvelope e;
    void run(uint8_t ad, uint8_t sr, int64_t cycles)
    {
        static const int period_of[16] = {9, 32, 63, 95, 149, 220, 267, 313, 392, 977, 1954, 3126, 3907, 11720, 19532, 31251};
        for (int64_t i = 0; i < cycles; ++i) {
            const int period = period_of[e.state == 0 ? ad >> 4 : e.state == 1 ? ad & 15 : sr & 15];
            e.rate_counter = (e.rate_counter + 1) & 0x7FFF;
            if (e.rate_counter != period)
                continue;
            e.rate_counter = 0;
            if (e.state == 0) {
                if (++e.level >= 255)
                    e.level = 255, e.state = 1, e.exp_counter = 0;
                continue;
            }
            if (e.frozen_zero)
                continue;
            const int l = e.level;
            const int exp = l >= 94 ? 1 : l >= 55 ? 2 : l >= 27 ? 4 : l >= 15 ? 8 : l >= 7 ? 16 : l >= 1 ? 30 : 1;
            if (++e.exp_counter < exp)
                continue;
            e.exp_counter = 0;
            if (e.state == 1 && e.level == (sr >> 4) * 17)
                continue;
            if (e.level > 0 && --e.level == 0)
                e.frozen_zero = true;
        }
    }
};

TEST(EnvelopeDelay, EventSteppedModelMatchesCycleByCycle)
{
    std::mt19937 random(13);
    for (int trial = 0; trial < 40; ++trial) {
        ChipEnvelope fast;
        CycleEnvelope slow;
        for (int frame = 0; frame < 30; ++frame) {
            const uint8_t ad = uint8_t(random());
            const uint8_t sr = uint8_t(random());
            const bool gate = random() % 3 != 0;
            EXPECT_EQ(chip_envelope_gate(&fast, gate), chip_envelope_gate(&slow.e, gate));
            const int64_t cycles = 1 + random() % 40000;
            chip_envelope_run(&fast, ad, sr, cycles);
            slow.run(ad, sr, cycles);
            ASSERT_EQ(fast.level, slow.e.level) << "trial " << trial << " frame " << frame;
            ASSERT_EQ(fast.state, slow.e.state) << "trial " << trial << " frame " << frame;
            ASSERT_EQ(fast.rate_counter, slow.e.rate_counter) << "trial " << trial << " frame " << frame;
            ASSERT_EQ(fast.exp_counter, slow.e.exp_counter) << "trial " << trial << " frame " << frame;
        }
    }
}

// The delay indices placed on the writes of hard-restart schemes hold the engine
// until the cycle at which the cycle-by-cycle envelope takes its first step after
// each gate edge, to within half a delay step (the first note included: its release
// rate rises from the power-on 0 with the gate-on, so a rate-0 attack waits for the
// wrap). Frames of 19656 cycles; each call writes the envelope bytes, then
// ENVELOPE_WRITE_LEAD cycles later the control byte; the first call comes 5000 cycles
// after power-on, the later ones 500 cycles into their frames.
TEST(EnvelopeDelay, HoldsEndWhereTheChipFirstSteps)
{
    struct Case {
        const char* name;
        uint8_t ad, sr;          // the note's envelope bytes
        int on, off;             // frames gated on, then off
        uint8_t off_ad, off_sr;  // the envelope bytes while off (a hard restart writes 0)
        int notes;
    };
    const Case cases[] = {
        {"gate-only restart, attack at rate 0 after a release at rate 10", 0x0A, 0x9A, 4, 2, 0x0A, 0x9A, 6},
        {"full hard restart, ADSR 0 and gate off for two frames", 0x0A, 0x8A, 4, 2, 0x00, 0x00, 6},
        {"release to level 0, then a long rest", 0x09, 0x00, 8, 8, 0x09, 0x00, 4},
        {"slow release rate 15 cut by the next note", 0x08, 0xAF, 3, 1, 0x08, 0xAF, 8},
        {"attack rate 4 from power-on: its period outlasts the write lead", 0x48, 0xAA, 5, 3, 0x48, 0xAA, 3},
    };
    constexpr int64_t FRAME = 19656;
    for (const Case& c : cases) {
        std::vector<EnvelopeFrame> history;
        for (int n = 0; n < c.notes; ++n) {
            for (int f = 0; f < c.on + c.off; ++f) {
                EnvelopeFrame h;
                h.frame_cycle = int64_t(history.size()) * FRAME;
                h.call_cycle = history.empty() ? 5000 : h.frame_cycle + 500;
                const bool on = f < c.on;
                h.regs[4] = on ? 0x21 : 0x20;
                h.regs[5] = on ? c.ad : c.off_ad;
                h.regs[6] = on ? c.sr : c.off_sr;
                history.push_back(h);
            }
        }
        std::vector<ZsidFrame> frames(history.size());
        envelope_delay_apply(history, &frames);
        // Where the engine's hold ends after each frame: indices add up, and a hold
        // still running carries on.
        std::vector<int64_t> hold_end(frames.size());
        int64_t held = 0;
        for (size_t j = 0; j < frames.size(); ++j) {
            if (const int index = frames[j].voices[0].pulse & 15)
                held = std::max(held, history[j].frame_cycle) + index * 2048;
            hold_end[j] = held;
        }

        // The chip, cycle by cycle from power-on: the cycle of the first step after each edge.
        CycleEnvelope chip;
        int64_t now = 0;
        uint8_t ad = 0;
        uint8_t sr = 0;
        for (size_t k = 0; k < history.size(); ++k) {
            const EnvelopeFrame& h = history[k];
            chip.run(ad, sr, h.call_cycle - now);
            ad = h.regs[5];
            sr = h.regs[6];
            chip.run(ad, sr, ENVELOPE_WRITE_LEAD);
            now = h.call_cycle + ENVELOPE_WRITE_LEAD;
            const int level_before = chip.e.level;
            if (!chip_envelope_gate(&chip.e, h.regs[4] & 1) || (chip.e.state == 2 && level_before == 0))
                continue;
            CycleEnvelope probe = chip;
            int64_t onset = now;
            while (probe.e.level == level_before && onset < now + 40000) {
                probe.run(ad, sr, 1);
                ++onset;
            }
            size_t last = k; // the last frame before the next edge
            while (last + 1 < frames.size() && (history[last + 1].regs[4] & 1) == (h.regs[4] & 1))
                ++last;
            EXPECT_NEAR(double(std::max(hold_end[last], h.frame_cycle)), double(std::max(onset, h.frame_cycle)), 1024.0)
                << c.name << ", frame " << k;
        }
    }
}

} // namespace

#include "fuzz/sid_check.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Every kept input of the .sid fuzzer (seeds and regressions) through the same checks.
TEST(SidImport, FuzzInputsImportOrAreRefused)
{
    int imported = 0;
    int seen = 0;
    for (const char* kind : {"corpus", "regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(TARNWELL_SOURCE_DIR "/fuzz") / kind / "sid";
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            imported += sid_check_input(bytes.data(), bytes.size());
            ++seen;
        }
    }
    EXPECT_GE(seen, 4) << "the seed corpus is in fuzz/corpus/sid";
    EXPECT_GE(imported, 3);
}

// The fuzzer's -max_len is the largest file the header checks take: 64 KiB loaded
// at $0000 passes them, one byte more does not, and the full-size tune goes through
// the fuzzer's checks on to the emulation (which finds no room for its driver).
TEST(SidImport, FuzzInputsReachTheLargestSid)
{
    SidFixture f = fixture_with(sid_program_counter());
    f.load = 0;
    std::vector<uint8_t> bytes = sid_fixture_build(f);
    const size_t data_at = 0x7C;
    std::vector<uint8_t> code(bytes.begin() + long(data_at) + 2, bytes.end());
    bytes.resize(data_at);
    bytes.push_back(0x00); // load address $0000, little-endian
    bytes.push_back(0x00);
    bytes.resize(SID_CHECK_MAX_BYTES, 0);
    std::copy(code.begin(), code.end(), bytes.begin() + long(data_at) + 2 + 0x1000);
    SidHeader header;
    EXPECT_EQ(sid_header_parse(bytes.data(), bytes.size(), &header), SID_HEADER_OK);
    EXPECT_EQ(header.data_bytes, 0x10000u);
    sid_check_input(bytes.data(), bytes.size()); // aborts on a broken promise
    SidImportOptions options;
    options.seconds = SID_CHECK_SECONDS;
    SidImport im;
    EXPECT_FALSE(sid_import(bytes.data(), bytes.size(), options, &im));
    EXPECT_EQ(im.error.rfind("the emulation refused the tune: ", 0), 0u) << im.error;
    bytes.push_back(0);
    EXPECT_EQ(sid_header_parse(bytes.data(), bytes.size(), &header), SID_HEADER_LOAD_PAST_END);
}

} // namespace

namespace {

// A Songlengths file of text, in a temporary file; its path.
std::string songlengths_write(const std::string& text)
{
    char path[] = "/tmp/tarnwell-songlengths-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    return path;
}

} // namespace

// Each song's length by its place in the entry of the tune's MD5 (any case of hex),
// with fractions of a second and attributes; a song past the entry, or a tune with
// no entry, has none. A line that is no entry refuses the file with its number.
TEST(Songlengths, EachSongsLengthFromItsEntry)
{
    SidFixture f = fixture_with(sid_program_counter());
    f.songs = 4;
    const std::vector<uint8_t> bytes = sid_fixture_build(f);
    SidTune tune(bytes.data(), uint_least32_t(bytes.size()));
    ASSERT_TRUE(tune.getStatus());
    std::string md5 = tune.createMD5New();
    for (char& c : md5)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string path = songlengths_write("[Database]\r\n; a comment\r\n" + std::string(32, '0') +
                                               "=9:59\r\n" + md5 + "=0:07 1:02.5 0:03.025(G)\r\n");
    std::string why;
    Songlengths* db = songlengths_open(path.c_str(), &why);
    ASSERT_NE(db, nullptr) << why;
    const struct {
        unsigned song;
        double seconds;
    } cases[] = {{1, 7}, {2, 62.5}, {3, 3.025}, {4, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(songlengths_seconds(db, bytes.data(), bytes.size(), c.song), c.seconds) << c.song;
    f.title = "Another tune";
    const std::vector<uint8_t> other = sid_fixture_build(f);
    EXPECT_EQ(songlengths_seconds(db, other.data(), other.size(), 1), 0);
    songlengths_close(db);
    std::remove(path.c_str());

    const std::string damaged = songlengths_write("[Database]\n" + md5 + "=0:07\n" + md5 + "=soon\n");
    EXPECT_EQ(songlengths_open(damaged.c_str(), &why), nullptr);
    EXPECT_NE(why.find("line 3 is neither an entry"), std::string::npos) << why;
    std::remove(damaged.c_str());
}
