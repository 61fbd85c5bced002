// The terminal tools' shared words (info_text.h).
#include "lib/tune/info_text.h"

#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The image header's flags and timer value (little-endian at byte 19).
constexpr int32_t HEADER_FLAGS = 18;
constexpr int32_t HEADER_TIMER = 19;
constexpr uint8_t FLAG_50_HZ = 0x02;

// A zlib stream begins with two bytes whose method is deflate (8) and whose 16-bit
// value is a multiple of 31; in a zsid file they follow the 4-byte image size.
bool zlib_header_follows(const uint8_t* raw, size_t size)
{
    // The size test comes first so that raw[4] and raw[5] are read only when present. Bytes 0x78
    // 0x9C pass: the low nibble is 8 and 0x789C is 30876, or 31 * 996.
    return size >= 6 && (raw[4] & 0x0F) == 8 && ((raw[4] << 8) | raw[5]) % 31 == 0;
}

} // namespace

// Needs an engine that loaded successfully: the loader has then refused a rate of 0 samples a
// frame, which is the divisor here.
std::string info_rate_text(const SidEngine* engine)
{
    const int32_t samples = engine->samples_per_frame;
    char text[96];
    const int written = std::snprintf(text, sizeof text, "%.2f Hz (%d samples a frame", double(SAMPLE_RATE) / samples,
                                      int(samples));
    std::string rate(text, size_t(written));
    const uint8_t* image = engine->image;
    // With the flag set the loader takes its fixed 50 Hz cycle count and ignores the timer field,
    // so the timer is named only when it set the rate.
    if (!(image[HEADER_FLAGS] & FLAG_50_HZ)) {
        // Low byte first: 0xFB then 0x3F gives 0x3FFB, or 16379.
        const unsigned timer = unsigned(image[HEADER_TIMER] | image[HEADER_TIMER + 1] << 8);
        rate += ", timer value " + std::to_string(timer) + " cycles";
    }
    return rate + ")";
}

std::string info_length_text(int64_t samples)
{
    // Whole seconds are cut, not rounded, so 14.92 s reads 0:14; a negative count reads as zero.
    const int64_t seconds = samples > 0 ? samples / SAMPLE_RATE : 0;
    char text[64];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d (%.2f s)", static_cast<long long>(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60), double(samples) / SAMPLE_RATE);
    else
        std::snprintf(text, sizeof text, "%d:%02d (%.2f s)", int(seconds / 60), int(seconds % 60),
                      double(samples > 0 ? samples : 0) / SAMPLE_RATE);
    return text;
}

std::string info_read_reason(FileReadResult result, int error, size_t limit, const char* what)
{
    switch (result) {
    case FILE_READ_OK: return "";
    case FILE_READ_DIRECTORY: return "is a directory";
    case FILE_READ_TOO_LARGE:
        return "the file is larger than " + std::to_string(limit) + " bytes, the most " + what + " can take";
    case FILE_READ_NO_MEMORY: return "out of memory";
    case FILE_READ_STOPPED: return "stopped while reading";
    case FILE_READ_CANNOT_OPEN:
    case FILE_READ_CANNOT_READ: break;
    }
    // With error 0, strerror would describe success, so a failure that left no errno is reported
    // as an I/O error.
    return std::strerror(error ? error : EIO);
}

bool info_sid_magic(const uint8_t* raw, size_t size)
{
    return size >= 4 && (std::memcmp(raw, "PSID", 4) == 0 || std::memcmp(raw, "RSID", 4) == 0);
}

bool info_not_a_tune(int result, const uint8_t* raw, size_t size)
{
    return result == ZSID_TOO_SHORT || result == ZSID_BAD_SIZE || result == ZSID_BAD_MAGIC ||
           !zlib_header_follows(raw, size);
}

std::string info_load_reason(int result, const uint8_t* raw, size_t size)
{
    // Tested before result, because "PSID" read as an image size is 0x44495350, above the 256 MiB
    // limit, and would otherwise be reported as not a zsid tune.
    if (info_sid_magic(raw, size))
        return "a .sid tune: zsid import converts it";
    return info_not_a_tune(result, raw, size) ? std::string("not a zsid tune: ") + zsid_result_text(result)
                                               : zsid_result_text(result);
}
