#!/usr/bin/env bash
# libtarnwell as a program outside the project meets it: the build tree installed
# with cmake --install under a prefix of its own; there the runtime file, its
# SONAME link and the development link, the header, the pkg-config file and the
# CMake package. The example (examples/tarnwell_wav.c) is built twice against the
# installed tree, as C99 through pkg-config and through find_package(Tarnwell),
# and run: its WAVs are tarnwell-play --render's, byte for byte. The exported
# symbols of the built library are exactly the functions the header declares.
# usage: install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarnwell-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The exports: nm's defined dynamic symbols against the header's declarations.
nm -D --defined-only "$build/lib/libtarnwell.so" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
    sort >"$work/exported"
sed -n 's/^TARNWELL_API [^(]*[ *]\(tarnwell_[a-z_]*\)(.*/\1/p' "$source/lib/include/tarnwell/tarnwell.h" |
    sort >"$work/declared"
[[ $(wc -l <"$work/declared") -gt 10 ]] || fail "the header's functions were not found"
cmp -s "$work/exported" "$work/declared" ||
    fail "exported symbols differ from the header's functions: $(diff "$work/declared" "$work/exported" | tr '\n' ' ')"
nm -D --defined-only "$build/lib/libtarnwell.so" | grep -v ' A ' | grep -v '@@TARNWELL_0$' >"$work/unversioned" &&
    fail "symbols outside the version node: $(tr '\n' ' ' <"$work/unversioned")"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
libdir=$(find "$prefix" -name 'libtarnwell.so.0' -printf '%h\n' | head -1)
if [[ -z $libdir ]]; then
    fail "no libtarnwell.so.0 under the prefix"
    libdir=$prefix/lib
fi
soname=$(objdump -p "$libdir/libtarnwell.so.0" 2>/dev/null | awk '$1 == "SONAME" { print $2 }')
[[ $soname == libtarnwell.so.0 ]] || fail "SONAME is '$soname'"
[[ -L $libdir/libtarnwell.so.0 && -L $libdir/libtarnwell.so && $(readlink "$libdir/libtarnwell.so") == libtarnwell.so.0 ]] ||
    fail "the links libtarnwell.so -> libtarnwell.so.0 -> the file are not there: $(ls -l "$libdir" | tr '\n' ' ')"
[[ -f $prefix/include/tarnwell/tarnwell.h ]] || fail "no include/tarnwell/tarnwell.h"
[[ -f $libdir/pkgconfig/tarnwell.pc ]] || fail "no tarnwell.pc in $libdir/pkgconfig"
[[ -f $libdir/cmake/Tarnwell/TarnwellConfig.cmake ]] || fail "no TarnwellConfig.cmake in $libdir/cmake/Tarnwell"

# The renders the example must equal.
play=$build/tarnwell-play
"$play" -q --render "$work/demo.want.wav" "$source/examples/demo.zsid" || fail "tarnwell-play --render failed"
"$play" -q --render "$work/short.want.wav" --seconds 4.5 "$source/examples/short60.zsid" || fail "tarnwell-play --render failed"

# check EXAMPLE: the example's WAVs against tarnwell-play's, and a refusal.
check() {
    local example=$1 how=$2
    "$example" "$source/examples/demo.zsid" "$work/demo.wav" >"$work/out" 2>&1 || fail "$how: the example failed: $(cat "$work/out")"
    grep -q '^Title:      Tarnwell Demo: Night Shift$' "$work/out" || fail "$how: no title in: $(cat "$work/out")"
    grep -q '^Frames:     4608, looping to frame 384$' "$work/out" || fail "$how: no frames in: $(cat "$work/out")"
    cmp "$work/demo.wav" "$work/demo.want.wav" || fail "$how: the demo's WAV differs from tarnwell-play --render's"
    "$example" "$source/examples/short60.zsid" "$work/short.wav" 4.5 >"$work/out" 2>&1 || fail "$how: the example failed on short60"
    cmp "$work/short.wav" "$work/short.want.wav" || fail "$how: short60's WAV differs from tarnwell-play --render's"
    printf 'not a tune' >"$work/bad.zsid"
    "$example" "$work/bad.zsid" "$work/bad.wav" >"$work/out" 2>&1
    local status=$?
    [[ $status == 1 ]] && grep -q 'bad.zsid: not a zsid tune' "$work/out" ||
        fail "$how: a bad tune: status $status, '$(cat "$work/out")'"
}

# Through pkg-config, as C99 with every warning an error, run by the library's
# own directory found through the .pc file.
export PKG_CONFIG_PATH=$libdir/pkgconfig
if flags=$(pkg-config --cflags --libs tarnwell); then
    pc_libdir=$(pkg-config --variable=libdir tarnwell)
    [[ $(cd "$pc_libdir" && pwd -P) == $(cd "$libdir" && pwd -P) ]] || fail "the .pc file's libdir $pc_libdir is not $libdir"
    # shellcheck disable=SC2086
    if cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$source/examples/tarnwell_wav.c" $flags \
        -Wl,-rpath,"$pc_libdir" -o "$work/tarnwell_wav"; then
        readelf -d "$work/tarnwell_wav" | grep -q 'NEEDED.*\[libtarnwell.so.0\]' || fail "the example does not need libtarnwell.so.0"
        check "$work/tarnwell_wav" pkg-config
        loaded=$(ldd "$work/tarnwell_wav" | awk '$1 == "libtarnwell.so.0" { print $3 }')
        [[ -n $loaded && $(realpath "$loaded") == $(realpath "$libdir/libtarnwell.so.0") ]] ||
            fail "the example loads '$loaded', not the installed library"
    else
        fail "the example does not build through pkg-config"
    fi
else
    fail "pkg-config does not find tarnwell"
fi

# Through find_package(Tarnwell), by the example's own CMake project.
if cmake -S "$source/examples" -B "$work/example-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_RPATH="$libdir" >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/example-build" >>"$work/cmake.log" 2>&1; then
    check "$work/example-build/tarnwell_wav" find_package
else
    fail "the example does not build through find_package(Tarnwell): $(tail -n 20 "$work/cmake.log")"
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install: all checks passed"
