// A tune's title, composer and copyright are bytes with no declared encoding. Tunes
// made today carry UTF-8; older ones, and tunes imported from other formats, carry
// the single-byte Windows-1252 text of their time. tune_text_to_utf8 shows a string
// as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise (which agrees with
// Latin-1 for every printable byte from 0xA0 up). Every program shows the strings
// through this one rule: the desktop display, the terminal player and `zsid info`.
//
// On a terminal, or in a line of output that a script may read, the strings go out
// through tune_text_to_terminal as well: anyone can make a tune, and the C0 controls,
// DEL and the C1 controls (U+0080..U+009F) move a terminal's cursor, retitle its
// window, clear its screen, or begin a line of their own. File names, bytes from
// anyone too, go out the same way.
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

// bytes as tune_text_to_utf8 shows them, with every control character written as
// a backslash, x and two lower-case hex digits of its code point ("\x1b" for ESC,
// "\x0a" for a line break, "\x9b" for U+009B); all else, printable UTF-8 and the
// backslash included, stays as it is.
std::string tune_text_to_terminal(std::string_view bytes);
