#include "lib/tune/tune_text.h"

#include <gtest/gtest.h>

TEST(TuneText, ValidUtf8IsKeptAndEverythingElseIsWindows1252)
{
    struct Case {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"", ""},
        {"J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x8E\xB5", "J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x8E\xB5"}, // UTF-8
        {"J\xF6rg", "J\xC3\xB6rg"},                     // Latin-1 o-umlaut
        {"\x80 \x99 \x9F", "\xE2\x82\xAC \xE2\x84\xA2 \xC5\xB8"}, // euro, trade mark, Y-diaeresis
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // undefined: C1
        {"\xA9 1987", "\xC2\xA9 1987"},                 // copyright sign
        {"\xC3", "\xC3\x83"},                           // a lead byte cut short
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},               // an overlong slash
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"}, // above U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tune_text_to_utf8(c.bytes), c.shown) << "bytes: " << c.bytes;
        EXPECT_TRUE(tune_text_is_utf8(tune_text_to_utf8(c.bytes)));
    }
}

TEST(TuneText, ControlCharactersReachNoTerminal)
{
    struct Case {
        const char* bytes;
        const char* shown;
    } cases[] = {
        // A title that retitles the window and clears the screen.
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        // One that would forge a line of `zsid info`, or rewrite the one it is on.
        {"Tune\nframes: 999999", "Tune\\x0aframes: 999999"},
        {"Tune\r\tDone", "Tune\\x0d\\x09Done"},
        {"\x01 del\x7f", "\\x01 del\\x7f"},
        // C1 controls: as UTF-8, and as the Windows-1252 bytes it leaves undefined.
        {"a\xC2\x9B" "2Jb\xC2\x80\xC2\x9F", "a\\x9b2Jb\\x80\\x9f"},
        {"\x81\x8D\x8F\x90\x9D", "\\x81\\x8d\\x8f\\x90\\x9d"},
        // A Windows-1252 title with a control: the text rule first, then the escape.
        {"J\xF6rg\x1b[H", "J\xC3\xB6rg\\x1b[H"},
        // Printable text stays byte for byte: no-break space, accents, CJK, emoji,
        // the backslash, and the Windows-1252 characters from 0x80 up.
        {"\xC2\xA0\xC2\xA9 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 a\\b",
         "\xC2\xA0\xC2\xA9 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 a\\b"},
        {"\x80\x9B\x9F", "\xE2\x82\xAC\xE2\x80\xBA\xC5\xB8"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tune_text_to_terminal(c.bytes), c.shown) << "bytes: " << testing::PrintToString(c.bytes);
}
