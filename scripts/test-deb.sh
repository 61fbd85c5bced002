#!/usr/bin/env bash
# The Debian packages on this machine: builds them (scripts/package-deb.sh),
# removes any earlier install, installs them with dpkg, checks the installed
# programs against the normal build's, builds the library's C example against the
# installed libtarnwell-dev, plays a tune through the installed GStreamer plugin,
# and removes them again, also on failure.
# Needs root (or sudo).
#   scripts/test-deb.sh [BUILD_DIR]   (default: build; its tarnwell-play is the reference)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(tarnwell libtarnwell0 libtarnwell-dev gstreamer1.0-tarnwell)
remove() { $sudo dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true; }

bash scripts/package-deb.sh
remove
work=$(mktemp -d /tmp/tarnwell-deb-XXXXXX)
trap 'remove; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

$sudo dpkg -i build/deb/tarnwell_*.deb build/deb/libtarnwell0_*.deb build/deb/libtarnwell-dev_*.deb \
    build/deb/gstreamer1.0-tarnwell_*.deb \
    >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    exit 1
}
for f in /usr/bin/tarnwell /usr/bin/tarnwell-play /usr/bin/zsid /usr/share/man/man1/tarnwell-play.1.gz \
    /usr/share/applications/tarnwell.desktop /usr/share/mime/packages/tarnwell.xml \
    /usr/share/icons/hicolor/scalable/apps/tarnwell.svg /usr/share/metainfo/org.tarnwell.tarnwell.metainfo.xml; do
    [[ -e $f ]] || fail "the package did not install $f"
done
# The installed renderer and tune tool give what the build's do, byte for byte.
/usr/bin/tarnwell-play --render "$work/installed.wav" examples/demo.zsid >/dev/null 2>&1 ||
    fail "the installed tarnwell-play --render failed"
"$build/tarnwell-play" --render "$work/built.wav" examples/demo.zsid >/dev/null 2>&1 ||
    fail "the build's tarnwell-play --render failed"
cmp -s "$work/installed.wav" "$work/built.wav" || fail "the installed render differs from the build's"
/usr/bin/zsid info examples/demo.zsid >"$work/installed.txt" 2>&1 || fail "the installed zsid info failed"
"$build/zsid" info examples/demo.zsid >"$work/built.txt" 2>&1
cmp -s "$work/installed.txt" "$work/built.txt" || fail "the installed zsid info differs from the build's"
[[ $(/usr/bin/tarnwell-play --version) == "$("$build/tarnwell-play" --version)" ]] ||
    fail "the installed version is not the build's"

# The library's example, built against the installed -dev package through its
# pkg-config file, renders what the build's tarnwell-play renders.
if flags=$(pkg-config --cflags --libs tarnwell 2>"$work/pc.err"); then
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Werror examples/tarnwell_wav.c $flags -o "$work/tarnwell_wav" 2>"$work/cc.err" ||
        fail "the example does not build against libtarnwell-dev: $(head -c 300 "$work/cc.err")"
    "$work/tarnwell_wav" examples/demo.zsid "$work/example.wav" >/dev/null 2>&1 ||
        fail "the example against the installed library failed"
    cmp -s "$work/example.wav" "$work/built.wav" || fail "the example's render differs from the build's"
    loaded=$(ldd "$work/tarnwell_wav" | awk '$1 == "libtarnwell.so.0" { print $3 }')
    [[ -n $loaded && $(realpath "$loaded") == $(realpath /usr/lib/*/libtarnwell.so.0) ]] ||
        fail "the example does not load the installed libtarnwell.so.0: '$loaded'"
else
    fail "pkg-config does not find the installed tarnwell.pc: $(cat "$work/pc.err")"
fi

# The installed plugin, found where GStreamer looks by itself (no GST_PLUGIN_PATH,
# a registry of this run's own): decodebin picks it, and its samples are the
# build's render.
wav_samples() {
    local at
    at=$(grep -obUa -m1 data "$1" | head -1 | cut -d: -f1)
    tail -c +$((at + 9)) "$1" | head -c "$(od -An -tu4 --endian=little -j $((at + 4)) -N4 "$1" | tr -d ' ')"
}
if env -u GST_PLUGIN_PATH GST_REGISTRY="$work/registry.bin" timeout 120 gst-launch-1.0 -q \
    filesrc location=examples/demo.zsid ! decodebin ! audioconvert ! wavenc ! filesink location="$work/gst.wav" \
    >"$work/gst.out" 2>&1; then
    cmp -s <(wav_samples "$work/gst.wav") <(wav_samples "$work/built.wav") ||
        fail "the installed GStreamer plugin's samples differ from the build's render"
else
    fail "the pipeline through the installed GStreamer plugin failed: $(head -c 400 "$work/gst.out")"
fi

remove
[[ ! -e /usr/bin/tarnwell-play ]] || fail "/usr/bin/tarnwell-play is left after the packages were removed"
[[ ! -e /usr/include/tarnwell/tarnwell.h ]] || fail "the library's header is left after the packages were removed"
[[ $failures == 0 ]] && echo "Debian packages: PASS" || { echo "Debian packages: $failures failure(s)" >&2; exit 1; }
