// UTF-8, the text of every string inside the programs, and UTF-16, the text of the
// system's wide calls: every file name and every line on a console crosses here.
// The ANSI calls would pass names through the code page, which cannot hold most of
// the world's letters.
#pragma once

#include <string>
#include <string_view>

// text as UTF-16 for the wide calls. Bytes that are not UTF-8 become U+FFFD.
std::wstring wide_text_from_utf8(std::string_view text);

// The system's UTF-16 as UTF-8. A lone surrogate (which a file name may hold)
// becomes U+FFFD.
std::string wide_text_to_utf8(std::wstring_view text);
