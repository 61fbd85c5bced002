// The helper of tests/e2e/play_sdl.sh.
//
//   play_capture_check tune OUT.zsid FRAME_COUNT
//       writes the busy fixture tune (support/busy_tune.h) to OUT.zsid.
//   play_capture_check compare CAPTURE.raw RENDER.wav MIN_BYTES [SEGMENT]
//       checks what SDL's disk driver captured while tarnwell-play played against
//       the offline render of the same tune; with SEGMENT k, the k-th stretch of
//       sound after a pause (0 the first), which must run to the end.
//   play_capture_check whole CAPTURE.raw RENDER.wav...
//       the same for tunes played to their ends, one after another: the renders,
//       joined, must be in the capture whole, to their last sample.
//   play_capture_check paused CAPTURE.raw RENDER.wav MIN_BYTES
//       as compare, for a tune paused once and played on: the capture holds the
//       render with one stretch of silence put in (the pause), and with it taken
//       out, the render sample for sample, none lost or repeated.
//
// The capture holds, in order: silence (the device buffers the driver writes
// before the device starts, and whatever the ring held before the tune's first
// frame was reached); from there the tune, sample for sample as the render; after
// the stop, silence only. Where the tune begins is where the first sound is, less
// the render's own silent lead. At least MIN_BYTES of tune must be there.
#include "support/busy_tune.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t WAV_HEADER_BYTES = 44;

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

// The offset at which the capture's segment-th stretch of sound begins to be
// looked for: 0 for the first; for a later one the start of the silence of at
// least GAP_BYTES (half a second: a pause) that follows the one before it.
constexpr size_t GAP_BYTES = 32000;
size_t segment_offset(const std::vector<unsigned char>& capture, int segment)
{
    size_t at = 0;
    for (int k = 0; k < segment; ++k) {
        while (at < capture.size() && !capture[at])
            ++at; // the silence before this stretch
        for (;;) {
            while (at < capture.size() && capture[at])
                ++at;
            size_t zeros = 0;
            while (at + zeros < capture.size() && !capture[at + zeros])
                ++zeros;
            if (zeros >= GAP_BYTES || at + zeros >= capture.size())
                break;
            at += zeros;
        }
    }
    return (at + 1) & ~size_t(1); // the first whole sample of the silence
}

// The sample data of the WAV files at paths, one after another.
bool renders_read(char** paths, int count, std::vector<unsigned char>* samples)
{
    for (int k = 0; k < count; ++k) {
        std::vector<unsigned char> wav;
        if (!file_read(paths[k], &wav) || wav.size() < WAV_HEADER_BYTES) {
            std::fprintf(stderr, "play_capture_check: cannot read %s\n", paths[k]);
            return false;
        }
        samples->insert(samples->end(), wav.begin() + WAV_HEADER_BYTES, wav.end());
    }
    return true;
}

// min_bytes SIZE_MAX: the whole render. pauses: the stretches of silence the
// capture must hold inside the tune, where the sound stopped and went on.
int compare(const char* capture_path, const std::vector<unsigned char>& rendered, size_t min_bytes,
            int segment, int pauses = 0)
{
    std::vector<unsigned char> capture;
    if (!file_read(capture_path, &capture)) {
        std::fprintf(stderr, "play_capture_check: cannot read %s\n", capture_path);
        return 1;
    }
    const unsigned char* render = rendered.data();
    const size_t render_bytes = rendered.size();
    if (min_bytes == SIZE_MAX)
        min_bytes = render_bytes;
    if (segment > 0)
        capture.erase(capture.begin(), capture.begin() + ptrdiff_t(segment_offset(capture, segment)));
    const unsigned char* end = capture.data() + capture.size();
    size_t render_lead = 0;
    while (render_lead < render_bytes && !render[render_lead])
        ++render_lead;
    size_t capture_lead = 0;
    while (capture_lead < capture.size() && !capture[capture_lead])
        ++capture_lead;
    // Samples are two bytes: the tune starts on an even byte at or before the
    // first sound, by the render's silent lead.
    for (size_t start = (capture_lead >= render_lead ? capture_lead - render_lead : 0) & ~size_t(1);
         start <= capture_lead && start < capture.size(); start += 2) {
        const unsigned char* heard = capture.data() + start;
        size_t same = 0; // bytes of the render found so far
        size_t at = 0;   // where in the capture, from start
        int paused = 0;
        for (;;) {
            while (heard + at < end && same < render_bytes && heard[at] == render[same]) {
                ++at;
                ++same;
            }
            if (paused == pauses || heard + at >= end || same == render_bytes)
                break;
            // A pause: whole samples of silence where the render goes on.
            const size_t sample = same & ~size_t(1);
            size_t resumed = at - (same - sample);
            while (heard + resumed + 1 < end && !heard[resumed] && !heard[resumed + 1])
                resumed += 2;
            if (resumed == at - (same - sample))
                break;
            std::printf("paused after %zu bytes of the tune, for %zu silent bytes\n", sample,
                        resumed - (at - (same - sample)));
            at = resumed;
            same = sample;
            ++paused;
        }
        if (same < 1280 || at <= capture_lead - start)
            continue; // not even the first frame's sound: not this start
        if (heard + at < end && same == render_bytes && !all_zero(heard + at, end)) {
            std::fprintf(stderr, "play_capture_check: the render is shorter than the capture\n");
            return 1;
        }
        if (!all_zero(heard + at, end)) {
            std::fprintf(stderr,
                         "play_capture_check: tune from byte %zu of the capture, but byte %zu "
                         "differs from the render and sound follows\n",
                         start, start + at);
            return 1;
        }
        if (paused < pauses) {
            std::fprintf(stderr, "play_capture_check: %d pause(s) in the capture, want %d\n", paused, pauses);
            return 1;
        }
        std::printf("first frame at byte %zu of the capture; %zu bytes (%.2f s) equal the render; "
                    "%zu silent bytes after the stop\n",
                    start, same, double(same) / 64000, size_t(end - heard - at));
        if (same < min_bytes) {
            std::fprintf(stderr, "play_capture_check: only %zu bytes of tune, want %zu (%.3f s short)\n",
                         same, min_bytes, double(min_bytes - same) / 64000);
            return 1;
        }
        return 0;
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
    std::vector<unsigned char> rendered;
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "compare") == 0)
        return renders_read(argv + 3, 1, &rendered)
                   ? compare(argv[2], rendered, size_t(std::atol(argv[4])), argc == 6 ? std::atoi(argv[5]) : 0)
                   : 1;
    if (argc == 5 && std::strcmp(argv[1], "paused") == 0)
        return renders_read(argv + 3, 1, &rendered) ? compare(argv[2], rendered, size_t(std::atol(argv[4])), 0, 1)
                                                    : 1;
    if (argc >= 4 && std::strcmp(argv[1], "whole") == 0)
        return renders_read(argv + 3, argc - 3, &rendered) ? compare(argv[2], rendered, SIZE_MAX, 0) : 1;
    std::fprintf(stderr, "usage: play_capture_check tune OUT.zsid FRAME_COUNT\n"
                         "       play_capture_check compare CAPTURE.raw RENDER.wav MIN_BYTES [SEGMENT]\n"
                         "       play_capture_check whole CAPTURE.raw RENDER.wav...\n"
                         "       play_capture_check paused CAPTURE.raw RENDER.wav MIN_BYTES\n");
    return 2;
}
