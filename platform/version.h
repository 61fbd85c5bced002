// The one version of every program on Linux and Windows. The window's title and
// the About box show it as "Tarnwell V0.2b", --version prints it as "0.2b", and the
// Windows programs carry it in their version resource, whose numeric form drops
// the letter (0.2.0.0). Plain macros, so that the resource compiler reads them too;
// CMake takes the project's VERSION from the two numbers.
#pragma once

#define TARNWELL_VERSION_MAJOR 0
#define TARNWELL_VERSION_MINOR 2
#define TARNWELL_VERSION "0.2b"
#define TARNWELL_NAME_VERSION "Tarnwell V" TARNWELL_VERSION
