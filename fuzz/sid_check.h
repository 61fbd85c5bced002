// One fuzz input through the .sid reading path: the header checks on the whole
// input, and for a header that passes, a short import, checking that a refusal
// names its reason and that an accepted tune is one the player's loader takes.
// Shared by the libFuzzer target and the replay test.
#pragma once

#include "lib/engine/engine.h"
#include "lib/import/sid_header.h"
#include "lib/import/sid_import.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The largest .sid file the header checks accept: a version 2 header (0x7C
// bytes), the load address $0000 in the first two data bytes, and 64 KiB of data.
// scripts/fuzz.sh gives the fuzzer this -max_len.
constexpr size_t SID_CHECK_MAX_BYTES = 0x7C + 2 + 0x10000;

// The work one input may cost: 0.1 s of tune recorded (about 0.22 s of emulation
// with the import's margin for the last frame, some 5 ms of the library's CPU), and
// 0.1 s for a tune that sounds no note. Whatever the tune does later is the same
// library code on the same kind of registers; what the checks guard (the header,
// the stub placed beside the data, the frames and their timing, the loader) is all
// reached within it, and the fuzzer spends its time on new inputs.
constexpr double SID_CHECK_SECONDS = 0.1;

// Aborts on a broken promise; returns true when the input imported.
inline bool sid_check_input(const uint8_t* data, size_t size)
{
    SidHeader header;
    const int parsed = sid_header_parse(data, size, &header);
    SidImportOptions options;
    options.seconds = SID_CHECK_SECONDS;
    options.silence_limit = SID_CHECK_SECONDS;
    SidImport im;
    const bool ok = sid_import(data, size, options, &im);
    if (parsed != SID_HEADER_OK) {
        if (ok || im.error != sid_header_result_text(parsed))
            std::abort(); // a header refused by our checks never reaches the emulation
        return false;
    }
    if (!ok) {
        if (im.error.empty())
            std::abort();
        return false;
    }
    if (im.tune.frames.empty() || im.tune.loop_frame < 0 || size_t(im.tune.loop_frame) >= im.tune.frames.size() ||
        im.song < 1 || im.song > header.songs)
        std::abort();
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(im.tune));
    SidEngine* engine = engine_alloc();
    int frame_count = 0;
    int samples_per_frame = 0;
    const int result = zsid_open(engine, file.data(), file.size(), &frame_count, &samples_per_frame);
    engine_free(engine);
    if (result != ZSID_OK || frame_count != int(im.tune.frames.size()))
        std::abort();
    return true;
}
