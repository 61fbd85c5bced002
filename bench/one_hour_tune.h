// A one-hour tune for the benchmarks: 180000 frames at 50 Hz, a 5.8 MB image. The
// frames are the busy fixture tune's, with a pseudo-random vibrato of up to 15
// frequency steps on every voice in every frame, so that the columns do not
// repeat and the file deflates about as a long real dump does rather than to
// almost nothing.
#pragma once

#include "support/busy_tune.h"

#include <cstdint>
#include <unistd.h>
#include <vector>

constexpr int ONE_HOUR_FRAMES = 180000; // 3600 s x 50 frames

inline ZsidTune one_hour_tune()
{
    ZsidTune tune = busy_tune(ONE_HOUR_FRAMES);
    uint32_t random = 12345;
    for (ZsidFrame& frame : tune.frames)
        for (ZsidVoiceFrame& voice : frame.voices) {
            random = random * 1103515245u + 12345u;
            voice.frequency = uint16_t(voice.frequency + (random >> 28));
        }
    return tune;
}

// The tune's file bytes, built once.
inline const std::vector<uint8_t>& one_hour_file()
{
    static const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(one_hour_tune()));
    return file;
}

// Writes the tune's file to a fresh temporary file and puts its name in path (a
// buffer holding "/tmp/tarnwell-bench-XXXXXX"); false, with nothing left behind,
// when it cannot. The caller unlinks path.
inline bool one_hour_file_write(char* path)
{
    const std::vector<uint8_t>& file = one_hour_file();
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    const bool ok = write(fd, file.data(), file.size()) == ssize_t(file.size());
    close(fd);
    if (!ok)
        unlink(path);
    return ok;
}
