// The sound stand-in: buffer creation checks, lock and unlock regions, Play and
// Stop against the cursor, reference counts; and the SDL implementation for real,
// on SDL's dummy and disk drivers and on a driver that does not exist.
#include "support/fixtures.h"

#include "audio/sound_api.h"
#include "audio/sound_impl.h"
#include "audio/sound_test_buffer.h"
#include "lib/engine/engine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The one format the tests here treat as good: 16-bit mono at 32000 Hz. The last two sizes follow
// from it: one channel of 2 bytes makes a block of 2, and 32000 blocks a second make 64000 bytes.
SoundFormat pcm_format()
{
    SoundFormat format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 32000;
    format.nAvgBytesPerSec = 64000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    return format;
}

// Stores the format's address, not a copy, so the format must outlive the description. A null
// format goes through unchanged, which the "no format" case needs.
SoundBufferDesc buffer_desc(const SoundFormat* format, uint32_t bytes)
{
    SoundBufferDesc desc{};
    desc.dwSize = SOUND_BUFFER_DESC_BYTES;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    return desc;
}

// A device and buffer of the test implementation, released at the end.
struct TestBufferFixture {
    // The test implementation is chosen before anything is created, so that device and buffer both
    // come from it. A constructor cannot use ASSERT, so a failed creation only records a failure
    // here; tests therefore check the buffer for null before they go on.
    explicit TestBufferFixture(uint32_t bytes = SOUND_BUFFER_BYTES)
    {
        sound_api_use_test_buffer();
        sound_test_reset();
        EXPECT_EQ(sound_device_create(&device), SOUND_OK);
        const SoundFormat format = pcm_format();
        const SoundBufferDesc desc = buffer_desc(&format, bytes);
        EXPECT_EQ(sound_device_create_buffer(device, &desc, &buffer), SOUND_OK);
    }
    // Releases the buffer before the device, and goes back to the system implementation only after
    // both. A test that releases one of them itself must set its pointer to null, or it would be
    // released a second time here.
    ~TestBufferFixture()
    {
        if (buffer)
            sound_buffer_release(buffer);
        if (device)
            sound_device_release(device);
        sound_api_use_system();
    }
    SoundDevice* device = nullptr;
    SoundBuffer* buffer = nullptr;
};

// Sets an environment variable for the life of the record.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        // The old value is copied before setenv runs, since the text getenv points to may not
        // survive the change. The flag tells a variable that was unset from one that was set but
        // empty, so the destructor can restore either.
        if (const char* old = std::getenv(name)) {
            saved = old;
            had = true;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::string name;
    std::string saved;
    bool had = false;
};

uint32_t play_cursor(SoundBuffer* buffer)
{
    // Starts at a value that is no position in the ring, so a call that reports success without
    // writing the cursor is not mistaken for position 0.
    uint32_t cursor = 0xFFFFFFFF;
    EXPECT_EQ(sound_buffer_get_current_position(buffer, &cursor, nullptr), SOUND_OK);
    return cursor;
}

} // namespace

TEST(SoundApi, CreateBufferChecksTheDescription)
{
    // The fixture's buffer already occupies the device. The last case depends on that, and the
    // others show that a bad description is reported as such even when the device has no room for
    // another buffer.
    TestBufferFixture fixture;
    ASSERT_NE(fixture.buffer, nullptr);
    const SoundFormat good = pcm_format();
    // Each bad format changes a single field of the good one; the block size and byte rate keep
    // their values of 2 and 64000.
    SoundFormat stereo = good;
    stereo.nChannels = 2;
    SoundFormat rate = good;
    rate.nSamplesPerSec = 44100;
    SoundFormat eight_bit = good;
    eight_bit.wBitsPerSample = 8;
    SoundBufferDesc wrong_size = buffer_desc(&good, 1024);
    wrong_size.dwSize = 40;
    struct Case {
        const char* name;
        SoundBufferDesc desc;
        int32_t result;
    };
    const Case cases[] = {
        {"description of another size", wrong_size, SOUND_INVALID_PARAM},
        {"no format", buffer_desc(nullptr, 1024), SOUND_INVALID_PARAM},
        {"stereo", buffer_desc(&stereo, 1024), SOUND_BAD_FORMAT},
        {"44100 Hz", buffer_desc(&rate, 1024), SOUND_BAD_FORMAT},
        {"8-bit", buffer_desc(&eight_bit, 1024), SOUND_BAD_FORMAT},
        {"odd size", buffer_desc(&good, 1023), SOUND_INVALID_PARAM},
        {"empty", buffer_desc(&good, 0), SOUND_INVALID_PARAM},
        {"a second buffer on the device", buffer_desc(&good, 1024), SOUND_ALLOCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address is only a non-null filler that is compared and never used as a buffer. If a
        // refused creation left the pointer alone, the null check below would fail.
        SoundBuffer* buffer = reinterpret_cast<SoundBuffer*>(&fixture); // must be overwritten
        EXPECT_EQ(sound_device_create_buffer(fixture.device, &c.desc, &buffer), c.result);
        EXPECT_EQ(buffer, nullptr);
    }
    // None of the refused creations may leave a buffer behind: the count is still the fixture's
    // own.
    EXPECT_EQ(sound_test_live_buffers(), 1);
}

TEST(SoundApi, LockHandsOutOneOrTwoRegions)
{
    TestBufferFixture fixture(1000);
    ASSERT_NE(fixture.buffer, nullptr);
    struct Case {
        uint32_t offset;
        uint32_t bytes;
        int32_t result;
        uint32_t bytes1;
        bool second;
        uint32_t bytes2;
    };
    // Worked on the ring of 1000 bytes: 101 bytes from 900 give 100 up to the end and 1 from byte
    // 0, and 1000 from 998 give 2 and 998. A span that ends exactly at byte 1000 has no second
    // region. An offset equal to the size, a length above the size and a length of 0 are refused.
    const Case cases[] = {
        {0, 1000, SOUND_OK, 1000, false, 0},  {100, 200, SOUND_OK, 200, false, 0},
        {900, 100, SOUND_OK, 100, false, 0},  {900, 101, SOUND_OK, 100, true, 1},
        {998, 1000, SOUND_OK, 2, true, 998},  {1000, 2, SOUND_INVALID_PARAM, 0, false, 0},
        {0, 1001, SOUND_INVALID_PARAM, 0, false, 0}, {10, 0, SOUND_INVALID_PARAM, 0, false, 0},
    };
    // The ring's address, learned from a lock of the whole buffer at offset 0. The cases compare
    // their regions with it, so it must stay the same from lock to lock.
    uint8_t* ring = nullptr;
    {
        void* r1 = nullptr;
        uint32_t b1 = 0;
        ASSERT_EQ(sound_buffer_lock(fixture.buffer, 0, 1000, &r1, &b1, nullptr, nullptr, 0), SOUND_OK);
        ring = static_cast<uint8_t*>(r1);
        EXPECT_EQ(sound_buffer_unlock(fixture.buffer, r1, b1, nullptr, 0), SOUND_OK);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
        void* r1 = nullptr;
        void* r2 = nullptr;
        uint32_t b1 = 0;
        uint32_t b2 = 0;
        ASSERT_EQ(sound_buffer_lock(fixture.buffer, c.offset, c.bytes, &r1, &b1, &r2, &b2, 0), c.result);
        // A refused lock hands out no regions, so there is nothing to compare or unlock.
        if (c.result != SOUND_OK)
            continue;
        EXPECT_EQ(r1, ring + c.offset);
        EXPECT_EQ(b1, c.bytes1);
        EXPECT_EQ(r2, c.second ? ring : nullptr);
        EXPECT_EQ(b2, c.bytes2);
        EXPECT_EQ(sound_buffer_unlock(fixture.buffer, r1, b1, r2, b2), SOUND_OK);
    }
    void* r1 = nullptr;
    uint32_t b1 = 0;
    // The last argument is a flags word, and a value other than 0 is refused even for a span that
    // is otherwise good.
    EXPECT_EQ(sound_buffer_lock(fixture.buffer, 0, 4, &r1, &b1, nullptr, nullptr, 1), SOUND_INVALID_PARAM);
    // A span past the end needs the places for the second region.
    EXPECT_EQ(sound_buffer_lock(fixture.buffer, 998, 4, &r1, &b1, nullptr, nullptr, 0), SOUND_INVALID_PARAM);
    // Unlock takes only regions that lie in the ring, the second only from byte 0.
    EXPECT_EQ(sound_buffer_unlock(fixture.buffer, ring + 999, 2, nullptr, 0), SOUND_INVALID_PARAM);
    // The second region does start at byte 0, but the first ends at byte 12 rather than at the
    // ring's end, so the two are not one wrapped span.
    EXPECT_EQ(sound_buffer_unlock(fixture.buffer, ring + 10, 2, ring, 2), SOUND_INVALID_PARAM);
    // Here the first region does reach the end, 998 + 2 = 1000, but the second starts at byte 4.
    EXPECT_EQ(sound_buffer_unlock(fixture.buffer, ring + 998, 2, ring + 4, 2), SOUND_INVALID_PARAM);
    // A null second region must come with a length of 0.
    EXPECT_EQ(sound_buffer_unlock(fixture.buffer, ring + 10, 2, nullptr, 2), SOUND_INVALID_PARAM);
}

TEST(SoundApi, CursorMovesOnlyWhilePlayingAndStopKeepsIt)
{
    TestBufferFixture fixture(1000);
    ASSERT_NE(fixture.buffer, nullptr);
    void* r1 = nullptr;
    uint32_t b1 = 0;
    ASSERT_EQ(sound_buffer_lock(fixture.buffer, 0, 1000, &r1, &b1, nullptr, nullptr, 0), SOUND_OK);
    // Byte i holds i modulo 256. As 1000 is no multiple of 256, the wrap shows in the data: byte
    // 999 holds 231 and is followed by 0, not 232.
    for (uint32_t i = 0; i < b1; ++i)
        static_cast<uint8_t*>(r1)[i] = uint8_t(i);
    ASSERT_EQ(sound_buffer_unlock(fixture.buffer, r1, b1, nullptr, 0), SOUND_OK);

    EXPECT_EQ(sound_test_advance(100), 0u); // a new buffer is stopped
    EXPECT_EQ(play_cursor(fixture.buffer), 0u);
    EXPECT_EQ(sound_buffer_play(fixture.buffer, 0, 0, 0), SOUND_INVALID_PARAM); // looping only
    ASSERT_EQ(sound_buffer_play(fixture.buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
    EXPECT_EQ(sound_test_advance(900), 900u);
    ASSERT_EQ(sound_buffer_stop(fixture.buffer), SOUND_OK);
    EXPECT_EQ(sound_test_advance(100), 0u);
    EXPECT_EQ(play_cursor(fixture.buffer), 900u);
    // Play goes on from byte 900, where Stop left the cursor: 900 + 300 - 1000 = 200.
    ASSERT_EQ(sound_buffer_play(fixture.buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
    EXPECT_EQ(sound_test_advance(300), 300u); // wraps from byte 999 to byte 0
    EXPECT_EQ(play_cursor(fixture.buffer), 200u);

    // Only the two advances made while playing add to what was played, 900 + 300 bytes. The two
    // made while stopped add nothing, not even silence.
    const std::vector<uint8_t> played = sound_test_played();
    ASSERT_EQ(played.size(), 1200u);
    for (uint32_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], uint8_t(i % 1000)) << i;
}

TEST(SoundApi, TheBufferHoldsItsDeviceUntilReleased)
{
    TestBufferFixture fixture;
    ASSERT_NE(fixture.buffer, nullptr);
    EXPECT_EQ(sound_device_release(fixture.device), 1u); // the buffer's reference is left
    // Set to null because the test has given up its reference; the fixture's destructor would
    // otherwise release the device again.
    fixture.device = nullptr;
    EXPECT_EQ(sound_test_live_devices(), 1);
    EXPECT_EQ(sound_buffer_add_ref(fixture.buffer), 2u);
    EXPECT_EQ(sound_buffer_release(fixture.buffer), 1u);
    EXPECT_EQ(sound_test_live_buffers(), 1);
    // The last release of the buffer also gives up its reference to the device, which was the only
    // one left, so both counts fall to 0.
    EXPECT_EQ(sound_buffer_release(fixture.buffer), 0u);
    fixture.buffer = nullptr;
    EXPECT_EQ(sound_test_live_buffers(), 0);
    EXPECT_EQ(sound_test_live_devices(), 0);
}

TEST(SoundSdl, TheDummyDriverPlaysTheBufferAndStopHoldsTheCursor)
{
    // Set before the device is created, since SDL picks its driver from this variable when its
    // audio starts.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    sound_api_use_system();
    SoundDevice* device = nullptr;
    ASSERT_EQ(sound_device_create(&device), SOUND_OK) << sound_api_error_text();
    const SoundFormat format = pcm_format();
    const SoundBufferDesc desc = buffer_desc(&format, SOUND_BUFFER_BYTES);
    SoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound_device_create_buffer(device, &desc, &buffer), SOUND_OK);

    // One callback of 512 samples at 32000 Hz lasts 16 ms, so this leaves time for several of
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(play_cursor(buffer), 0u); // not started: the callback hands out silence
    ASSERT_EQ(sound_buffer_play(buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
    // The deadline turns a cursor that never moves into a failed check instead of a test that
    // hangs. The 2048 bytes waited for are two callbacks, about 32 ms of sound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (play_cursor(buffer) < 2048 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(play_cursor(buffer), 2048u);
    // 512 samples of 2 bytes are 1024 bytes, so the cursor rests on multiples of that.
    EXPECT_EQ(play_cursor(buffer) % 1024, 0u); // steps of one 512-sample callback
    ASSERT_EQ(sound_buffer_stop(buffer), SOUND_OK);
    // Longer than two callbacks, so one that had already begun at Stop is over before the cursor
    // is read for comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // a callback may be running
    const uint32_t stopped = play_cursor(buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(play_cursor(buffer), stopped);

    EXPECT_EQ(sound_buffer_release(buffer), 0u);
    EXPECT_EQ(sound_device_release(device), 0u);
}

// Stopped, the SDL device is paused, so SDL calls no callback until Play; what
// the disk driver writes is then the ring from byte 0 on, with silence before it,
// in the pause and after it, and with every sample once: none lost or repeated
// where the buffer stopped and played again. The ring holds no zero sample, so
// the silence is told apart from the sound; the pause is long enough for SDL's
// thread to write some silence into it, however busy the machine.
TEST(SoundSdl, StopPausesTheDeviceAndPlayGoesOnAtTheNextSample)
{
    const std::string capture = fixture_path("sound-sdl-pause.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture.c_str());
    sound_api_use_system();
    SoundDevice* device = nullptr;
    ASSERT_EQ(sound_device_create(&device), SOUND_OK) << sound_api_error_text();
    const SoundFormat format = pcm_format();
    const SoundBufferDesc desc = buffer_desc(&format, SOUND_BUFFER_BYTES);
    SoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound_device_create_buffer(device, &desc, &buffer), SOUND_OK);
    std::vector<int16_t> ring(SOUND_BUFFER_BYTES / 2);
    // The values run from 1 to 30011, which fits 16 bits, and then start again. Lost or repeated
    // samples would shift all that follow, and the comparison at the end would show it.
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = int16_t(1 + i % 30011); // never 0, and no period of the callback's size
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    // A lock of the whole ring from offset 0 gives a single region, so only the first is filled
    // below.
    ASSERT_EQ(sound_buffer_lock(buffer, 0, SOUND_BUFFER_BYTES, &region1, &bytes1, &region2, &bytes2, 0), SOUND_OK);
    std::memcpy(region1, ring.data(), bytes1);
    ASSERT_EQ(sound_buffer_unlock(buffer, region1, bytes1, region2, bytes2), SOUND_OK);

    const auto output_status = [&] { return SDL_GetAudioDeviceStatus(device->output_id); };
    EXPECT_EQ(output_status(), SDL_AUDIO_PAUSED); // no buffer playing yet
    // The target is a cursor position, not an amount to play, and the cursor wraps at the ring's
    // end, so each target must lie below the buffer's size. An ASSERT that fails in here leaves
    // only the lambda, and the test goes on.
    const auto play_until = [&](uint32_t bytes) {
        ASSERT_EQ(sound_buffer_play(buffer, 0, 0, DSBPLAY_LOOPING), SOUND_OK);
        EXPECT_EQ(output_status(), SDL_AUDIO_PLAYING);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (play_cursor(buffer) < bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(sound_buffer_stop(buffer), SOUND_OK);
        EXPECT_EQ(output_status(), SDL_AUDIO_PAUSED);
    };
    play_until(20000);
    const uint32_t paused_at = play_cursor(buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(play_cursor(buffer), paused_at);
    play_until(paused_at + 20000);
    // Read after Stop and before the release. The cursor began at byte 0 and has not wrapped, so
    // it is also the total number of bytes played over both runs.
    const uint32_t played = play_cursor(buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sound_buffer_release(buffer), 0u);
    EXPECT_EQ(sound_device_release(device), 0u); // the file is complete once the device is closed

    std::ifstream in(capture, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // silence, sound, silence (the pause: at least one callback's worth), sound, silence
    std::vector<int16_t> sound;
    size_t stretches = 0;
    size_t longest_gap = 0;
    size_t gap = 0;
    // Zeros are counted as a gap, and other samples are gathered into one run of sound. The
    // samples 0 0 5 6 0 0 0 7 would give two stretches, a longest gap of 3 and the sound 5 6 7.
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) {
            ++gap;
            continue;
        }
        if (sound.empty() || gap > 0)
            ++stretches;
        // Silence before the first sound is not counted, as nothing has been gathered yet, nor is
        // the silence at the end, as no sample follows to close it. Only the pause between the two
        // runs is measured.
        if (!sound.empty() && gap > longest_gap)
            longest_gap = gap;
        gap = 0;
        sound.push_back(samples[i]);
    }
    EXPECT_EQ(stretches, 2u);
    EXPECT_GE(longest_gap, 512u);
    // The cursor counts bytes, hence the half. The sizes must agree before the contents are
    // compared: with the gaps taken out, both runs joined must be the ring's beginning without a
    // break.
    ASSERT_EQ(sound.size(), played / 2);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), ring.begin()));
}

TEST(SoundSdl, ADriverThatCannotOpenFailsDeviceCreation)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    sound_api_use_system();
    // A non-null filler, as in the buffer checks: a failed creation has to set it to null itself,
    // which also leaves nothing to release.
    SoundDevice* device = reinterpret_cast<SoundDevice*>(&driver); // must be overwritten
    EXPECT_EQ(sound_device_create(&device), SOUND_NO_DRIVER);
    EXPECT_EQ(device, nullptr);
    EXPECT_STRNE(sound_api_error_text(), "");
}
