#!/usr/bin/env bash
# libtarnwell.dll, the Windows build of the library: it exports the functions of
# its header and nothing else, imports system DLLs only (the compiler's runtimes
# and zlib are linked in), and the C example built against it renders under Wine
# byte for byte what the Linux tarnwell-play --render writes; a .sid tune is
# refused as this build has no import, a damaged tune with the loader's reason.
# usage: windows_library.sh BUILD_WINDOWS SOURCE_DIR LINUX_BUILD OBJDUMP
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
host=$(cd "$3" && pwd)
objdump=$4
work=$(mktemp -d /tmp/tarnwell-windows-library-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -x "$host/tarnwell-play" ] || { echo "FAIL: $host/tarnwell-play is missing: build the Linux programs first" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run under scripts/test-windows.sh (no WINEPREFIX)" >&2; exit 1; }

dll=$build/lib/libtarnwell.dll
example=$build/lib/tarnwell_wav.exe
[ -f "$dll" ] || { echo "FAIL: $dll was not built" >&2; exit 1; }

# The export table's names against the header's declarations.
"$objdump" -p "$dll" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { on = 0 }
    on { print $NF }' | sort >"$work/exported"
sed -n 's/^TARNWELL_API [^(]*[ *]\(tarnwell_[a-z_]*\)(.*/\1/p' "$source_dir/lib/include/tarnwell/tarnwell.h" |
    sort >"$work/declared"
[[ $(wc -l <"$work/declared") -gt 10 ]] || fail "the header's functions were not found"
cmp -s "$work/exported" "$work/declared" ||
    fail "the DLL's exports differ from the header's functions: $(diff "$work/declared" "$work/exported" | head -n 20 | tr '\n' ' ')"

system_dlls=" kernel32.dll user32.dll advapi32.dll shell32.dll msvcrt.dll ole32.dll "
dlls=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}')
grep -qx kernel32.dll <<<"$dlls" || fail "no import of KERNEL32.dll found in: $dlls"
for name in $dlls; do
    [[ $system_dlls == *" $name "* ]] || fail "libtarnwell.dll imports $name, which is not a system DLL"
done

# win WHAT ARGS...: the example under Wine, its status in $status and its output in $work/out.
win() {
    local what=$1
    shift
    wine "$example" "$@" >"$work/out.raw" 2>&1 </dev/null
    status=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
}
for args in "demo.zsid" "short60.zsid 4.5"; do
    read -r tune seconds <<<"$args"
    "$host/tarnwell-play" -q --force --render "$work/want.wav" ${seconds:+--seconds "$seconds"} "$source_dir/examples/$tune" ||
        fail "the Linux tarnwell-play did not render $tune"
    win "$tune" "$(winepath -w "$source_dir/examples/$tune")" "$(winepath -w "$work/got.wav")" $seconds
    [[ $status == 0 ]] || fail "$tune: the example exits $status: $(head -c 300 "$work/out")"
    cmp "$work/got.wav" "$work/want.wav" || fail "$tune: the example's WAV under Wine differs from the Linux render"
done
grep -q '^Frame rate: 60.04 Hz (533 samples a frame)$' "$work/out" || fail "short60's info: $(cat "$work/out")"

head -c 300 "$source_dir/examples/demo.zsid" >"$work/cut.zsid"
win cut "$(winepath -w "$work/cut.zsid")" "$(winepath -w "$work/cut.wav")"
[[ $status == 1 ]] && grep -q 'cut.zsid: the compressed stream ends before the declared image size$' "$work/out" ||
    fail "a tune cut short: status $status, '$(cat "$work/out")'"
printf 'PSID\0\2\0\x7c' >"$work/tune.sid"
win sid "$(winepath -w "$work/tune.sid")" "$(winepath -w "$work/sid.wav")"
[[ $status == 1 ]] && grep -qi 'sid' "$work/out" || fail "a .sid tune: status $status, '$(cat "$work/out")'"

[ "$failures" -eq 0 ] || exit 1
echo "windows_library: all passed"
