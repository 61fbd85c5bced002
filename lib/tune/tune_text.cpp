// The text rule for tune strings: valid UTF-8 stays as it is, anything else is read
// as Windows-1252 and converted.
#include "lib/tune/tune_text.h"

#include <cstdint>

namespace {

// Windows-1252 0x80..0x9F as Unicode code points; the undefined five keep their own
// number (C1 controls).
constexpr uint16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

void append_code_point(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

bool tune_text_is_utf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        uint32_t c, least;
        if ((b & 0xE0) == 0xC0) {
            more = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false; // a continuation byte first, or 0xF8..0xFF
        }
        if (n - i <= static_cast<size_t>(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            auto t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = c << 6 | (t & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

std::string tune_text_to_utf8(std::string_view bytes)
{
    if (tune_text_is_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        append_code_point(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
}

std::string tune_text_to_terminal(std::string_view bytes)
{
    static constexpr char HEX[] = "0123456789abcdef";
    const std::string text = tune_text_to_utf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        // text is well-formed UTF-8, so 0xC2 leads a two-byte sequence, and one
        // with a second byte below 0xA0 is a C1 control (U+0080..U+009F).
        if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            b = static_cast<unsigned char>(text[++i]);
        } else if (b >= 0x20 && b != 0x7F) {
            out.push_back(text[i]);
            continue;
        }
        out += "\\x";
        out.push_back(HEX[b >> 4]);
        out.push_back(HEX[b & 0x0F]);
    }
    return out;
}
