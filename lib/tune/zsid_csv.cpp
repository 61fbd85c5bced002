// Register dumps as CSV.
//
// The text is read record by record: comma-separated fields, a field optionally in
// double quotes (a doubled quote stands for one; inside quotes any byte, line breaks
// included, is taken as it is), records ending at a line feed or CR LF. What
// spreadsheets add is forgiven: a UTF-8 byte-order mark before the text, empty fields
// that pad a line out to the width of the widest (and lines of nothing but commas),
// and empty cells, which are 0 like a column left out. Line numbers
// count every line feed, also those inside quotes, so they match what an editor shows.
// Nothing is sized from a number in the text: every buffer grows only with what has
// been read, and the image the text describes is capped at ZSID_MAX_IMAGE_BYTES.
#include "lib/tune/zsid_csv.h"

#include "lib/tune/zsid.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr const char* CSV_MAGIC = "zsid-csv";
constexpr int HEX_BYTES_PER_LINE = 64;

// The per-frame columns, in the order zsid_csv_build writes them. The first 15 are
// the voices' five registers, voice 1 first.
enum Column : int {
    COL_CUTOFF = 15,
    COL_MODE,
    COL_ROUTING,
    COL_SAMPLE_COMMAND,
    COL_SAMPLE_START,
    COL_SAMPLE_END,
    COL_SAMPLE_PERIOD,
    COLUMN_COUNT
};

constexpr const char* voice_field_names[5] = {"control", "frequency", "pulse", "attack_decay",
                                              "sustain_release"};
constexpr bool voice_field_wide[5] = {false, true, true, false, false};
constexpr const char* tune_column_names[COLUMN_COUNT - COL_CUTOFF] = {
    "cutoff", "mode", "routing", "sample_command", "sample_start", "sample_end", "sample_period"};
constexpr bool tune_column_wide[COLUMN_COUNT - COL_CUTOFF] = {true, false, false, false,
                                                               true, true,  true};

std::string column_name(int column)
{
    if (column < COL_CUTOFF)
        return "v" + std::to_string(column / 5 + 1) + "_" + voice_field_names[column % 5];
    return tune_column_names[column - COL_CUTOFF];
}

bool column_wide(int column)
{
    return column < COL_CUTOFF ? voice_field_wide[column % 5] : tune_column_wide[column - COL_CUTOFF];
}

// Register values that read best in hexadecimal: bit fields and nibble pairs.
bool column_hex(int column)
{
    if (column < COL_CUTOFF)
        return column % 5 != 1; // all but the frequency
    return column == COL_MODE || column == COL_ROUTING;
}

bool column_is_sample(int column)
{
    return column >= COL_SAMPLE_COMMAND;
}

uint16_t frame_get(const ZsidFrame& frame, int column)
{
    if (column < COL_CUTOFF) {
        const ZsidVoiceFrame& voice = frame.voices[column / 5];
        switch (column % 5) {
        case 0: return voice.control;
        case 1: return voice.frequency;
        case 2: return voice.pulse;
        case 3: return voice.attack_decay;
        default: return voice.sustain_release;
        }
    }
    switch (column) {
    case COL_CUTOFF: return frame.cutoff;
    case COL_MODE: return frame.mode;
    case COL_ROUTING: return frame.routing;
    case COL_SAMPLE_COMMAND: return frame.sample_command;
    case COL_SAMPLE_START: return frame.sample_start;
    case COL_SAMPLE_END: return frame.sample_end;
    default: return frame.sample_period;
    }
}

// value fits the column (checked by the caller).
void frame_set(ZsidFrame* frame, int column, uint16_t value)
{
    const uint8_t byte = uint8_t(value);
    if (column < COL_CUTOFF) {
        ZsidVoiceFrame& voice = frame->voices[column / 5];
        switch (column % 5) {
        case 0: voice.control = byte; break;
        case 1: voice.frequency = value; break;
        case 2: voice.pulse = value; break;
        case 3: voice.attack_decay = byte; break;
        default: voice.sustain_release = byte; break;
        }
        return;
    }
    switch (column) {
    case COL_CUTOFF: frame->cutoff = value; break;
    case COL_MODE: frame->mode = byte; break;
    case COL_ROUTING: frame->routing = byte; break;
    case COL_SAMPLE_COMMAND: frame->sample_command = byte; break;
    case COL_SAMPLE_START: frame->sample_start = value; break;
    case COL_SAMPLE_END: frame->sample_end = value; break;
    default: frame->sample_period = value; break;
    }
}

// ---- writing

void put_string(std::string* out, const std::string& text)
{
    out->push_back('"');
    for (char c : text) {
        if (c == '"')
            out->push_back('"');
        out->push_back(c);
    }
    out->push_back('"');
}

void put_hex_lines(std::string* out, const char* key, const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t at = 0; at < bytes.size(); at += HEX_BYTES_PER_LINE) {
        *out += key;
        out->push_back(',');
        const size_t end = std::min(bytes.size(), at + HEX_BYTES_PER_LINE);
        for (size_t i = at; i < end; ++i) {
            out->push_back(digits[bytes[i] >> 4]);
            out->push_back(digits[bytes[i] & 15]);
        }
        out->push_back('\n');
    }
}

void put_value(std::string* out, int column, uint16_t value)
{
    char text[16];
    if (column_hex(column))
        std::snprintf(text, sizeof text, column_wide(column) ? "0x%04X" : "0x%02X", unsigned(value));
    else
        std::snprintf(text, sizeof text, "%u", unsigned(value));
    *out += text;
}

// ---- reading

struct Reader {
    const char* at;
    const char* end;
    int line; // line of the next byte
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool fail(ZsidCsvError* error, int line, std::string message)
{
    error->line = line;
    error->message = std::move(message);
    return false;
}

int fault(ZsidCsvError* error, int line, std::string message)
{
    fail(error, line, std::move(message));
    return -1;
}

// Shows a field inside a message: at most 40 bytes, quoted.
std::string quoted(const std::string& field)
{
    std::string shown = field.size() > 40 ? field.substr(0, 40) + "..." : field;
    return "\"" + shown + "\"";
}

// Drops the empty fields at the end of a record beyond its first keep fields: a
// spreadsheet pads every line to the width of the widest.
void trailing_empty_drop(std::vector<std::string>* fields, size_t keep)
{
    while (fields->size() > keep && fields->back().empty())
        fields->pop_back();
}

// Reads the next record that is not blank and not a comment (a line whose first byte
// is '#'). Returns 1 with the fields and the record's first line, 0 at the end of
// the text, -1 on a fault (error filled).
int record_read(Reader* in, std::vector<std::string>* fields, int* record_line, ZsidCsvError* error)
{
    for (;;) {
        if (in->at == in->end)
            return 0;
        // Skip blank lines and comments.
        const char* p = in->at;
        while (p != in->end && is_blank(*p))
            ++p;
        const bool comment = in->at != in->end && *in->at == '#';
        if (comment || p == in->end || *p == '\n' || (*p == '\r' && p + 1 != in->end && p[1] == '\n')) {
            const void* nl = std::memchr(p, '\n', size_t(in->end - p));
            in->at = nl ? static_cast<const char*>(nl) + 1 : in->end;
            if (nl)
                ++in->line;
            continue;
        }
        break;
    }
    fields->clear();
    *record_line = in->line;
    for (;;) {
        std::string field;
        bool cr_ends_text = false; // the field took the text's last byte, a CR, as its line end
        while (in->at != in->end && is_blank(*in->at))
            ++in->at;
        if (in->at != in->end && *in->at == '"') {
            ++in->at;
            for (;;) {
                if (in->at == in->end)
                    return fault(error, *record_line, "a quoted field is not closed");
                const char c = *in->at++;
                if (c == '"') {
                    if (in->at != in->end && *in->at == '"') {
                        field.push_back('"');
                        ++in->at;
                        continue;
                    }
                    break;
                }
                if (c == '\n')
                    ++in->line;
                field.push_back(c);
            }
            while (in->at != in->end && is_blank(*in->at))
                ++in->at;
        } else {
            while (in->at != in->end && *in->at != ',' && *in->at != '\n') {
                if (*in->at == '"')
                    return fault(error, in->line, "a quote inside a field that does not start with one");
                field.push_back(*in->at++);
            }
            // CR LF ends a record, and so does a lone CR at the very end of the text.
            if (!field.empty() && field.back() == '\r' && (in->at == in->end || *in->at == '\n')) {
                field.pop_back();
                cr_ends_text = in->at == in->end;
            }
            while (!field.empty() && is_blank(field.back()))
                field.pop_back();
        }
        fields->push_back(std::move(field));
        if (in->at == in->end) {
            // Counted as the LF of a final line would be, and as after a quoted field.
            if (cr_ends_text)
                ++in->line;
            return 1;
        }
        const char c = *in->at++;
        if (c == ',')
            continue;
        if (c == '\r' && (in->at == in->end || *in->at == '\n')) {
            if (in->at != in->end)
                ++in->at;
        } else if (c != '\n')
            return fault(error, in->line, "unexpected text after a closing quote");
        ++in->line;
        return 1;
    }
}

// record_read, passing over records of empty fields only: the blank lines of a
// spreadsheet, written as commas.
int record_next(Reader* in, std::vector<std::string>* fields, int* record_line, ZsidCsvError* error)
{
    for (;;) {
        const int got = record_read(in, fields, record_line, error);
        if (got <= 0)
            return got;
        for (const std::string& field : *fields)
            if (!field.empty())
                return got;
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal number, or hexadecimal after "0x", with an optional minus sign, inside
// min..max.
bool number_parse(const std::string& text, int64_t min, int64_t max, int64_t* out)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    const bool hex = text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if (hex)
        i += 2;
    if (i == text.size())
        return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hex_digit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > (uint64_t(1) << 32))
            return false; // far outside every range used here
    }
    const int64_t signed_value = negative ? -int64_t(value) : int64_t(value);
    if (signed_value < min || signed_value > max)
        return false;
    *out = signed_value;
    return true;
}

bool hex_append(const std::string& text, std::vector<uint8_t>* bytes)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_digit(text[i]);
        const int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(uint8_t(high << 4 | low));
    }
    return true;
}

struct Setting {
    const char* key;
    bool repeats; // hex data: each line appends
    bool seen;
};

// Image bytes the tune needs so far, as zsid_image_build lays it out.
uint64_t image_bytes(const ZsidTune& tune, uint64_t frames)
{
    const uint64_t per_frame = (tune.flags & 0x01) ? 32 : 25;
    return ZSID_HEADER_BYTES + tune.title.size() + tune.composer.size() + tune.copyright.size() + 3 +
           tune.gap.size() + per_frame * frames + tune.sample_data.size();
}

bool setting_apply(ZsidTune* tune, const std::string& key, const std::string& value, int line,
                   ZsidCsvError* error)
{
    int64_t number = 0;
    auto need_number = [&](int64_t min, int64_t max) {
        if (number_parse(value, min, max, &number))
            return true;
        return fail(error, line, key + ": " + quoted(value) + " is not a number from " +
                                     std::to_string(min) + " to " + std::to_string(max));
    };
    if (key == "version") {
        if (!need_number(0, 65535))
            return false;
        tune->version = uint16_t(number);
    } else if (key == "flags") {
        if (!need_number(0, 255))
            return false;
        tune->flags = uint8_t(number);
    } else if (key == "timer") {
        if (!need_number(0, 65535))
            return false;
        tune->timer = uint16_t(number);
    } else if (key == "loop_frame") {
        if (!need_number(INT32_MIN, INT32_MAX))
            return false;
        tune->loop_frame = int32_t(number);
    } else if (key == "title" || key == "composer" || key == "copyright") {
        if (value.find('\0') != std::string::npos)
            return fail(error, line, key + " holds a NUL byte");
        (key == "title" ? tune->title : key == "composer" ? tune->composer : tune->copyright) = value;
    } else {
        std::vector<uint8_t>* bytes = key == "gap" ? &tune->gap : &tune->sample_data;
        if (!hex_append(value, bytes))
            return fail(error, line, key + ": not an even number of hex digits");
    }
    return true;
}

// The column header: "frame", then column names in any order, each at most once.
bool columns_read(const std::vector<std::string>& fields, uint8_t flags, int line,
                  std::vector<int>* columns, ZsidCsvError* error)
{
    bool named[COLUMN_COUNT] = {};
    columns->clear();
    for (size_t i = 1; i < fields.size(); ++i) {
        int column = 0;
        while (column < COLUMN_COUNT && column_name(column) != fields[i])
            ++column;
        if (column == COLUMN_COUNT)
            return fail(error, line, "unknown column " + quoted(fields[i]));
        if (named[column])
            return fail(error, line, "column " + quoted(fields[i]) + " is named twice");
        if (column_is_sample(column) && !(flags & 0x01))
            return fail(error, line, "column " + quoted(fields[i]) +
                                         " needs a tune with samples (flags bit 0)");
        named[column] = true;
        columns->push_back(column);
    }
    return true;
}

bool frame_read(std::vector<std::string>& fields, const std::vector<int>& columns,
                size_t index, int line, ZsidFrame* frame, ZsidCsvError* error)
{
    trailing_empty_drop(&fields, columns.size() + 1);
    if (fields.size() != columns.size() + 1)
        return fail(error, line, "expected " + std::to_string(columns.size() + 1) + " fields, found " +
                                     std::to_string(fields.size()));
    int64_t number = 0;
    if (!number_parse(fields[0], 0, INT32_MAX, &number) || uint64_t(number) != index)
        return fail(error, line, "frame: expected " + std::to_string(index) + ", found " + quoted(fields[0]));
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        const int64_t max = column_wide(column) ? 65535 : 255;
        if (fields[i + 1].empty())
            continue; // an empty cell is 0, as a column left out
        if (!number_parse(fields[i + 1], 0, max, &number))
            return fail(error, line, column_name(column) + ": " + quoted(fields[i + 1]) +
                                         " is not a number from 0 to " + std::to_string(max));
        frame_set(frame, column, uint16_t(number));
    }
    return true;
}

} // namespace

std::string zsid_csv_build(const ZsidTune& tune)
{
    std::string out;
    out += std::string(CSV_MAGIC) + ",1\n";
    out += "version," + std::to_string(tune.version) + "\n";
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", unsigned(tune.flags));
    out += std::string("flags,") + flags + "\n";
    out += "timer," + std::to_string(tune.timer) + "\n";
    out += "loop_frame," + std::to_string(tune.loop_frame) + "\n";
    out += "title,";
    put_string(&out, tune.title);
    out += "\ncomposer,";
    put_string(&out, tune.composer);
    out += "\ncopyright,";
    put_string(&out, tune.copyright);
    out += "\n";
    put_hex_lines(&out, "gap", tune.gap);
    put_hex_lines(&out, "sample_data", tune.sample_data);

    const int columns = (tune.flags & 0x01) ? COLUMN_COUNT : COL_SAMPLE_COMMAND;
    out += "frame";
    for (int c = 0; c < columns; ++c)
        out += "," + column_name(c);
    out += "\n";
    for (size_t k = 0; k < tune.frames.size(); ++k) {
        out += std::to_string(k);
        for (int c = 0; c < columns; ++c) {
            out.push_back(',');
            put_value(&out, c, frame_get(tune.frames[k], c));
        }
        out.push_back('\n');
    }
    return out;
}

bool zsid_csv_read(const char* text, size_t size, ZsidTune* tune, ZsidCsvError* error)
{
    *tune = ZsidTune{};
    static const char bom[] = "\xEF\xBB\xBF";
    if (size >= 3 && std::memcmp(text, bom, 3) == 0) {
        text += 3;
        size -= 3;
    }
    Reader in{text, text + size, 1};
    std::vector<std::string> fields;
    int line = 0;
    int got = record_next(&in, &fields, &line, error);
    if (got < 0)
        return false;
    trailing_empty_drop(&fields, 2);
    if (got == 0 || fields.size() != 2 || fields[0] != CSV_MAGIC || fields[1] != "1")
        return fail(error, got ? line : in.line, "the first line must be \"zsid-csv,1\"");

    Setting settings[] = {{"version", false, false},    {"flags", false, false},
                          {"timer", false, false},      {"loop_frame", false, false},
                          {"title", false, false},      {"composer", false, false},
                          {"copyright", false, false},  {"gap", true, false},
                          {"sample_data", true, false}};
    std::vector<int> columns;
    bool have_columns = false;
    while ((got = record_next(&in, &fields, &line, error)) > 0) {
        if (!have_columns && fields[0] == "frame") {
            trailing_empty_drop(&fields, 1);
            if (!columns_read(fields, tune->flags, line, &columns, error))
                return false;
            have_columns = true;
            continue;
        }
        if (have_columns) {
            ZsidFrame frame;
            if (!frame_read(fields, columns, tune->frames.size(), line, &frame, error))
                return false;
            tune->frames.push_back(frame);
        } else {
            Setting* setting = nullptr;
            for (Setting& s : settings)
                if (fields[0] == s.key)
                    setting = &s;
            if (!setting)
                return fail(error, line, "unknown setting " + quoted(fields[0]));
            trailing_empty_drop(&fields, 2);
            if (setting->seen && !setting->repeats)
                return fail(error, line, fields[0] + " is given twice");
            if (fields.size() != 2)
                return fail(error, line, fields[0] + " takes one value, found " +
                                             std::to_string(fields.size() - 1));
            if (!setting_apply(tune, fields[0], fields[1], line, error))
                return false;
            setting->seen = true;
        }
        if (image_bytes(*tune, tune->frames.size()) > ZSID_MAX_IMAGE_BYTES)
            return fail(error, line, "the tune would be larger than 256 MiB");
    }
    if (got < 0)
        return false;
    if (!have_columns)
        return fail(error, in.line, "no column names: a line starting with \"frame\" must come before the frames");
    if (tune->frames.empty())
        return fail(error, in.line, "no frames");
    return true;
}
