// The program's icon: data/tarnwell.svg (a 28-pin chip with a note on it), the
// same file that is installed into the icon theme, with its bytes compiled in so
// that the window has its icon also when run from the build tree.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t icon_svg[];
extern const size_t icon_svg_size;
