/*
 * Plays a generated tune through the sound code on a test buffer, and keeps a second engine with
 * the same tune as the reference. The tests can compare what reaches the buffer with what the
 * reference renders.
 */
#include "support/test_playback.h"

#include "audio/sound_api.h"
#include "audio/sound_device.h"
#include "audio/sound_test_buffer.h"
#include "lib/engine/engine.h"
#include "support/fixtures.h"
#include "support/sounding_tune.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <cstring>

TestPlayback::TestPlayback(int frame_count)
{
    sound_api_use_test_buffer();
    sound_test_reset();
    if (!sound_open(&engine, &device, &buffer, SOUND_BUFFER_BYTES, nullptr)) {
        ADD_FAILURE() << "sound_open failed on the test buffer";
        return;
    }
    const ZsidTune tune = sounding_tune(frame_count);
    const std::vector<uint8_t> file = fixture_file(tune);
    int frames = 0;
    EXPECT_EQ(zsid_open(engine, file.data(), file.size(), &frames, &samples_per_frame), ZSID_OK);
    reference = fixture_engine(tune);
}

TestPlayback::~TestPlayback()
{
    // Closing comes before the switch back to the system's sound, so the buffer is released
    // through the interface that opened it.
    if (buffer)
        sound_close(engine, device, buffer, nullptr);
    engine_free(reference);
    sound_api_use_system();
}

// Each call continues where the last one stopped, since rendering advances the reference engine.
std::vector<uint8_t> TestPlayback::next_reference_bytes(uint32_t frames)
{
    const size_t frame_bytes = 2 * size_t(samples_per_frame);
    std::vector<uint8_t> bytes(frames * frame_bytes);
    for (uint32_t f = 0; f < frames; ++f)
        std::memcpy(bytes.data() + f * frame_bytes, engine_render_frame(reference), frame_bytes);
    return bytes;
}
