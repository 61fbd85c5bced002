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
# behind); zsid.exe against the Linux zsid; the terminal player without sound.
add_test(NAME windows_programs
  COMMAND bash ${WINDOWS_E2E}/windows_programs.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${TARNWELL_HOST_BUILD})
set_tests_properties(windows_imports windows_programs PROPERTIES LABELS e2e)
