#!/usr/bin/env bash
# The Windows programs import nothing but system DLLs: the compiler's runtime
# (libstdc++, libgcc, libwinpthread) and zlib are linked in, so a clean Windows
# machine runs them. (Wine ships a zlib1.dll of its own, so a program linked
# against the DLL would still start here: only its import table tells.)
# usage: windows_imports.sh BUILD_DIR OBJDUMP
set -uo pipefail
build=$1
objdump=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# DLLs every Windows installation has (lower case).
system_dlls=" kernel32.dll user32.dll gdi32.dll comdlg32.dll dsound.dll ole32.dll oleaut32.dll
  advapi32.dll shell32.dll winmm.dll comctl32.dll msvcrt.dll "

programs=(tarnwell-play.exe zsid.exe tests/tarnwell_tests.exe)
[ -f "$build/tarnwell.exe" ] && programs+=(tarnwell.exe)
for program in "${programs[@]}"; do
  if [ ! -f "$build/$program" ]; then
    fail "$program was not built"
    continue
  fi
  dlls=$("$objdump" -p "$build/$program" | awk '/DLL Name:/ {print tolower($3)}')
  # Every program of ours calls into KERNEL32; an empty list means the table was not read.
  grep -qx kernel32.dll <<<"$dlls" || fail "$program: no import of KERNEL32.dll found in: $dlls"
  for dll in $dlls; do
    [[ $system_dlls == *" $dll "* ]] || fail "$program imports $dll, which is not a system DLL"
  done
  echo "$program: $(tr '\n' ' ' <<<"$dlls")"
done
[ "$failures" -eq 0 ] || exit 1
echo "windows_imports: all passed"
