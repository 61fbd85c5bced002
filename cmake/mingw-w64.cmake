# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, which
# gives std::thread and std::mutex). Programs and tests run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

# Headers and libraries come from the MinGW root only (plus a MinGW GoogleTest
# installed under the build tree, given as CMAKE_PREFIX_PATH); build tools from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests start every .exe through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# No runtime DLL of the compiler (libgcc, libstdc++, libwinpthread) beside the
# programs: a clean Windows machine has none of them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# FindZLIB would otherwise pick the DLL import library, which only works where a
# zlib1.dll happens to be installed (Wine has one; Windows has not).
set(ZLIB_USE_STATIC_LIBS ON)
