// The import that runs while its tune plays (lib/import/sid_stream.h), on the fixture
// tunes: what an engine renders from the stream's image, frame by frame as the
// frames become ready, is sample for sample what the whole import's tune renders,
// through its loop and beyond the recording's end; no frame a loop replaces is
// ready before the loop is known; and a stop ends the import at once. Every wait
// here waits until the stream says so, never for a time, so the tests hold on a
// machine whose every core is busy.
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/import/sid_import.h"
#include "lib/import/sid_stream.h"
#include "support/sid_fixture.h"
#include "support/sid_hold.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

SidEngine* engine_from_image(uint8_t* image, uint32_t size)
{
    SidEngine* engine = engine_alloc();
    EXPECT_EQ(zsid_image_open(engine, image, size), ZSID_OK);
    return engine;
}

std::vector<int16_t> render_tune(const ZsidTune& tune, int64_t frames)
{
    const std::vector<uint8_t> built = zsid_image_build(tune);
    uint8_t* image = static_cast<uint8_t*>(std::malloc(built.size()));
    std::memcpy(image, built.data(), built.size());
    SidEngine* engine = engine_from_image(image, uint32_t(built.size()));
    std::vector<int16_t> out;
    for (int64_t k = 0; k < frames; ++k) {
        const int16_t* samples = engine_render_frame(engine);
        out.insert(out.end(), samples, samples + engine->samples_per_frame);
    }
    engine_free(engine);
    return out;
}

SidImport import_whole(const std::vector<uint8_t>& bytes, double seconds)
{
    SidImportOptions options;
    options.seconds = seconds;
    SidImport im;
    EXPECT_TRUE(sid_import(bytes.data(), bytes.size(), options, &im)) << im.error;
    return im;
}

SidFixture fixture_for(std::vector<uint8_t> code, uint32_t speed = 0)
{
    SidFixture f;
    f.code = std::move(code);
    f.speed = speed;
    return f;
}

struct StreamCase {
    const char* name;
    SidFixture fixture;
    double seconds;
};

std::vector<StreamCase> stream_cases()
{
    return {
        // Registers that repeat every 256 calls, the gate flipping every 8 with
        // late releases: a loop whose repeats carry other delays than its first pass.
        {"loop with late starts", fixture_for(sid_program_gate_every_8()), 16},
        // The same song cut before its second round: no loop, every frame kept.
        {"no loop", fixture_for(sid_program_gate_every_8()), 7},
        // Two calls a frame on CIA 1 timer A: the period measured.
        {"timer", fixture_for(sid_program_counter_cia(9828), 1), 9},
        // Shorter than the clock's first seconds: made only at the end.
        {"short", fixture_for(sid_program_held_note()), 2.4},
    };
}

class ThreadSidStream : public ::testing::Test {
protected:
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }
};

// The player's way: the engine renders each frame once the stream says it is
// ready, and waits for it otherwise; on through the image's end and its loop.
TEST_F(ThreadSidStream, FramesPlayAsTheWholeImportsTune)
{
    for (const StreamCase& c : stream_cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = sid_fixture_build(c.fixture);
        const SidImport whole = import_whole(bytes, c.seconds);
        SidImportOptions options;
        options.seconds = c.seconds;
        std::string why;
        SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
        ASSERT_NE(stream, nullptr) << why;
        ASSERT_TRUE(sid_stream_wait(stream, 0, 600000)) << sid_stream_error(stream);
        uint32_t size = 0;
        uint8_t* image = sid_stream_image_take(stream, &size);
        ASSERT_NE(image, nullptr);
        SidEngine* engine = engine_from_image(image, size);
        const int32_t length = sid_stream_length(stream);
        const size_t kept = whole.tune.frames.size();
        // Beyond the recording's end, and round the loop more than once.
        const int64_t frames = int64_t(length) + 3 * int64_t(kept) + 7;
        std::vector<int16_t> heard;
        int32_t most_ready_while_running = 0;
        for (int64_t k = 0; k < frames; ++k) {
            while (!sid_stream_engine_ready(stream, engine)) {
                ASSERT_NE(sid_stream_state(stream), SID_STREAM_FAILED) << sid_stream_error(stream);
                sid_stream_wait(stream, engine->current_frame, 1000);
            }
            if (sid_stream_state(stream) == SID_STREAM_RUNNING)
                most_ready_while_running = std::max(most_ready_while_running, sid_stream_frames_ready(stream));
            const int16_t* samples = engine_render_frame(engine);
            heard.insert(heard.end(), samples, samples + engine->samples_per_frame);
        }
        // No frame past the tune's own (a loop's first pass) was ready before the
        // loop search had run.
        EXPECT_LE(size_t(most_ready_while_running), kept);
        const std::vector<int16_t> expected = render_tune(whole.tune, frames);
        ASSERT_EQ(heard.size(), expected.size());
        size_t first_difference = 0;
        while (first_difference < heard.size() && heard[first_difference] == expected[first_difference])
            ++first_difference;
        EXPECT_EQ(first_difference, heard.size()) << "first different sample of " << heard.size();
        const SidImport* result = sid_stream_result(stream);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->looped, whole.looped);
        EXPECT_EQ(result->tune.loop_frame, whole.tune.loop_frame);
        EXPECT_EQ(zsid_image_build(result->tune), zsid_image_build(whole.tune));
        sid_stream_free(stream);
        engine_free(engine);
    }
}

// The first frames are ready long before the import ends, and the frames that are
// ready are there whole, read while the thread writes the ones after them.
TEST_F(ThreadSidStream, FirstFramesComeBeforeTheEnd)
{
    const std::vector<uint8_t> bytes = sid_fixture_build(fixture_for(sid_program_gate_every_8()));
    const SidImport whole = import_whole(bytes, 7);
    const std::vector<uint8_t> whole_image = zsid_image_build(whole.tune);
    const int32_t data = int32_t(whole_image[6] | whole_image[7] << 8);
    SidImportOptions options;
    options.seconds = 180;
    // The caller's stop, asked on the import's thread, holds the import there once
    // 100 frames are ready, so that they are read while it is surely under way.
    std::atomic<SidStream*> started{nullptr};
    std::atomic<bool> hold{true};
    std::atomic<bool> held{false};
    options.stop = [&] {
        SidStream* s = started.load();
        if (s && sid_stream_frames_ready(s) >= 100) {
            held = true;
            while (hold)
                std::this_thread::yield();
        }
        return false;
    };
    std::string why;
    SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
    ASSERT_NE(stream, nullptr) << why;
    started = stream;
    ASSERT_TRUE(sid_stream_wait(stream, 99, 600000)) << sid_stream_error(stream);
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(sid_stream_state(stream), SID_STREAM_RUNNING);
    uint32_t size = 0;
    uint8_t* image = sid_stream_image_take(stream, &size);
    ASSERT_NE(image, nullptr);
    const int32_t length = sid_stream_length(stream);
    EXPECT_EQ(length, int32_t(std::ceil(180 * 985248.0 / 19656)));
    const int32_t ready = sid_stream_frames_ready(stream);
    // Voice 1's control and frequency of each ready frame, against the whole import
    // of the first 7 s, whose frames are the same.
    const int32_t n = int32_t(whole.tune.frames.size());
    for (int32_t k = 0; k < std::min(ready, n); ++k) {
        ASSERT_EQ(image[data + k], whole_image[size_t(data + k)]) << k;
        ASSERT_EQ(image[data + length + 2 * k], whole_image[size_t(data + n + 2 * k)]) << k;
    }
    hold = false;
    sid_stream_free(stream);
    std::free(image);
}

// Copies of the frames ready for a seek table: the first taken while the import
// stands at a hold holds the image's header and those frames as the whole import
// makes them, zero after them; brought up to date over and over while the import
// runs on (the thread writing the frames after them meanwhile), and once more
// when it is done, the copy is the whole image.
TEST_F(ThreadSidStream, CopiesOfTheFramesReadyKeepUpWithTheImport)
{
    SidFixture fixture = fixture_for(sid_program_counter_16());
    const std::vector<uint8_t> bytes = sid_fixture_build(fixture);
    SidHold hold;
    hold.frames = 500;
    SidEngine* engine = engine_alloc();
    SidStream* stream = sid_hold_start(&hold, bytes, 60, engine);
    ASSERT_NE(stream, nullptr);
    const int32_t held = sid_hold_move(&hold, 500);
    ASSERT_EQ(sid_stream_state(stream), SID_STREAM_RUNNING);
    std::vector<uint8_t> copy;
    int32_t frames = 0;
    ASSERT_TRUE(sid_stream_image_ready_copy(stream, &copy, &frames));
    EXPECT_EQ(frames, held);
    const std::vector<uint8_t> first = copy;
    sid_hold_move(&hold, INT32_MAX);
    while (sid_stream_state(stream) == SID_STREAM_RUNNING) {
        frames = sid_stream_frames_copy(stream, copy.data(), uint32_t(copy.size()), frames);
        std::this_thread::yield();
    }
    ASSERT_EQ(sid_stream_state(stream), SID_STREAM_DONE) << sid_stream_error(stream);
    const int32_t length = sid_stream_length(stream);
    EXPECT_EQ(sid_stream_frames_copy(stream, copy.data(), uint32_t(copy.size()), frames), length);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(sid_stream_image_copy(stream, &whole)); // no loop: its loop frame is 0
    EXPECT_TRUE(copy == whole);
    // The first copy: the header and strings, the frames ready, zeros.
    const size_t data = size_t(whole[6] | whole[7] << 8);
    std::vector<uint8_t> expected(whole.size(), 0);
    std::memcpy(expected.data(), whole.data(), data);
    zsid_image_frames_copy(expected.data(), whole.data(), data, size_t(length), 0, size_t(held), false);
    EXPECT_TRUE(first == expected);
    EXPECT_LT(held, length);
    // Not the stream's size: nothing copied.
    EXPECT_EQ(sid_stream_frames_copy(stream, copy.data(), uint32_t(copy.size()) - 1, 7), 7);
    sid_stream_free(stream);
    engine_free(engine);
}

// A stop while the import runs ends it, and its waits, at once: the stream says
// it was stopped and no frame is ready that was not before.
TEST_F(ThreadSidStream, StopEndsTheImportAndItsWaits)
{
    const std::vector<uint8_t> bytes = sid_fixture_build(fixture_for(sid_program_gate_every_8()));
    SidImportOptions options;
    options.seconds = 3600;
    std::string why;
    SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
    ASSERT_NE(stream, nullptr) << why;
    ASSERT_TRUE(sid_stream_wait(stream, 0, 600000)) << sid_stream_error(stream);
    // A waiter for the last frame, which an hour's import is far from.
    std::atomic<bool> waited{false};
    bool reached = true;
    std::thread waiter([&] {
        reached = sid_stream_wait(stream, sid_stream_length(stream) - 1, 600000);
        waited = true;
    });
    sid_stream_stop(stream);
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_FALSE(reached);
    EXPECT_EQ(sid_stream_state(stream), SID_STREAM_FAILED);
    EXPECT_EQ(sid_stream_error(stream), "the import was stopped");
    EXPECT_EQ(sid_stream_result(stream), nullptr);
    const int32_t ready = sid_stream_frames_ready(stream);
    EXPECT_GT(ready, 0);
    EXPECT_LT(ready, sid_stream_length(stream));
    EXPECT_FALSE(sid_stream_wait(stream, ready, 600000));
    sid_stream_free(stream);
}

// A tune the import refuses fails the stream with the importer's reason.
TEST_F(ThreadSidStream, RefusalIsTheImportersReason)
{
    const std::vector<uint8_t> bytes = sid_fixture_build(fixture_for(sid_program_silent()));
    SidImportOptions options;
    options.seconds = 30;
    std::string why;
    SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
    ASSERT_NE(stream, nullptr) << why;
    EXPECT_FALSE(sid_stream_wait(stream, 0, 600000));
    EXPECT_EQ(sid_stream_state(stream), SID_STREAM_FAILED);
    EXPECT_EQ(sid_stream_error(stream), "no sound: the tune started no note in 20 s");
    EXPECT_EQ(sid_stream_frames_ready(stream), 0);
    sid_stream_free(stream);
}

} // namespace
