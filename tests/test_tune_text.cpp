#include "tune/tune_text.h"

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
