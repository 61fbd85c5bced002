// The reference for tests/e2e/render.sh: writes the busy fixture tune to a file, then
// loads that file as a playback does and writes what engine_render_frame returns,
// frame after frame, as raw little-endian 16-bit samples. With MUTE (bits 0..2
// voices 1..3, bit 3 the sample channel) the reference is rendered, unmuted, from
// the tune with those voices silenced at their registers (tune_voices_silence),
// written beside REFERENCE.raw as REFERENCE.raw.zsid: what --mute must give.
//
// usage: render_reference TUNE.zsid REFERENCE.raw FRAME_COUNT RENDER_FRAMES [MUTE]
#include "support/busy_tune.h"

#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/tune/zsid.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: render_reference TUNE.zsid REFERENCE.raw FRAME_COUNT RENDER_FRAMES [MUTE]\n");
        return 2;
    }
    const int frame_count = std::atoi(argv[3]);
    const long render_frames = std::atol(argv[4]);
    if (frame_count < 1 || render_frames < 0) {
        std::fprintf(stderr, "render_reference: bad frame numbers\n");
        return 2;
    }
    const int mute = argc == 6 ? std::atoi(argv[5]) : 0;
    const std::string silenced = std::string(argv[2]) + ".zsid";
    const char* reference_tune = mute ? silenced.c_str() : argv[1];
    if (!zsid_write(argv[1], busy_tune(frame_count)) ||
        (mute && !zsid_write(reference_tune, tune_voices_silence(busy_tune(frame_count), unsigned(mute))))) {
        std::fprintf(stderr, "render_reference: cannot write the tunes\n");
        return 1;
    }
    tables_init();
    SidEngine* engine = engine_alloc();
    uint8_t* raw = nullptr;
    int frames = 0, samples = 0, size = 0;
    const int result = zsid_load_file(reference_tune, &raw, engine, &frames, &samples, &size);
    if (result != ZSID_OK) {
        std::fprintf(stderr, "render_reference: %s\n", zsid_result_text(result));
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "render_reference: cannot write %s\n", argv[2]);
        return 1;
    }
    for (long k = 0; k < render_frames; ++k) {
        const int16_t* frame = engine_render_frame(engine);
        for (int i = 0; i < samples; ++i) {
            const uint16_t s = uint16_t(frame[i]);
            std::fputc(s & 0xFF, out);
            std::fputc(s >> 8, out);
        }
    }
    const bool ok = std::fclose(out) == 0;
    engine_free(engine);
    std::free(raw);
    tables_free();
    return ok ? 0 : 1;
}
