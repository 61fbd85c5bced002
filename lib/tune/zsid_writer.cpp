/*
 * Lays a tune out as a flat image, reads such an image back, and deflates one into a file. Frame
 * values are stored by field rather than by frame, so the three functions that work out column
 * offsets, for putting, copying and reading frames, must change together. Writing goes from tune
 * to image to packed bytes to disk, while reading starts from an image already inflated.
 */
#include "lib/tune/zsid_writer.h"

#include "platform/byte_order.h"
#include "platform/files.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// A field with its top bit set comes out negative, FF FF FF FF as -1, so zsid_image_read can
// refuse such an offset or frame count.
int32_t get_i32(const uint8_t* p)
{
    return int32_t(le32_read(p));
}

// memcpy that accepts the null data() of an empty vector.
void put_bytes(uint8_t* to, const void* from, size_t size)
{
    if (size)
        std::memcpy(to, from, size);
}

} // namespace

void zsid_image_frame_put(uint8_t* image, size_t data_offset, size_t n, size_t k, const ZsidFrame& f, bool samples)
{
    uint8_t* p = image;
    const size_t data = data_offset;
    for (size_t v = 0; v < 3; ++v) {
        // A voice's block is n control bytes, then 2 * n bytes each of frequency, pulse and
        // envelope. With n = 10 and k = 3, voices[1] starts 70 bytes into the frame data and its
        // frequency lies at 70 + 10 + 6 = 86. k must be below n, or the values land in a
        // neighbouring column.
        uint8_t* block = p + data + 7 * n * v;
        const ZsidVoiceFrame& voice = f.voices[v];
        block[k] = voice.control;
        le16_write(block + n + 2 * k, voice.frequency);
        le16_write(block + 3 * n + 2 * k, voice.pulse);
        block[5 * n + 2 * k] = voice.attack_decay;
        block[5 * n + 2 * k + 1] = voice.sustain_release;
    }
    uint8_t* filter = p + data + 21 * n + 4 * k;
    le16_write(filter, f.cutoff);
    filter[2] = f.mode;
    filter[3] = f.routing;
    if (samples) {
        uint8_t* s = p + data + 25 * n + 7 * k;
        s[0] = f.sample_command;
        le16_write(s + 1, f.sample_start);
        le16_write(s + 3, f.sample_end);
        le16_write(s + 5, f.sample_period);
    }
}

void zsid_image_frames_copy(uint8_t* to, const uint8_t* from, size_t data_offset, size_t n, size_t first,
                            size_t end, bool samples)
{
    // Both are unsigned, so without this a reversed range would wrap to a huge count.
    if (end <= first)
        return;
    const size_t count = end - first;
    // Each column as (its offset from the frame data, bytes per frame), in the
    // order zsid_image_frame_put writes them.
    auto column = [&](size_t offset, size_t width) {
        const size_t at = data_offset + offset + width * first;
        std::memcpy(to + at, from + at, width * count);
    };
    for (size_t v = 0; v < 3; ++v) {
        const size_t block = 7 * n * v;
        column(block, 1);         // control
        column(block + n, 2);     // frequency
        column(block + 3 * n, 2); // pulse
        column(block + 5 * n, 2); // attack/decay and sustain/release
    }
    column(21 * n, 4); // cutoff, mode, routing
    if (samples)
        column(25 * n, 7);
}

std::vector<uint8_t> zsid_image_build(const ZsidTune& tune)
{
    const size_t n = tune.frames.size();
    const bool samples = tune.flags & 0x01;
    const size_t strings = tune.title.size() + tune.composer.size() + tune.copyright.size() + 3;
    const size_t data = 21 + strings + tune.gap.size();
    // A frame takes 3 * 7 + 4 = 25 bytes, and 7 more with samples. The vector starts zeroed, which
    // supplies the NUL after each string.
    std::vector<uint8_t> image(data + (samples ? 32 : 25) * n + tune.sample_data.size());
    uint8_t* p = image.data();
    std::memcpy(p, "ZSID", 4);
    le16_write(p + 4, tune.version);
    le32_write(p + 6, uint32_t(data));
    le32_write(p + 10, uint32_t(n));
    le32_write(p + 14, uint32_t(tune.loop_frame));
    p[18] = tune.flags;
    le16_write(p + 19, tune.timer);
    size_t at = 21;
    for (const std::string* s : {&tune.title, &tune.composer, &tune.copyright}) {
        put_bytes(p + at, s->data(), s->size());
        at += s->size() + 1; // the NUL is already there
    }
    put_bytes(p + at, tune.gap.data(), tune.gap.size());
    for (size_t k = 0; k < n; ++k)
        zsid_image_frame_put(p, data, n, k, tune.frames[k], samples);
    put_bytes(p + data + (samples ? 32 : 25) * n, tune.sample_data.data(), tune.sample_data.size());
    return image;
}

std::vector<uint8_t> zsid_file_build(const std::vector<uint8_t>& image)
{
    // compress2 takes packed as the room available and leaves the stream's real length in it, to
    // which the buffer is then cut.
    uLongf packed = compressBound(uLong(image.size()));
    std::vector<uint8_t> file(4 + packed);
    le32_write(file.data(), uint32_t(image.size()));
    compress2(file.data() + 4, &packed, image.data(), uLong(image.size()), Z_BEST_COMPRESSION);
    file.resize(4 + packed);
    return file;
}

bool zsid_write(const char* path, const ZsidTune& tune)
{
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(tune));
    FILE* out = file_open(path, "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(out) == 0 && written;
}

bool zsid_image_read(const uint8_t* image, size_t image_size, ZsidTune* tune)
{
    // 21 header bytes and the NULs of three empty strings make 24, the shortest image there can
    // be. A refusal here leaves *tune untouched, a later one leaves it partly filled.
    if (image_size < 24 || std::memcmp(image, "ZSID", 4) != 0)
        return false;
    *tune = ZsidTune{};
    tune->version = le16_read(image + 4);
    const int64_t data = get_i32(image + 6);
    const int64_t n = get_i32(image + 10);
    tune->loop_frame = get_i32(image + 14);
    tune->flags = image[18];
    tune->timer = le16_read(image + 19);
    size_t at = 21;
    for (std::string* s : {&tune->title, &tune->composer, &tune->copyright}) {
        const void* nul = std::memchr(image + at, 0, image_size - at);
        if (!nul)
            return false;
        const size_t len = size_t(static_cast<const uint8_t*>(nul) - (image + at));
        s->assign(reinterpret_cast<const char*>(image + at), len);
        at += len + 1;
    }
    const bool samples = tune->flags & 0x01;
    // The sum is 64-bit because 32 * n can pass the 32-bit range. Once it fits the image, every
    // column read below stays in bounds, and n is limited by the image's size before frames is
    // allocated.
    if (n < 0 || data < int64_t(at) || data + (samples ? 32 : 25) * n > int64_t(image_size))
        return false;
    tune->gap.assign(image + at, image + data);
    tune->frames.resize(size_t(n));
    for (size_t k = 0; k < size_t(n); ++k) {
        ZsidFrame& f = tune->frames[k];
        for (size_t v = 0; v < 3; ++v) {
            const uint8_t* block = image + data + 7 * n * v;
            ZsidVoiceFrame& voice = f.voices[v];
            voice.control = block[k];
            voice.frequency = le16_read(block + n + 2 * k);
            voice.pulse = le16_read(block + 3 * n + 2 * k);
            voice.attack_decay = block[5 * n + 2 * k];
            voice.sustain_release = block[5 * n + 2 * k + 1];
        }
        const uint8_t* filter = image + data + 21 * n + 4 * k;
        f.cutoff = le16_read(filter);
        f.mode = filter[2];
        f.routing = filter[3];
        if (samples) {
            const uint8_t* s = image + data + 25 * n + 7 * k;
            f.sample_command = s[0];
            f.sample_start = le16_read(s + 1);
            f.sample_end = le16_read(s + 3);
            f.sample_period = le16_read(s + 5);
        }
    }
    // Whatever follows the columns is kept, even with the samples flag clear, just as
    // zsid_image_build appends it regardless of the flag.
    tune->sample_data.assign(image + data + (samples ? 32 : 25) * n, image + image_size);
    return true;
}
