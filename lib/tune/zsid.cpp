// The zsid loader.
//
// Follows the load order of the format: attach the image to the engine, inflate once,
// test magic and version, then fill the engine from the header. Before anything is
// filled, every offset the engine will ever read is checked against the image, in
// 64-bit arithmetic, so a damaged or hostile file is refused rather than rendered:
// the renderer itself has no bounds tests in its sample loops.
#include "lib/tune/zsid.h"

#include "lib/engine/engine.h"
#include "platform/byte_order.h"
#include "platform/file_read.h"
#include "platform/message_box.h"

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int32_t read_i32(const uint8_t* p)
{
    return static_cast<int32_t>(le32_read(p));
}

// Inflates raw[4 ..] into image (image_size bytes). Returns ZSID_OK when the image
// is full; a stream longer than the image keeps its first image_size bytes.
int zsid_inflate(const uint8_t* raw, size_t raw_size, uint8_t* image, uint32_t image_size,
                 uint32_t* inflated_out)
{
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(raw + 4);
    const size_t in_size = raw_size - 4;
    stream.avail_in = in_size > UINT_MAX ? UINT_MAX : static_cast<uInt>(in_size);
    stream.next_out = image;
    stream.avail_out = image_size;
    int result = inflateInit(&stream);
    if (result != Z_OK) {
        *inflated_out = 0;
        return result == Z_MEM_ERROR ? ZSID_NO_MEMORY : ZSID_BAD_STREAM;
    }
    result = inflate(&stream, Z_NO_FLUSH);
    *inflated_out = image_size - stream.avail_out;
    inflateEnd(&stream);
    if (stream.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR))
        return ZSID_OK;
    if (result == Z_MEM_ERROR)
        return ZSID_NO_MEMORY;
    // The whole input was offered at once: a stream that stops without an error
    // has simply ended (or been cut off) before the declared size.
    if (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR)
        return ZSID_STREAM_SHORT;
    return ZSID_BAD_STREAM;
}

// Offset just past the NUL of the string starting at offset, or 0 when the string
// runs past the end of the image.
uint32_t string_end(const uint8_t* image, uint32_t image_size, uint32_t offset)
{
    if (offset >= image_size)
        return 0;
    const void* nul = std::memchr(image + offset, 0, image_size - offset);
    if (!nul)
        return 0;
    return static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - image) + 1;
}

// Every sample trigger must read inside the sample data: a trigger plays the bytes
// start .. end - 1, and at least its start byte.
bool sample_triggers_fit(const uint8_t* image, uint64_t column, int64_t frame_count,
                         uint64_t data_bytes)
{
    for (int64_t frame = 0; frame < frame_count; ++frame) {
        const uint8_t* entry = image + column + 7 * frame;
        if (entry[0] < 240)
            continue;
        const uint32_t start = le16_read(entry + 1);
        const uint32_t end = le16_read(entry + 3);
        if (start >= data_bytes || end > data_bytes)
            return false;
    }
    return true;
}

// The checks that make the header safe to use; the image holds at least the
// fixed header fields.
int zsid_check(const uint8_t* image, uint32_t image_size)
{
    uint32_t end = ZSID_HEADER_BYTES;
    for (int i = 0; i < 3 && end; ++i)
        end = string_end(image, image_size, end);
    if (!end)
        return ZSID_BAD_STRINGS;
    const int64_t data_offset = read_i32(image + 6);
    const int64_t frame_count = read_i32(image + 10);
    const int64_t loop_frame = read_i32(image + 14);
    const uint8_t flags = image[18];
    if (frame_count <= 0)
        return ZSID_BAD_FRAME_COUNT;
    if (data_offset < 0)
        return ZSID_BAD_OFFSET;
    if (loop_frame < 0)
        return ZSID_BAD_LOOP;
    const bool has_samples = flags & 0x01;
    const int64_t columns_end = data_offset + (has_samples ? 32 : 25) * frame_count;
    if (columns_end > int64_t(image_size))
        return ZSID_BAD_FRAME_DATA;
    if (has_samples &&
        !sample_triggers_fit(image, uint64_t(data_offset + 25 * frame_count), frame_count,
                             uint64_t(int64_t(image_size) - columns_end)))
        return ZSID_BAD_SAMPLE;
    const int32_t frame_cycles = (flags & 0x02) ? FRAME_CYCLES_50HZ : le16_read(image + 19);
    if (frame_cycles * SAMPLE_RATE / CHIP_CLOCK == 0)
        return ZSID_BAD_TIMER;
    return ZSID_OK;
}

int image_fill(SidEngine* engine);

} // namespace

const char* zsid_result_text(int result)
{
    switch (result) {
    case ZSID_OK: return "loaded";
    case ZSID_BAD_MAGIC: return "the image does not begin with \"ZSID\"";
    case ZSID_BAD_VERSION: return "the version is below 2";
    case ZSID_CANNOT_READ: return "the file cannot be opened or read";
    case ZSID_TOO_SHORT: return "the file is shorter than 4 bytes";
    case ZSID_BAD_SIZE: return "the declared image size is 0 or above 256 MiB";
    case ZSID_BAD_STREAM: return "the compressed stream is damaged";
    case ZSID_STREAM_SHORT: return "the compressed stream ends before the declared image size";
    case ZSID_BAD_HEADER: return "the image is too short to hold the header";
    case ZSID_BAD_STRINGS: return "the title, composer or copyright runs past the end of the image";
    case ZSID_BAD_FRAME_COUNT: return "the frame count is 0 or negative";
    case ZSID_BAD_OFFSET: return "the data offset is negative";
    case ZSID_BAD_LOOP: return "the loop frame is negative";
    case ZSID_BAD_FRAME_DATA: return "frame data runs past the end of the image";
    case ZSID_BAD_SAMPLE: return "a sample trigger reads outside the sample data";
    case ZSID_BAD_TIMER: return "the timer value gives 0 samples per frame";
    case ZSID_NO_MEMORY: return "out of memory";
    case ZSID_FILE_TOO_LARGE: {
        static const std::string text = "the file is larger than " + std::to_string(zsid_file_max_bytes()) +
                                        " bytes, the most a zsid tune can take";
        return text.c_str();
    }
    default: return "unknown error";
    }
}

int zsid_parse(SidEngine* engine, const uint8_t* raw, size_t raw_size)
{
    if (raw_size < 4)
        return ZSID_TOO_SHORT;
    const uint32_t image_size = le32_read(raw);
    if (image_size == 0 || image_size > ZSID_MAX_IMAGE_BYTES)
        return ZSID_BAD_SIZE;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(image_size));
    if (!image)
        return ZSID_NO_MEMORY;
    engine->image = image;
    engine->image_size = image_size;

    uint32_t inflated = 0;
    const int stream_result = zsid_inflate(raw, raw_size, image, image_size, &inflated);
    // Magic and version are judged on what came out, so that a file that is no tune
    // at all says so even when its stream breaks further on.
    if (inflated >= 4 && std::memcmp(image, "ZSID", 4) != 0)
        return ZSID_BAD_MAGIC;
    if (inflated >= 6 && image[5] == 0 && image[4] <= 1)
        return ZSID_BAD_VERSION;
    if (stream_result != ZSID_OK)
        return stream_result;
    return image_fill(engine);
}

int zsid_image_open(SidEngine* engine, uint8_t* image, uint32_t image_size)
{
    engine->image = image;
    engine->image_size = image_size;
    if (image_size < 4 || std::memcmp(image, "ZSID", 4) != 0)
        return ZSID_BAD_MAGIC;
    if (image_size >= 6 && image[5] == 0 && image[4] <= 1)
        return ZSID_BAD_VERSION;
    return image_fill(engine);
}

namespace {

// The engine filled from the header of its image, which has passed the magic and
// the version; the image's layout is checked first.
int image_fill(SidEngine* engine)
{
    const uint8_t* image = engine->image;
    const uint32_t image_size = engine->image_size;
    if (image_size < uint32_t(ZSID_HEADER_BYTES))
        return image_size >= 4 ? ZSID_BAD_HEADER : ZSID_BAD_MAGIC;
    const int check = zsid_check(image, image_size);
    if (check != ZSID_OK)
        return check;

    engine->data_offset = read_i32(image + 6);
    engine->frame_count = read_i32(image + 10);
    engine->loop_frame = read_i32(image + 14);
    const uint8_t flags = image[18];
    const int32_t frame_cycles = (flags & 0x02) ? FRAME_CYCLES_50HZ : le16_read(image + 19);
    engine->has_samples = (flags & 0x01) ? 1 : 0;

    // Start delays: (i + s) steps of 2048 chip cycles in output samples. The product
    // is exact; times the double nearest 1 / CHIP_CLOCK it truncates to the same
    // integers as the exact quotient.
    const int32_t shift = (flags & 0x08) ? 1 : 0;
    const double per_cycle = 1.0 / CHIP_CLOCK;
    for (int32_t i = 0; i < 16; ++i)
        engine->delay_table[i] = static_cast<int32_t>(double((i + shift) * 2048 * SAMPLE_RATE) * per_cycle);

    char* text = reinterpret_cast<char*>(engine->image);
    engine->tune_info.title = text + ZSID_HEADER_BYTES;
    engine->tune_info.composer = engine->tune_info.title + std::strlen(engine->tune_info.title) + 1;
    engine->tune_info.copyright = engine->tune_info.composer + std::strlen(engine->tune_info.composer) + 1;

    engine->samples_per_frame = frame_cycles * SAMPLE_RATE / CHIP_CLOCK;
    SidVoice* voices = engine->voices;
    for (int v = 0; v < 3; ++v) {
        voice_init(&voices[v], engine->samples_per_frame);
        voice_set_sync_source(&voices[v], &voices[(v + 2) % 3]);
    }
    engine_seek(engine, 0);
    engine->phase_factor = 251584000 / SAMPLE_RATE;
    engine->frame_buffer = static_cast<int16_t*>(
        std::malloc((size_t(engine->samples_per_frame) + 1) * sizeof(int16_t)));
    if (!engine->frame_buffer || !voices[0].output || !voices[0].levels || !voices[1].output ||
        !voices[1].levels || !voices[2].output || !voices[2].levels)
        return ZSID_NO_MEMORY;

    for (int16_t& h : engine->filter_history)
        h = 0;
    engine->sample_period = 0;
    engine->sample_phase = 0;
    engine->sample_pos = 0;
    engine->sample_end = 0;
    engine->sample_value = 0;
    engine->sample_byte = 0;
    engine->sample_fetch = 0;
    engine->sample_ended = 0;
    engine->sample_soft = 0;
    // Each loaded tune draws its noise from the start of the sequence.
    engine->noise_state = 1;
    engine->mute = 0;
    for (SidVoice& voice : engine->voices) {
        voice.phase = 0;
        voice.noise_value = 0;
    }
    return ZSID_OK;
}

} // namespace

int zsid_open(SidEngine* engine, const uint8_t* raw, size_t raw_size, int* frame_count_out,
              int* samples_per_frame_out)
{
    const int result = zsid_parse(engine, raw, raw_size);
    if (result == ZSID_OK) {
        *frame_count_out = engine->frame_count;
        *samples_per_frame_out = engine->samples_per_frame;
    }
    return result;
}

size_t zsid_file_max_bytes()
{
    return 4 + size_t(compressBound(ZSID_MAX_IMAGE_BYTES));
}


int zsid_load_file(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                   int* samples_per_frame_out, int* file_size_out)
{
    size_t raw_size = 0;
    const FileReadResult read = file_read_bounded(path, zsid_file_max_bytes(), raw_out, &raw_size, nullptr);
    *file_size_out = raw_size > size_t(INT_MAX) ? INT_MAX : int(raw_size);
    int result = read == FILE_READ_OK          ? int(ZSID_OK)
                 : read == FILE_READ_TOO_LARGE ? int(ZSID_FILE_TOO_LARGE)
                 : read == FILE_READ_NO_MEMORY ? int(ZSID_NO_MEMORY)
                                               : int(ZSID_CANNOT_READ);
    if (result == ZSID_OK)
        result = zsid_open(engine, *raw_out, raw_size, frame_count_out, samples_per_frame_out);
    if (result != ZSID_OK)
        message_box_show("Failed to read zSID");
    return result;
}
