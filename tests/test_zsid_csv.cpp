// The CSV register dump: exact round trips, the forgiving parts of the syntax, and
// every refusal with its line number.
#include "support/fixtures.h"

#include "lib/tune/zsid_csv.h"
#include "lib/tune/zsid_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every field of every frame different, strings that need quoting, more than one
// line of hex data.
ZsidTune rich_tune(uint8_t flags)
{
    // The argument is the frame count: the same call with 1 gives the single frame row expected
    // further down.
    ZsidTune tune = fixture_tune(7);
    tune.version = 0x1234;
    tune.flags = flags;
    tune.timer = 16379;
    tune.loop_frame = -5;
    // The quote, the comma and both kinds of line break each force quoting. The CR LF inside the
    // string has to come back as two bytes, although outside quotes it only ends a line.
    tune.title = "Quote \" comma , and\nline\r\nbreaks";
    // Unquoted fields lose their outer spaces, so this string survives only if the writer quotes
    // it.
    tune.composer = "  spaced  ";
    tune.copyright = "\x01\x7f\xe9\xff#";
    tune.gap = {0, 1, 2, 0xff};
    // At 64 bytes to a line, 150 bytes make three sample_data lines of 64, 64 and 22 bytes. As 37
    // is odd, no value repeats within them, so a lost or swapped line shows.
    for (int i = 0; i < 150; ++i)
        tune.sample_data.push_back(uint8_t(i * 37));
    // One counter feeds each field in turn, so a swapped column or voice changes the result. The
    // first voice gets control 1, frequency 2 * 997 = 1994 and pulse 3 * 1231 = 3693. A frame with
    // samples takes 22 steps, so seven frames end at 154 and the plain uint8_t casts do not wrap.
    uint16_t v = 1;
    for (ZsidFrame& f : tune.frames) {
        for (ZsidVoiceFrame& voice : f.voices) {
            voice.control = uint8_t(v++);
            voice.frequency = uint16_t(v++ * 997);
            voice.pulse = uint16_t(v++ * 1231);
            voice.attack_decay = uint8_t(v++ * 7);
            voice.sustain_release = uint8_t(v++ * 11);
        }
        f.cutoff = uint16_t(v++ * 331);
        f.mode = uint8_t(v++);
        f.routing = uint8_t(v++);
        // Bit 0 marks a tune with samples; without it the CSV refuses these four columns, so they
        // are left as the fixture made them.
        if (flags & 0x01) {
            f.sample_command = uint8_t(v++ * 13);
            f.sample_start = uint16_t(v++ * 2111);
            f.sample_end = uint16_t(v++ * 3001);
            // The product is meant to wrap into 16 bits: in the first frame 22 * 60000 = 1320000
            // is stored as 9280.
            f.sample_period = uint16_t(v++ * 60000);
        }
    }
    return tune;
}

// The error is worth reading only when ok is false, and the tune only when it is true.
struct Parsed {
    bool ok;
    ZsidTune tune;
    ZsidCsvError error;
};

Parsed parse(const std::string& text)
{
    Parsed out;
    // Passing the size with the pointer lets a text with a NUL byte inside reach the reader whole.
    out.ok = zsid_csv_read(text.data(), text.size(), &out.tune, &out.error);
    return out;
}

} // namespace

// Goes from tune to image to tune to CSV and back, then compares the two images byte by byte,
// which covers the stored fields without naming each one.
TEST(ZsidCsv, RoundTripsEveryByteOfTheImage)
{
    // With samples, and without (the bytes after the frame data then ride along as
    // sample data).
    for (uint8_t flags : {uint8_t(0x01), uint8_t(0x0C)}) {
        // The cast makes the trace print a number; a uint8_t would print as a character.
        SCOPED_TRACE(int(flags));
        const ZsidTune tune = rich_tune(flags);
        const std::vector<uint8_t> image = zsid_image_build(tune);
        // The CSV is built from the image read back, not from the tune itself, because without
        // samples the reader files the trailing bytes differently from how they were composed.
        ZsidTune from_image;
        ASSERT_TRUE(zsid_image_read(image.data(), image.size(), &from_image));
        const Parsed back = parse(zsid_csv_build(from_image));
        ASSERT_TRUE(back.ok) << back.error.line << ": " << back.error.message;
        EXPECT_EQ(zsid_image_build(back.tune), image);
        // The strings are held against the original tune, so a loss in the image step would show
        // here too and not cancel out.
        EXPECT_EQ(back.tune.title, tune.title);
        EXPECT_EQ(back.tune.copyright, tune.copyright);
    }
}

TEST(ZsidCsv, AcceptsHandWrittenText)
{
    // Repeated sample_data lines append, so 0A0b and then FF give three bytes. Columns may come in
    // any order and be left out, and flags has bit 0 set because sample_period needs it.
    const Parsed p = parse(
        "# a comment before the magic\r\n"
        "zsid-csv,1\r\n"
        "\r\n"
        "title, plain words \r\n"
        "flags,3\n"
        "sample_data,0A0b\n"
        "   \n"
        "sample_data,\"FF\"\n"
        "frame , cutoff,v2_frequency ,sample_period\n"
        "0,2047,0x1C0A,  100\n"
        "# between frames\n"
        "1,0X7ff,7178,0\n");
    ASSERT_TRUE(p.ok) << p.error.line << ": " << p.error.message;
    EXPECT_EQ(p.tune.title, "plain words");
    EXPECT_EQ(p.tune.flags, 3);
    EXPECT_EQ(p.tune.version, 2); // defaults
    EXPECT_EQ(p.tune.loop_frame, 0);
    EXPECT_EQ(p.tune.sample_data, (std::vector<uint8_t>{0x0a, 0x0b, 0xff}));
    ASSERT_EQ(p.tune.frames.size(), 2u);
    EXPECT_EQ(p.tune.frames[0].cutoff, 2047);
    // Column names count voices from 1 and the array from 0, so v2 is voices[1]; 0x1C0A is the
    // 7178 written in decimal in the next row.
    EXPECT_EQ(p.tune.frames[0].voices[1].frequency, 0x1c0a);
    EXPECT_EQ(p.tune.frames[0].sample_period, 100);
    EXPECT_EQ(p.tune.frames[1].cutoff, 0x7ff);
    EXPECT_EQ(p.tune.frames[1].voices[1].frequency, 7178);
    EXPECT_EQ(p.tune.frames[1].voices[0].control, 0); // a column left out
}

// What a spreadsheet writes when it saves the text: a byte-order mark, CR LF, every
// line padded with empty fields to the width of the widest, blank lines as commas
// alone, and cells left empty. All of it reads as the plain text does.
TEST(ZsidCsv, ReadsWhatASpreadsheetSaves)
{
    ZsidTune tune = rich_tune(0x01);
    // The rich title holds line breaks and a comma, which would upset the splitting at LF and the
    // comma counts below, so a plain one replaces it.
    tune.title = "Sheet";
    tune.composer = "caf\xc3\xa9";
    const std::string plain = zsid_csv_build(tune);
    std::vector<std::string> lines;
    size_t widest = 0;
    // This relies on the built text ending in LF: with none found, nl + 1 would wrap to 0 and the
    // loop would start over.
    for (size_t at = 0; at < plain.size();) {
        const size_t nl = plain.find('\n', at);
        lines.push_back(plain.substr(at, nl - at));
        widest = std::max(widest, size_t(std::count(lines.back().begin(), lines.back().end(), ',')));
        at = nl + 1;
    }
    std::string saved = "\xEF\xBB\xBF";
    for (size_t i = 0; i < lines.size(); ++i) {
        // The frame header has 23 fields and so 22 commas; the first line has one comma and gains
        // 21.
        const size_t commas = size_t(std::count(lines[i].begin(), lines[i].end(), ','));
        saved += lines[i] + std::string(widest - commas, ',') + "\r\n";
        // The line of bare commas goes in after the fourth line, among the settings, where it must
        // pass as blank and not as a setting without a name.
        if (i == 3)
            saved += std::string(widest, ',') + "\r\n";
    }
    // Makes sure the padding really reached the first line, or the parse below would prove little.
    ASSERT_NE(saved.find("zsid-csv,1,,,"), std::string::npos);
    const Parsed back = parse(saved);
    ASSERT_TRUE(back.ok) << back.error.line << ": " << back.error.message;
    EXPECT_EQ(zsid_image_build(back.tune), zsid_image_build(tune));

    // Empty cells are 0, in the middle of a line and at its end; so are trailing
    // empty fields past the last column.
    const Parsed cells = parse("zsid-csv,1\r\nframe,v1_control,v1_frequency,cutoff\r\n"
                               "0,0x41,,7\r\n1,,1234,\r\n2,1,2,3,,\r\n");
    ASSERT_TRUE(cells.ok) << cells.error.line << ": " << cells.error.message;
    ASSERT_EQ(cells.tune.frames.size(), 3u);
    EXPECT_EQ(cells.tune.frames[0].voices[0].control, 0x41);
    EXPECT_EQ(cells.tune.frames[0].voices[0].frequency, 0);
    EXPECT_EQ(cells.tune.frames[0].cutoff, 7);
    EXPECT_EQ(cells.tune.frames[1].voices[0].control, 0);
    EXPECT_EQ(cells.tune.frames[1].voices[0].frequency, 1234);
    EXPECT_EQ(cells.tune.frames[1].cutoff, 0);
    EXPECT_EQ(cells.tune.frames[2].cutoff, 3);
}

// The four sample columns need flag bit 0 (a tune with a sample channel), each of
// them, whatever the other bits.
TEST(ZsidCsv, SampleColumnsNeedTheSampleFlag)
{
    for (const char* column : {"sample_command", "sample_start", "sample_end", "sample_period"}) {
        for (const char* flags : {"0x02", "0x0E", "0x03", "0x01"}) {
            SCOPED_TRACE(std::string(column) + " flags " + flags);
            const Parsed p = parse(std::string("zsid-csv,1\nflags,") + flags + "\nframe,cutoff," + column +
                                   "\n0,1,2\n");
            // Base 16 accepts the 0x prefix: 0x0E is 14, bit 0 clear, so refused; 0x03 has it set.
            const bool sampled = std::strtol(flags, nullptr, 16) & 1;
            EXPECT_EQ(p.ok, sampled) << p.error.message;
            if (!sampled) {
                // The error belongs to the line naming the columns, not to the flags line above
                // it.
                EXPECT_EQ(p.error.line, 3);
                EXPECT_EQ(p.error.message, "column \"" + std::string(column) +
                                               "\" needs a tune with samples (flags bit 0)");
            }
        }
    }
}

// What zsid unpack writes: the settings, hex data 64 bytes to a line, every column
// in its fixed order, bit fields and nibble pairs in hexadecimal (control, pulse,
// attack_decay, sustain_release, mode, routing) and the rest in decimal.
TEST(ZsidCsv, BuildWritesHexWhereTheDocumentationSays)
{
    ZsidTune tune = fixture_tune(1);
    tune.flags = 0x09;
    tune.title = "T";
    tune.composer = "C";
    tune.copyright = "";
    // One byte more than a line holds, so the last one, 64, lands alone on a second line as 40.
    for (int i = 0; i < 65; ++i)
        tune.sample_data.push_back(uint8_t(i));
    ZsidFrame& f = tune.frames[0];
    const uint8_t controls[3] = {0x41, 0x11, 0x80};
    // Adding the voice number keeps the three voices apart, and 0x09 + 1 = 0x0A also pins
    // upper-case digits, while the sample data is lower-case.
    for (int v = 0; v < 3; ++v) {
        f.voices[v].control = controls[v];
        f.voices[v].frequency = uint16_t(7511 + v);
        f.voices[v].pulse = uint16_t(0x0A80 + v);
        f.voices[v].attack_decay = uint8_t(0x09 + v);
        f.voices[v].sustain_release = uint8_t(0xA4 + v);
    }
    f.cutoff = 1500;
    f.mode = 0x10;
    f.routing = 0x05;
    f.sample_command = 255;
    f.sample_start = 10;
    f.sample_end = 65;
    f.sample_period = 120;
    std::string hex_line_1 = "sample_data,";
    for (int i = 0; i < 64; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", i);
        hex_line_1 += two;
    }
    const std::string expected =
        "zsid-csv,1\nversion,2\nflags,0x09\ntimer,0\nloop_frame,0\n"
        "title,\"T\"\ncomposer,\"C\"\ncopyright,\"\"\n" +
        hex_line_1 + "\nsample_data,40\n"
        "frame,v1_control,v1_frequency,v1_pulse,v1_attack_decay,v1_sustain_release,"
        "v2_control,v2_frequency,v2_pulse,v2_attack_decay,v2_sustain_release,"
        "v3_control,v3_frequency,v3_pulse,v3_attack_decay,v3_sustain_release,"
        "cutoff,mode,routing,sample_command,sample_start,sample_end,sample_period\n"
        "0,0x41,7511,0x0A80,0x09,0xA4,0x11,7512,0x0A81,0x0A,0xA5,0x80,7513,0x0A82,0x0B,0xA6,"
        "1500,0x10,0x05,255,10,65,120\n";
    EXPECT_EQ(zsid_csv_build(tune), expected);
}

TEST(ZsidCsv, RefusesFaultsWithTheirLine)
{
    // Kept as an array because a std::string made from the bare literal would stop at the inner
    // NUL; the size less 1 drops only the terminator.
    static const char nul_title[] = "zsid-csv,1\ntitle,\"a\0b\"\n";
    const std::string head = "zsid-csv,1\ntitle,x\nframe,v1_control,v1_frequency\n";
    struct Case {
        std::string text;
        int line;
        const char* message;
    };
    // An unclosed quote is reported at the line where its field opens, stray text after a closing
    // quote at the line where that quote stands. Something missing at the end is reported on the
    // line after the last line break.
    const Case cases[] = {
        {"", 1, "the first line must be \"zsid-csv,1\""},
        {"zsid-csv,2\n", 1, "the first line must be \"zsid-csv,1\""},
        {"zsid-csv,1\n", 2, "no column names"},
        {"zsid-csv,1\nframe,cutoff\n", 3, "no frames"},
        {"zsid-csv,1\ntempo,3\n", 2, "unknown setting \"tempo\""},
        {"zsid-csv,1\ntitle,a\n\ntitle,b\n", 4, "title is given twice"},
        {"zsid-csv,1\nflags,1,2\n", 2, "flags takes one value, found 2"},
        {"zsid-csv,1\nversion,65536\n", 2, "version: \"65536\" is not a number from 0 to 65535"},
        {"zsid-csv,1\nloop_frame,-2147483649\n", 2, "loop_frame: \"-2147483649\" is not a number"},
        {"zsid-csv,1\ntimer,99999999999999999999999\n", 2, "timer: \"99999999999999999999999\" is not"},
        {"zsid-csv,1\ntimer,0x\n", 2, "timer: \"0x\" is not a number"},
        {"zsid-csv,1\ngap,abc\n", 2, "gap: not an even number of hex digits"},
        {"zsid-csv,1\nsample_data,zz\n", 2, "sample_data: not an even number of hex digits"},
        {std::string(nul_title, sizeof nul_title - 1), 2, "title holds a NUL byte"},
        {"zsid-csv,1\ntitle,\"two\nlines\n", 2, "a quoted field is not closed"},
        {"zsid-csv,1\ntitle,\"two\nlines\"x\n", 3, "unexpected text after a closing quote"},
        {"zsid-csv,1\ntitle,a\"b\n", 2, "a quote inside a field"},
        {"zsid-csv,1\nframe,v4_control\n", 2, "unknown column \"v4_control\""},
        {"zsid-csv,1\nframe,cutoff,cutoff\n", 2, "column \"cutoff\" is named twice"},
        {"zsid-csv,1\nframe,sample_end\n", 2, "column \"sample_end\" needs a tune with samples"},
        {head + "0,1,2\n1,1\n", 5, "expected 3 fields, found 2"},
        {head + "0,1,2\n2,1,2\n", 5, "frame: expected 1, found \"2\""},
        {head + "0,0x100,2\n", 4, "v1_control: \"0x100\" is not a number from 0 to 255"},
        {head + "0,1,-1\n", 4, "v1_frequency: \"-1\" is not a number from 0 to 65535"},
        {head + ",1,2\n", 4, "frame: expected 0, found \"\""},
        {"zsid-csv,1\nflags,3,,4\n", 2, "flags takes one value, found 3"},
        // A string spanning lines moves the count on for what follows.
        {"zsid-csv,1\ntitle,\"a\nb\nc\"\nbogus,1\n", 5, "unknown setting \"bogus\""},
        // CR LF ends a line as LF alone does, and counts as one line; so does a CR at
        // the very end of the text. Any other CR is part of the line.
        {"zsid-csv,1\r\ntitle,a\r\n\r\ntitle,b\r\n", 4, "title is given twice"},
        {"zsid-csv,1\r\nversion,65536\r\n", 2, "version: \"65536\" is not a number from 0 to 65535"},
        {"zsid-csv,1\r", 2, "no column names"},
        {"zsid-csv,1\ntitle,\"a\"\r", 3, "no column names"},
        {head + "0,1,2\r\n1,1\r\n", 5, "expected 3 fields, found 2"},
        {"zsid-csv,1\nflags,3\r,\n", 2, "flags: \"3\r\" is not a number"},
        {"zsid-csv,1\nflags,3\r\r\n", 2, "flags: \"3\r\" is not a number"},
        {"zsid-csv,1\r\ntitle,\"a\"\r\nbogus,1\r\n", 3, "unknown setting \"bogus\""},
        {"zsid-csv,1\ntitle,\"a\"\rbogus,1\n", 2, "unexpected text after a closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error.line, c.line);
        // Searching backwards from position 0 can match only at the start, so the table needs just
        // the beginning of each message.
        EXPECT_EQ(p.error.message.rfind(c.message, 0), 0u) << p.error.message;
    }
}

// Cuts the text at each length, inside quoted strings, hex data and numbers alike. Some cuts still
// parse, such as one right after a complete frame row, so only the refusals are checked.
TEST(ZsidCsv, EveryPrefixOfAGoodTextParsesOrIsRefusedInsideIt)
{
    const std::string text = zsid_csv_build(rich_tune(0x01));
    // Starts at 1 so that the position after the final LF counts as a line, where a missing part
    // may be reported.
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    for (size_t size = 0; size < text.size(); ++size) {
        // Fresh for each length, so a message left by an earlier refusal cannot satisfy the
        // checks.
        ZsidTune tune;
        ZsidCsvError error;
        if (!zsid_csv_read(text.data(), size, &tune, &error)) {
            ASSERT_GE(error.line, 1) << size;
            ASSERT_LE(error.line, lines) << size;
            ASSERT_FALSE(error.message.empty()) << size;
        }
    }
}
