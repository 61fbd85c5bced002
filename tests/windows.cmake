# The Windows build's tests, included from tests/CMakeLists.txt. Each runs the real
# .exe under Wine, in the prefix and wineserver that scripts/test-windows.sh sets up.

# The Linux build whose programs the Windows ones are compared with.
set(TARNWELL_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "Linux build tree to compare the Windows programs with")

set(WINDOWS_E2E ${CMAKE_CURRENT_SOURCE_DIR}/e2e)

# windows_imports.sh: each program imports system DLLs only.
add_test(NAME windows_imports
  COMMAND bash ${WINDOWS_E2E}/windows_imports.sh ${CMAKE_BINARY_DIR} ${CMAKE_OBJDUMP})

# windows_programs.sh: tarnwell-play.exe --render of every example byte for byte
# as the Linux build renders it, its file handling (refusal, --force, nothing left
# behind, NUL, links, the input and clashing outputs refused); zsid.exe against the
# Linux zsid; the terminal player without sound.
add_test(NAME windows_programs
  COMMAND bash ${WINDOWS_E2E}/windows_programs.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${TARNWELL_HOST_BUILD})
# windows_resources.sh: each program's icon, version resource and manifest, read
# back by windres, and the version its --version prints.
add_test(NAME windows_resources
  COMMAND bash ${WINDOWS_E2E}/windows_resources.sh ${CMAKE_BINARY_DIR} ${CMAKE_RC_COMPILER} ${CMAKE_SOURCE_DIR})
set_tests_properties(windows_imports windows_programs windows_resources PROPERTIES LABELS e2e)

# windows_names.sh: file names and tune strings beyond the ANSI code page (Greek,
# CJK, an emoji) through tarnwell-play.exe and zsid.exe exactly as on Linux.
add_test(NAME windows_names
  COMMAND bash ${WINDOWS_E2E}/windows_names.sh ${CMAKE_BINARY_DIR} ${TARNWELL_HOST_BUILD} ${CMAKE_SOURCE_DIR})
set_tests_properties(windows_names PROPERTIES LABELS e2e)

# windows_package.sh: scripts/package-windows.sh's zip, unpacked and run.
add_test(NAME windows_package
  COMMAND bash ${WINDOWS_E2E}/windows_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
# It and win_unzipped.sh both write the zip: never at once (RESOURCE_LOCK windows_zip).
set_tests_properties(windows_package PROPERTIES LABELS e2e RESOURCE_LOCK windows_zip)

# windows_console.sh: the console layer's unit tests on a Wine console, and Ctrl+C
# during a render and during zsid pack and unpack.
target_sources(tarnwell_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_console_win32.cpp)
add_test(NAME windows_console
  COMMAND bash ${WINDOWS_E2E}/windows_console.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(windows_console PROPERTIES LABELS e2e TIMEOUT 60)

# The DirectSound layer's own unit tests need a sound server: without one they are
# skipped, and win_sound.sh runs them with its own.
target_sources(tarnwell_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_sound_dsound.cpp)

# The desktop player under Wine in a virtual desktop on Xvfb, driven by xdotool:
# win_probe.exe reads its windows and dialogs through Win32 and draws reference
# text; win_capture_check.exe checks what a PulseAudio pipe sink captured against
# the engine's render. win_console_play.sh plays tarnwell-play.exe on a Wine
# console into the same sink: its keys (pause, resume, quit) and Ctrl+C. The
# scripts share one Wine prefix of their own (see e2e/win_lib.sh) and run one at a
# time.
if(TARNWELL_GUI)
  add_executable(win_probe e2e/win_probe.cpp)
  target_link_libraries(win_probe PRIVATE gdi32 user32)
  add_executable(win_capture_check e2e/win_capture_check.cpp)
  target_link_libraries(win_capture_check PRIVATE tarnwell_tune)
  set_target_properties(win_probe win_capture_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # win_window.sh: the window's size under three frame metrics and its icon.
  # win_open.sh: tarnwell.exe FILE, a dropped file, Ctrl+O and Ctrl+Q, the options;
  # it drops through the Linux build's X drag-and-drop helper.
  foreach(name desktop window open sound console_play)
    add_test(NAME win_${name}
      COMMAND bash ${WINDOWS_E2E}/win_${name}.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(win_${name} PROPERTIES LABELS "gui;e2e" RESOURCE_LOCK wine_desktop)
  endforeach()
endif()
if(TARNWELL_GUI)
  set_tests_properties(win_open PROPERTIES ENVIRONMENT "TARNWELL_HOST_BUILD=${TARNWELL_HOST_BUILD}")
  # win_unzipped.sh: the zip unpacked, in a prefix made new: a tune named and titled
  # in Greek, CJK and an emoji, made by its zsid.exe, played by its tarnwell.exe from
  # the command line and dropped, the sound checked against the render, and its
  # information printed into a file as the Linux programs print it.
  add_test(NAME win_unzipped
    COMMAND bash ${WINDOWS_E2E}/win_unzipped.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(win_unzipped PROPERTIES LABELS "gui;e2e" RESOURCE_LOCK "wine_desktop;windows_zip"
    ENVIRONMENT "TARNWELL_HOST_BUILD=${TARNWELL_HOST_BUILD}")
endif()

# windows_library.sh: libtarnwell.dll's exports and imports, and the C example
# (examples/tarnwell_wav.c) linked against it, beside it, rendering under Wine as
# the Linux build renders.
add_executable(tarnwell_wav ${CMAKE_SOURCE_DIR}/examples/tarnwell_wav.c)
target_link_libraries(tarnwell_wav PRIVATE libtarnwell)
set_target_properties(tarnwell_wav PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib C_STANDARD 99)
add_test(NAME windows_library
  COMMAND bash ${WINDOWS_E2E}/windows_library.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${TARNWELL_HOST_BUILD}
          ${CMAKE_OBJDUMP})
set_tests_properties(windows_library PROPERTIES LABELS e2e)
