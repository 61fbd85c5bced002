// The project's version, for every program's --version: CMake's project version,
// given to every library and program as the compile definition TARNWELL_VERSION.
#pragma once

#ifndef TARNWELL_VERSION
#error "TARNWELL_VERSION comes from CMake (the project's VERSION)"
#endif

constexpr const char* TARNWELL_VERSION_TEXT = TARNWELL_VERSION;
