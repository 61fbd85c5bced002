// One fuzz input through the whole file path: load it from memory as a playback
// does (the loader sees every byte of the input) and, when it loads, render a few
// dozen frames, checking after each frame that the engine kept its promises.
// Shared by the libFuzzer target and the replay test, so every kept input is
// re-checked by the ordinary test suite.
#pragma once

#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The work one input may cost: at most 40 frames rendered (up to 2134 samples
// each, at the longest timer), twice through the loop of a tune of up to 19 frames
// and at least 24 frames of any tune. A frame costs about 8 us under the fuzzers'
// sanitizers, so an input that loads costs about a third of a millisecond and the
// fuzzers spend their time on new inputs (some 2000 a second) rather than on long
// renders; the header, the loader's checks and the sample triggers they guard do
// not depend on the length rendered.
constexpr int ZSID_CHECK_FRAMES = 40;
constexpr int ZSID_CHECK_MIN_FRAMES = 24;

// Aborts on a broken promise; returns the loader's result. The tables must be built.
inline int zsid_check_input(const uint8_t* data, size_t size)
{
    SidEngine* engine = engine_alloc();
    int frame_count = -1;
    int samples_per_frame = -1;
    const int result = zsid_open(engine, data, size, &frame_count, &samples_per_frame);
    if (result == ZSID_OK) {
        if (frame_count <= 0 || samples_per_frame <= 0)
            std::abort();
        const int32_t n = engine->frame_count;
        const int32_t d = engine->data_offset;
        const int64_t twice = 2 * int64_t(n) + 2;
        const int frames = int(twice < ZSID_CHECK_MIN_FRAMES ? ZSID_CHECK_MIN_FRAMES
                               : twice > ZSID_CHECK_FRAMES ? ZSID_CHECK_FRAMES : twice);
        for (int k = 0; k < frames; ++k) {
            const int16_t* frame = engine_render_frame(engine);
            if (frame != engine->frame_buffer)
                std::abort();
            const int32_t s = engine->current_frame;
            if (s < 0 || s >= n)
                std::abort();
            // Every cursor stands on the entry of current_frame, inside the image.
            if (engine->voices[2].envelope_cursor != d + 14 * n + 5 * n + 2 * s ||
                engine->filter_cursor != d + 21 * n + 4 * s)
                std::abort();
            // The next fetch of a playing sample reads inside the image.
            const bool fetches = !engine->sample_ended && engine->sample_fetch;
            if (engine->has_samples &&
                (engine->sample_cursor != d + 25 * n + 7 * s || engine->sample_phase < 0 ||
                 (fetches && int64_t(engine->sample_data_offset) + engine->sample_pos >=
                                 int64_t(engine->image_size))))
                std::abort();
        }
    } else if (frame_count != -1 || samples_per_frame != -1) {
        std::abort(); // a failed load leaves the outputs alone
    }
    engine_free(engine);
    return result;
}
