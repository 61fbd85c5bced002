// The helper of tests/e2e/play_sdl.sh.
//
//   play_capture_check tune OUT.zsid FRAME_COUNT
//       writes the busy fixture tune (support/busy_tune.h) to OUT.zsid.
//   play_capture_check compare CAPTURE.raw RENDER.wav MIN_BYTES
//       checks what SDL's disk driver captured while tarnwell-play played against
//       the offline render of the same tune.
//
// The capture holds, in order: possibly one or two device buffers (512 samples) of
// silence the driver writes before the device starts; the ring as the play cursor
// passes over it, from byte 0, silent up to byte 4096 where the tune's first frame
// lies (or, when the cursor had already passed byte 4096 at the first refill, one
// more silent trip round the ring first); from there the tune, sample for sample as
// the render; after the stop, silence only. At least MIN_BYTES of tune must be there.
#include "support/busy_tune.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t WAV_HEADER_BYTES = 44;
constexpr size_t FIRST_FRAME_BYTE = 4096;
constexpr size_t RING_BYTES = 256000;
constexpr size_t DEVICE_BUFFER_BYTES = 1024;

bool file_read(const char* path, std::vector<unsigned char>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool all_zero(const unsigned char* from, const unsigned char* to)
{
    for (; from < to; ++from)
        if (*from)
            return false;
    return true;
}

int compare(const char* capture_path, const char* render_path, size_t min_bytes)
{
    std::vector<unsigned char> capture;
    std::vector<unsigned char> wav;
    if (!file_read(capture_path, &capture) || !file_read(render_path, &wav) ||
        wav.size() < WAV_HEADER_BYTES) {
        std::fprintf(stderr, "play_capture_check: cannot read %s or %s\n", capture_path, render_path);
        return 1;
    }
    const unsigned char* render = wav.data() + WAV_HEADER_BYTES;
    const size_t render_bytes = wav.size() - WAV_HEADER_BYTES;
    const unsigned char* end = capture.data() + capture.size();
    for (const size_t trip : {size_t(0), RING_BYTES}) {
        for (size_t lead = 0; lead <= 2 * DEVICE_BUFFER_BYTES; lead += DEVICE_BUFFER_BYTES) {
            const size_t start = lead + trip + FIRST_FRAME_BYTE;
            if (start >= capture.size() || !all_zero(capture.data(), capture.data() + start))
                continue;
            const unsigned char* heard = capture.data() + start;
            size_t same = 0;
            while (heard + same < end && same < render_bytes && heard[same] == render[same])
                ++same;
            if (same < 1280)
                continue; // not even the first frame: not this start
            if (heard + same < end && same == render_bytes) {
                std::fprintf(stderr, "play_capture_check: the render is shorter than the capture\n");
                return 1;
            }
            if (!all_zero(heard + same, end)) {
                std::fprintf(stderr,
                             "play_capture_check: tune from byte %zu of the capture, but byte %zu "
                             "differs from the render and sound follows\n",
                             start, start + same);
                return 1;
            }
            std::printf("first frame at byte %zu of the capture (%zu bytes of device silence); "
                        "%zu bytes (%.2f s) equal the render; %zu silent bytes after the stop\n",
                        start, lead, same, double(same) / 64000, size_t(end - heard - same));
            if (same < min_bytes) {
                std::fprintf(stderr, "play_capture_check: only %zu bytes of tune, want %zu\n", same,
                             min_bytes);
                return 1;
            }
            return 0;
        }
    }
    size_t first_sound = 0;
    while (first_sound < capture.size() && !capture[first_sound])
        ++first_sound;
    std::fprintf(stderr,
                 "play_capture_check: the tune's first frame is not where it belongs; %zu bytes "
                 "captured, the first non-zero at byte %zu\n",
                 capture.size(), first_sound);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "tune") == 0) {
        const int frames = std::atoi(argv[3]);
        if (frames < 1 || !zsid_write(argv[2], busy_tune(frames))) {
            std::fprintf(stderr, "play_capture_check: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], size_t(std::atol(argv[4])));
    std::fprintf(stderr, "usage: play_capture_check tune OUT.zsid FRAME_COUNT\n"
                         "       play_capture_check compare CAPTURE.raw RENDER.wav MIN_BYTES\n");
    return 2;
}
