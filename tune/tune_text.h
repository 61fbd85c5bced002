// A tune's title, composer and copyright are bytes with no declared encoding. Tunes
// made today carry UTF-8; older ones, and tunes imported from other formats, carry
// the single-byte Windows-1252 text of their time. tune_text_to_utf8 shows a string
// as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise (which agrees with
// Latin-1 for every printable byte from 0xA0 up). Every program shows the strings
// through this one rule: the desktop display, the terminal player and `zsid info`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when bytes is well-formed UTF-8: shortest forms only, no surrogates, nothing
// above U+10FFFF.
bool tune_text_is_utf8(std::string_view bytes);

// bytes as UTF-8 text, by the rule above. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 code points of the same
// number, as Windows' own conversion does; nothing is dropped.
std::string tune_text_to_utf8(std::string_view bytes);
