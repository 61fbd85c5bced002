// The loader: header fields, derived timing, strings, and every refusal.
#include "support/fixtures.h"

#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Loads bytes through a file, as a playback does, and frees everything after.
struct LoadOutcome {
    // Holds the zsid_load_file return code. The three ints after it hold -7 unless the loader
    // writes them, so a test can tell an untouched output from a written one.
    int result;
    int frame_count;
    int samples_per_frame;
    // Size of the file on disk, the four size bytes and the compressed stream together, not the
    // size of the inflated image.
    int file_size;
    std::vector<std::string> boxes;
};

LoadOutcome load_bytes(const std::vector<uint8_t>& bytes)
{
    // The counter gives each load in this process its own file name, so one case never reads bytes
    // left by another.
    static int serial = 0;
    const std::string path = fixture_write("load" + std::to_string(serial++) + ".zsid", bytes);
    // The recorder has to exist before the load, since it collects the boxes shown while it is
    // alive. Its texts are copied into the outcome before it goes out of scope.
    MessageRecorder recorder;
    LoadOutcome out{-1, -7, -7, -7, {}};
    uint8_t* raw = nullptr;
    SidEngine* engine = engine_alloc();
    out.result = zsid_load_file(path.c_str(), &raw, engine, &out.frame_count, &out.samples_per_frame,
                                &out.file_size);
    engine_free(engine);
    // The raw buffer belongs to the caller even after a refusal. It starts as null, so freeing it
    // is harmless when the loader never set it.
    std::free(raw);
    out.boxes = recorder.texts();
    return out;
}

// Stores value little-endian at byte offset at, the order the header fields use. The cast to
// unsigned makes the shifts of a negative value well defined: -5 becomes FB FF FF FF. The image
// must reach at least four bytes past at.
void put_i32(std::vector<uint8_t>& image, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// Overwrites the little-endian image size in the first four bytes of a tune file and leaves the
// zlib stream after it alone, so the two can be made to disagree. The file comes in by value, so
// the caller's copy keeps its true size.
std::vector<uint8_t> with_declared_size(std::vector<uint8_t> file, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        file[i] = uint8_t(size >> (8 * i));
    return file;
}

// A tune whose frame data does not compress to almost nothing.
ZsidTune busy_tune(int frames)
{
    ZsidTune tune = fixture_tune(frames);
    for (int k = 0; k < frames; ++k)
        for (int v = 0; v < 3; ++v) {
            // The products are cut to 16 bits, which scatters the values: frame 1, voice 1 gives
            // 7919 + 104729 = 112648, stored as 47112. The refusal cases that cut or damage the
            // stream need one long enough to have a real middle.
            tune.frames[k].voices[v].frequency = uint16_t(k * 7919 + v * 104729);
            tune.frames[k].voices[v].pulse = uint16_t(k * 31 + v);
        }
    return tune;
}

// A tune file whose image is image followed by zeros up to image_size bytes. The zeros go to zlib a block at a time, so an image of
// hundreds of MiB needs no buffer of that size here; it compresses about a
// thousand to one.
std::vector<uint8_t> zero_padded_file(const std::vector<uint8_t>& image, uint32_t image_size)
{
    std::vector<uint8_t> file(4);
    for (int i = 0; i < 4; ++i)
        file[i] = uint8_t(image_size >> (8 * i));
    z_stream stream{};
    // Level 1 is zlib's fastest, which matters when the input runs to hundreds of MiB of zeros.
    EXPECT_EQ(deflateInit(&stream, 1), Z_OK);
    const std::vector<uint8_t> zeros(1 << 16, 0);
    std::vector<uint8_t> out(1 << 16);
    uint64_t fed = 0;
    for (int result = Z_OK; result != Z_STREAM_END;) {
        // New input is handed over only once zlib has used up the last block, because next_in
        // points straight into that block. The image must not be empty: fed would stay 0 and the
        // loop would never end.
        if (stream.avail_in == 0 && fed < image_size) {
            const std::vector<uint8_t>& block = fed == 0 ? image : zeros;
            const uint64_t left = image_size - fed;
            stream.next_in = const_cast<Bytef*>(block.data());
            // The last block is trimmed to what is left, so exactly image_size bytes go in. An
            // image longer than image_size would be cut by the same step.
            stream.avail_in = uInt(std::min<uint64_t>(block.size(), left));
            fed += stream.avail_in;
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        // fed already counts the block just handed over, so the last block goes in with Z_FINISH.
        // zlib then wants the same flush on each further call until it reports Z_STREAM_END, and
        // it gets that because fed no longer changes.
        result = deflate(&stream, fed == image_size ? Z_FINISH : Z_NO_FLUSH);
        EXPECT_NE(result, Z_STREAM_ERROR);
        // Only the part of the buffer that this call filled is appended; avail_out is what zlib
        // left unused.
        file.insert(file.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    }
    deflateEnd(&stream);
    return file;
}

} // namespace

TEST(ZsidLoad, LoadsHeaderStringsAndTiming)
{
    ZsidTune tune = fixture_tune(10);
    tune.loop_frame = 3;
    const std::vector<uint8_t> file = fixture_file(tune);
    const LoadOutcome out = load_bytes(file);
    EXPECT_EQ(out.result, ZSID_OK);
    EXPECT_EQ(out.frame_count, 10);
    EXPECT_EQ(out.samples_per_frame, 640);
    EXPECT_EQ(out.file_size, int(file.size()));
    EXPECT_TRUE(out.boxes.empty());

    SidEngine* engine = fixture_engine(tune);
    EXPECT_EQ(engine->frame_count, 10);
    EXPECT_EQ(engine->loop_frame, 3);
    EXPECT_EQ(engine->phase_factor, 7862);
    EXPECT_EQ(engine->current_frame, 0);
    EXPECT_EQ(engine->noise_state, 1u);
    const TuneInfo* info = engine_tune_info(engine);
    EXPECT_STREQ(info->title, "Test Tune");
    EXPECT_STREQ(info->composer, "Tarnwell Tests");
    EXPECT_STREQ(info->copyright, "2026 Tarnwell");
    // The strings are not copied: the title points into the engine's own image, right behind the
    // 21-byte header. The info is therefore usable only until engine_free.
    EXPECT_EQ(info->title, reinterpret_cast<char*>(engine->image) + 21);
    // Voice 1 follows voice 3, voice 2 voice 1, voice 3 voice 2.
    EXPECT_EQ(engine->voices[0].sync_source, &engine->voices[2]);
    EXPECT_EQ(engine->voices[1].sync_source, &engine->voices[0]);
    EXPECT_EQ(engine->voices[2].sync_source, &engine->voices[1]);
    engine_free(engine);
}

TEST(ZsidLoad, VersionPairs)
{
    // The version is a 16-bit little-endian number at bytes 4 and 5, and 2 is the lowest accepted.
    // The pair 0,1 reads as 256 and loads, while 1,0 reads as 1 and is refused.
    struct Case { uint8_t low, high; int result; };
    for (const Case c : {Case{0, 0, ZSID_BAD_VERSION}, Case{1, 0, ZSID_BAD_VERSION}, Case{2, 0, ZSID_OK},
                         Case{0, 1, ZSID_OK}, Case{255, 0, ZSID_OK}}) {
        std::vector<uint8_t> image = zsid_image_build(fixture_tune(2));
        image[4] = c.low;
        image[5] = c.high;
        const LoadOutcome out = load_bytes(zsid_file_build(image));
        EXPECT_EQ(out.result, c.result) << int(c.low) << "," << int(c.high);
        // Relies on ZSID_OK being 0: a refusal shows one box, a good load none.
        EXPECT_EQ(out.boxes.size(), c.result ? 1u : 0u);
    }
}

TEST(ZsidLoad, FifthByteTakesNoPartInTheMagic)
{
    std::vector<uint8_t> image = zsid_image_build(fixture_tune(2));
    image[3] = 'd';
    EXPECT_EQ(load_bytes(zsid_file_build(image)).result, ZSID_BAD_MAGIC);
    image[3] = 'D';
    // Byte 4 is the low half of the version, so 'X' counts as version 88 or more and passes. The
    // lower-case 'd' at byte 3 above is refused, so the magic is matched with its case.
    image[4] = 'X';
    EXPECT_EQ(load_bytes(zsid_file_build(image)).result, ZSID_OK);
}

TEST(ZsidLoad, SamplesPerFrame)
{
    struct Case { uint8_t flags; uint16_t timer; int samples; };
    // Bit 1 of the flags fixes 640 samples and the timer is ignored; bit 2 makes no difference
    // here. Without bit 1 the results fit the timer divided by about 30.71 and truncated: 17045
    // gives 555 and 65535 gives 2133. A timer of 31 gives 1, and 30 would give 0, which the
    // Refusals test expects to be rejected.
    for (const Case c : {Case{0x02, 0, 640}, Case{0x02, 30, 640}, Case{0x06, 17045, 640},
                         Case{0x00, 17045, 555}, Case{0x04, 65535, 2133}, Case{0x00, 31, 1}}) {
        ZsidTune tune = fixture_tune(2);
        tune.flags = c.flags;
        tune.timer = c.timer;
        const LoadOutcome out = load_bytes(fixture_file(tune));
        EXPECT_EQ(out.result, ZSID_OK);
        EXPECT_EQ(out.samples_per_frame, c.samples) << int(c.flags) << " " << c.timer;
    }
}

TEST(ZsidLoad, DelayTableForBothSettingsOfBit3)
{
    // Entry i is i * 1000 / 15 truncated, so entry 1 is 66 and entry 15 is 1000.
    const int32_t plain[16] = {0, 66, 133, 200, 266, 333, 400, 466, 533, 600, 666, 733, 800, 866, 933, 1000};
    for (uint8_t flags : {uint8_t(0x02), uint8_t(0x0A)}) {
        ZsidTune tune = fixture_tune(1);
        tune.flags = flags;
        SidEngine* engine = fixture_engine(tune);
        for (int i = 0; i < 16; ++i) {
            // With bit 3 set each entry takes the value of the next one. The last entry continues
            // the same formula one step past the table: 16 * 1000 / 15 = 1066.
            const int32_t expected = (flags & 0x08) ? (i < 15 ? plain[i + 1] : 1066) : plain[i];
            EXPECT_EQ(engine->delay_table[i], expected) << "flags " << int(flags) << " entry " << i;
        }
        engine_free(engine);
    }
}

TEST(ZsidLoad, EmptyStringsLieAt21To23)
{
    ZsidTune tune = fixture_tune(1);
    tune.title = tune.composer = tune.copyright = "";
    SidEngine* engine = fixture_engine(tune);
    const char* base = reinterpret_cast<char*>(engine->image);
    // An empty string still takes its NUL, so the three start one byte apart and the frame data
    // follows at 24.
    EXPECT_EQ(engine->tune_info.title, base + 21);
    EXPECT_EQ(engine->tune_info.composer, base + 22);
    EXPECT_EQ(engine->tune_info.copyright, base + 23);
    EXPECT_EQ(engine->data_offset, 24);
    engine_free(engine);
}

TEST(ZsidLoad, DataOffsetBeyondTheStringsSkipsTheGap)
{
    ZsidTune tune = fixture_tune(3);
    tune.gap = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    tune.frames[0].voices[0].control = 0x41;
    tune.frames[0].voices[0].frequency = 0x1234;
    SidEngine* engine = fixture_engine(tune);
    // Header length plus each string with its NUL: 9 + 1, 14 + 1 and 13 + 1 characters, which
    // makes 60. The five gap bytes then move the data offset to 65.
    const int32_t strings_end = 21 + 10 + 15 + 14;
    EXPECT_EQ(engine->data_offset, strings_end + 5);
    // The control bytes of the first voice open the frame data, so its cursor equals the data
    // offset. Had the loader started at the end of the strings, it would read 0xEE from the gap
    // here.
    EXPECT_EQ(engine->voices[0].control_cursor, engine->data_offset);
    EXPECT_EQ(engine->image[engine->voices[0].control_cursor], 0x41);
    EXPECT_EQ(engine->image[engine->voices[0].frequency_cursor], 0x34);
    EXPECT_EQ(engine->image[engine->voices[0].frequency_cursor + 1], 0x12);
    engine_free(engine);
}

TEST(ZsidLoad, StreamLongerThanDeclaredKeepsItsFirstBytes)
{
    ZsidTune tune = fixture_tune(4);
    tune.flags = 0x02; // no samples: the trailing bytes are not frame data
    tune.sample_data.assign(10, 0x55);
    const std::vector<uint8_t> image = zsid_image_build(tune);
    // The stream inflates to ten bytes more than the file declares. The surplus is dropped without
    // a refusal, and what is lost is only the sample bytes that these flags leave unused.
    const LoadOutcome out = load_bytes(with_declared_size(zsid_file_build(image), uint32_t(image.size() - 10)));
    EXPECT_EQ(out.result, ZSID_OK);
    EXPECT_TRUE(out.boxes.empty());
}

// The largest image a tune may declare loads; one byte more is refused before
// anything is allocated or inflated, though the stream is the same. The bytes past
// the frame data are zeros, which a tune without samples carries unread.
TEST(ZsidLoad, ImageOfExactlyTheSizeLimitLoads)
{
    ZsidTune tune = fixture_tune(4);
    tune.flags = 0x02;
    const std::vector<uint8_t> file = zero_padded_file(zsid_image_build(tune), ZSID_MAX_IMAGE_BYTES);
    struct Case { uint32_t declared_size; int result; };
    // In the second case the stream is also one byte shorter than declared. Getting ZSID_BAD_SIZE
    // and not ZSID_STREAM_SHORT shows that the limit is checked first.
    for (const Case c : {Case{ZSID_MAX_IMAGE_BYTES, ZSID_OK}, Case{ZSID_MAX_IMAGE_BYTES + 1, ZSID_BAD_SIZE}}) {
        SCOPED_TRACE(c.declared_size);
        const LoadOutcome out = load_bytes(with_declared_size(file, c.declared_size));
        EXPECT_EQ(out.result, c.result) << zsid_result_text(out.result);
        if (c.result == ZSID_OK) {
            EXPECT_EQ(out.frame_count, 4);
            EXPECT_EQ(out.file_size, int(file.size()));
            EXPECT_TRUE(out.boxes.empty());
        }
    }
}

TEST(ZsidLoad, FailedLoadKeepsTheOutputsButTheFileSize)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    const LoadOutcome out = load_bytes(bytes);
    EXPECT_EQ(out.result, ZSID_TOO_SHORT);
    EXPECT_EQ(out.frame_count, -7);
    EXPECT_EQ(out.samples_per_frame, -7);
    // The file size is reported even for a refused file, while the other two outputs keep their
    // -7.
    EXPECT_EQ(out.file_size, 3);
}

TEST(ZsidLoad, MissingFileIsRefused)
{
    MessageRecorder recorder;
    uint8_t* raw = nullptr;
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0, size = 0;
    EXPECT_EQ(zsid_load_file(fixture_path("absent.zsid").c_str(), &raw, engine, &frames, &samples, &size),
              ZSID_CANNOT_READ);
    EXPECT_EQ(raw, nullptr);
    engine_free(engine);
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"Failed to read zSID"});
}

// One crafted file per refusal. Each gives its own result, shows exactly one box
// captioned "Error!", and leaves nothing behind once the engine and the raw buffer
// are freed (LeakSanitizer checks the last part).
TEST(ZsidLoad, Refusals)
{
    const ZsidTune good = busy_tune(200);
    const std::vector<uint8_t> good_image = zsid_image_build(good);
    const std::vector<uint8_t> good_file = zsid_file_build(good_image);
    ZsidTune sampled = fixture_tune(4);
    sampled.flags = 0x03;
    sampled.sample_data = {0x12, 0x34, 0x56};
    sampled.frames[1].sample_command = 255;
    sampled.frames[1].sample_start = 0;
    sampled.frames[1].sample_end = 3;
    sampled.frames[1].sample_period = 100;
    const std::vector<uint8_t> sampled_image = zsid_image_build(sampled);
    // The bad sample tunes below are copies of this one, so it must load as it stands. Otherwise
    // their refusals could come from something other than the changed frame. An end of 3 with
    // three sample bytes is valid, so the end is exclusive.
    ASSERT_EQ(load_bytes(zsid_file_build(sampled_image)).result, ZSID_OK);

    // Changes the image before compressing it, so the declared size and the stream still agree and
    // the loader gets as far as the header field. Cutting good_file instead damages the stream
    // itself.
    auto patched = [](std::vector<uint8_t> image, size_t at, int32_t value) {
        put_i32(image, at, value);
        return zsid_file_build(image);
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    std::vector<uint8_t> corrupted = good_file;
    // The middle byte lies in the compressed data, well past the size and the zlib header. The
    // change shows up either as an invalid code or as a checksum mismatch at the end of the
    // stream.
    corrupted[corrupted.size() / 2] ^= 0x5A;
    // A tune without frames has nothing after its strings, so no later zero byte can pass for the
    // missing terminator.
    std::vector<uint8_t> unterminated = zsid_image_build(fixture_tune(0));
    unterminated.resize(21 + 10 + 15 + 13); // the copyright's NUL is gone
    ZsidTune timed = fixture_tune(2);
    timed.flags = 0;
    timed.timer = 30;
    ZsidTune bad_trigger = sampled;
    bad_trigger.frames[2].sample_command = 240;
    bad_trigger.frames[2].sample_start = 1;
    // One past the three sample bytes, so the end is out of range although the start is valid.
    bad_trigger.frames[2].sample_end = 4;
    ZsidTune bad_start = sampled;
    bad_start.frames[3].sample_command = 250;
    // Here the end of 3 is allowed, so it is the start that is refused: it must lie below the size
    // of the sample data.
    bad_start.frames[3].sample_start = 3;
    bad_start.frames[3].sample_end = 3;

    struct Case { const char* name; std::vector<uint8_t> bytes; int result; };
    // Each entry breaks one thing and expects the code of the check that should catch it. The huge
    // count and the huge offset also guard the range arithmetic: a sum that wrapped in 32 bits
    // could look as if it fitted. Cutting four bytes from sampled_image removes its three sample
    // bytes and one byte of the columns.
    const Case cases[] = {
        {"three-byte file", {0x10, 0, 0}, ZSID_TOO_SHORT},
        // zlib's buffer error: a stream cut to nothing gives zlib no input to make any
        // progress with.
        {"image size and no stream", cut(good_file, 4), ZSID_STREAM_SHORT},
        {"truncated inside the zlib header", cut(good_file, 5), ZSID_STREAM_SHORT},
        {"stream cut short", cut(good_file, good_file.size() * 2 / 3), ZSID_STREAM_SHORT},
        {"declared size 0", with_declared_size(good_file, 0), ZSID_BAD_SIZE},
        {"declared size 4 GiB", with_declared_size(good_file, 0xFFFFFFFFu), ZSID_BAD_SIZE},
        {"declared size above 256 MiB", with_declared_size(good_file, (256u << 20) + 1), ZSID_BAD_SIZE},
        {"not a zlib stream", {8, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, ZSID_BAD_STREAM},
        {"corrupted byte in the middle", corrupted, ZSID_BAD_STREAM},
        {"image shorter than the header", zsid_file_build(cut(good_image, 12)), ZSID_BAD_HEADER},
        // Four bytes are enough to judge the magic: a wrong one is a wrong magic, a
        // right one a short header. Fewer cannot be "ZSID" at all.
        {"4-byte image ZSIX", zsid_file_build({'Z', 'S', 'I', 'X'}), ZSID_BAD_MAGIC},
        {"4-byte image ZSID", zsid_file_build({'Z', 'S', 'I', 'D'}), ZSID_BAD_HEADER},
        {"3-byte image ZSI", zsid_file_build({'Z', 'S', 'I'}), ZSID_BAD_MAGIC},
        {"unterminated copyright", zsid_file_build(unterminated), ZSID_BAD_STRINGS},
        {"frame count 0", patched(good_image, 10, 0), ZSID_BAD_FRAME_COUNT},
        {"frame count negative", patched(good_image, 10, -5), ZSID_BAD_FRAME_COUNT},
        {"data offset negative", patched(good_image, 6, -1), ZSID_BAD_OFFSET},
        {"loop frame negative", patched(good_image, 14, -1), ZSID_BAD_LOOP},
        {"columns one byte past the end", zsid_file_build(cut(good_image, good_image.size() - 1)),
         ZSID_BAD_FRAME_DATA},
        {"columns with samples one byte past the end",
         zsid_file_build(cut(sampled_image, sampled_image.size() - 4)), ZSID_BAD_FRAME_DATA},
        {"frame data past the end, huge count", patched(good_image, 10, 0x7FFFFFFF), ZSID_BAD_FRAME_DATA},
        {"frame data past the end, huge offset", patched(good_image, 6, 0x7FFFFFFF), ZSID_BAD_FRAME_DATA},
        {"sample end past the sample data", fixture_file(bad_trigger), ZSID_BAD_SAMPLE},
        {"sample start at the end of the sample data", fixture_file(bad_start), ZSID_BAD_SAMPLE},
        {"timer value 30", fixture_file(timed), ZSID_BAD_TIMER},
    };
    for (const Case& c : cases) {
        const LoadOutcome out = load_bytes(c.bytes);
        EXPECT_EQ(out.result, c.result) << c.name << ": " << zsid_result_text(out.result);
        EXPECT_EQ(out.boxes, std::vector<std::string>{"Failed to read zSID"}) << c.name;
        // A result code added without its own text would fall back to "unknown error" and fail
        // here.
        EXPECT_STRNE(zsid_result_text(out.result), "unknown error") << c.name;
    }
}

TEST(ZsidLoad, RefusalShowsTheBoxCaptionedError)
{
    MessageRecorder recorder;
    const std::string path = fixture_write("short.zsid", {1, 2});
    uint8_t* raw = nullptr;
    SidEngine* engine = engine_alloc();
    int frames = 0, samples = 0, size = 0;
    zsid_load_file(path.c_str(), &raw, engine, &frames, &samples, &size);
    engine_free(engine);
    std::free(raw);
    // Stops the test when there is no box, since the next line indexes the first one.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].second, "Error!");
}

TEST(ZsidWriter, ImageReadsBackToTheSameTune)
{
    ZsidTune tune = busy_tune(5);
    // Bit 0 is set so that the sample data is part of the tune, and the sample end set below
    // matches its two bytes.
    tune.flags = 0x0B;
    tune.loop_frame = 2;
    tune.gap = {9, 8};
    tune.sample_data = {0xF0, 0x0F};
    tune.frames[3].cutoff = 1500;
    tune.frames[3].mode = 0x20;
    tune.frames[3].routing = 0x05;
    tune.frames[4].sample_command = 255;
    tune.frames[4].sample_end = 2;
    tune.frames[4].sample_period = 123;
    tune.frames[1].voices[2].attack_decay = 0x9A;
    tune.frames[1].voices[2].sustain_release = 0xBC;
    const std::vector<uint8_t> image = zsid_image_build(tune);
    ZsidTune back;
    ASSERT_TRUE(zsid_image_read(image.data(), image.size(), &back));
    // Comparing the rebuilt bytes covers everything the image stores. The field checks after it
    // catch what this cannot: a value lost in writing would be missing from both images, and they
    // would still match.
    EXPECT_EQ(zsid_image_build(back), image);
    EXPECT_EQ(back.frames[3].cutoff, 1500);
    EXPECT_EQ(back.frames[1].voices[2].sustain_release, 0xBC);
    EXPECT_EQ(back.title, tune.title);
    EXPECT_EQ(back.loop_frame, 2);
}
