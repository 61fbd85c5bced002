#!/usr/bin/env bash
# The GStreamer plugin through GStreamer's own programs: gst-inspect-1.0 lists the
# element, its caps and the typefinder; gst-typefind-1.0 knows a zsid file by its
# bytes and only by them; a decodebin pipeline into wavenc gives, sample for sample,
# what tarnwell-play --render writes (also with the loops property); gst-discoverer
# shows the duration and the tune's strings; gst-play-1.0 starting at a position (a
# seek) gives the render from that sample on; damaged tunes are an error on the
# bus with the reason, never a crash.
# usage: gstreamer.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
play=$build/tarnwell-play
work=$(mktemp -d /tmp/tarnwell-gst-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for tool in gst-inspect-1.0 gst-launch-1.0 gst-typefind-1.0 gst-discoverer-1.0 gst-play-1.0; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/setup.sh --test)" >&2; exit 1; }
done
# The plugin from the build, and a registry of this test's own, so that neither an
# installed plugin nor a stale cache takes part.
export GST_PLUGIN_PATH=$build/gst GST_REGISTRY=$work/registry.bin
demo=$source_dir/examples/demo.zsid
short=$source_dir/examples/short60.zsid

u32() { od -An -tu4 --endian=little -j "$1" -N4 "$2" | tr -d ' '; }
# wav_samples WAV: the bytes of its data chunk (wavenc puts the tags after it).
wav_samples() {
    local at
    at=$(grep -obUa -m1 data "$1" | head -1 | cut -d: -f1)
    tail -c +$((at + 9)) "$1" | head -c "$(u32 $((at + 4)) "$1")"
}
# A program stopped by a signal (a crash) ends above 128.
no_crash() { (($1 < 128)) || fail "$2 ended by a signal (status $1)"; }

# The element, its caps and property, and the plugin's typefinder.
inspect=$(timeout 60 gst-inspect-1.0 zsiddec 2>&1) || fail "gst-inspect-1.0 zsiddec failed: $inspect"
for want in "Codec/Decoder/Audio" "audio/x-zsid" "audio/x-raw" "format: S16LE" "rate: 32000" "channels: 1" \
    "loops"; do
    grep -qF -- "$want" <<<"$inspect" || fail "gst-inspect-1.0 zsiddec does not show '$want'"
done
plugin=$(gst-inspect-1.0 tarnwell 2>&1) || fail "gst-inspect-1.0 tarnwell failed: $plugin"
grep -q "zsiddec: zsid decoder" <<<"$plugin" || fail "the plugin does not list zsiddec: $plugin"
grep -q "audio/x-zsid: zsid" <<<"$plugin" || fail "the plugin does not list its typefinder: $plugin"

# The typefinder: the tunes by their bytes (under any name), nothing else; a zlib
# stream that inflates to anything but the magic is not a zsid tune.
cp "$short" "$work/no-extension"
for f in "$demo" "$short" "$work/no-extension"; do
    got=$(gst-typefind-1.0 "$f" 2>&1)
    [[ $got == *"- audio/x-zsid" ]] || fail "gst-typefind-1.0 $(basename "$f"): '$got'"
done
"$play" --render "$work/a.wav" "$demo" >/dev/null 2>&1 || fail "tarnwell-play --render demo.zsid failed"
perl -MCompress::Zlib -e 'print pack("V", 104), compress("ZSIE" . ("x" x 100))' >"$work/wrong-magic.zsid"
for f in "$work/a.wav" "$work/wrong-magic.zsid" "$source_dir/README.md"; do
    got=$(gst-typefind-1.0 "$f" 2>&1)
    [[ $got != *"audio/x-zsid"* ]] || fail "gst-typefind-1.0 takes $(basename "$f") for a zsid tune"
done

# decodebin finds the decoder; what comes out is the render, sample for sample.
# decode TUNE NAME [ZSIDDEC_PROPERTIES] -- [TARNWELL_PLAY_OPTIONS]
decode() {
    local tune=$1 name=$2 properties=$3
    shift 4
    local decoder=decodebin
    [[ -n $properties ]] && decoder="zsiddec $properties"
    timeout 120 gst-launch-1.0 -q filesrc location="$tune" ! $decoder ! audioconvert ! wavenc \
        ! filesink location="$work/$name-gst.wav" >"$work/$name.out" 2>&1
    local status=$?
    ((status == 0)) || { fail "the pipeline for $name failed ($status): $(head -c 400 "$work/$name.out")"; return; }
    "$play" --render "$work/$name.wav" "$@" "$tune" >/dev/null 2>&1 || fail "tarnwell-play --render $name failed"
    cmp -s <(wav_samples "$work/$name-gst.wav") <(wav_samples "$work/$name.wav") ||
        fail "$name: the pipeline's samples differ from tarnwell-play --render's"
    [[ $(wav_samples "$work/$name.wav" | wc -c) -gt 0 ]] || fail "$name: no samples to compare"
}
decode "$demo" demo "" --
decode "$short" short "" --
decode "$short" short-loops "loops=2" -- --loops 2

# The duration, seekability and the tune's strings, as zsid info gives them.
discovered=$(timeout 60 gst-discoverer-1.0 -v "$demo" 2>&1) || fail "gst-discoverer-1.0 failed: $discovered"
grep -q "Duration: 0:01:32.160000000" <<<"$discovered" || fail "gst-discoverer-1.0 duration: $discovered"
grep -q "Seekable: yes" <<<"$discovered" || fail "gst-discoverer-1.0 does not find it seekable"
info=$("$build/zsid" info "$demo")
for field in title:title composer:artist copyright:copyright; do
    text=$(sed -n "s/^${field%%:*}: //p" <<<"$info")
    [[ -n $text ]] || fail "zsid info shows no ${field%%:*}"
    grep -qF "${field##*:}: $text" <<<"$discovered" || fail "gst-discoverer-1.0 has no '${field##*:}: $text'"
done

# gst-play-1.0 from a start position: a seek in time through playbin to the sample
# that holds it, then the render from that sample on. 5.5 s into the 60 Hz tune
# lies inside a frame (176000 samples, frames of 533).
# seek_check TUNE SECONDS SAMPLES REFERENCE_WAV
seek_check() {
    rm -f "$work/seek.raw"
    timeout 60 gst-play-1.0 --no-interactive -q --audiosink="filesink location=$work/seek.raw" -s "$2" "$1" \
        >"$work/seek.out" 2>&1
    local status=$?
    ((status == 0)) || { fail "gst-play-1.0 -s $2 $(basename "$1") failed ($status): $(head -c 400 "$work/seek.out")"; return; }
    cmp -s "$work/seek.raw" <(wav_samples "$4" | tail -c +$(($3 * 2 + 1))) ||
        fail "gst-play-1.0 -s $2 $(basename "$1"): not the render from sample $3"
}
seek_check "$demo" 10 320000 "$work/demo.wav"
seek_check "$short" 5.5 176000 "$work/short.wav"
timeout 60 gst-play-1.0 --no-interactive -q --audiosink="filesink location=$work/past.raw" -s 200 "$demo" \
    >"$work/past.out" 2>&1
status=$?
((status == 0)) || fail "gst-play-1.0 -s 200 (past the end) failed ($status): $(head -c 400 "$work/past.out")"
[[ ! -s $work/past.raw ]] || fail "a start past the end gave $(stat -c %s "$work/past.raw") bytes"

# Damaged tunes that the typefinder takes for zsid (the magic is there): the
# decoder's reason reaches the application as an error on the bus, no crash. They
# go through gst-discoverer-1.0 and gst-play-1.0, which read the bus from their main
# loop: gst-launch-1.0 quits its main loop from the streaming thread, and an error
# that comes before that loop runs leaves it waiting for ever.
# zsid_image_edit OFFSET PERL_EXPRESSION: the short tune with its image changed.
zsid_image_edit() {
    perl -MCompress::Zlib -e 'local $/; my $f = <STDIN>; my $i = uncompress(substr($f, 4));
        substr($i, $ARGV[0], length($ARGV[1])) = $ARGV[1]; print pack("V", length $i), compress($i)' \
        "$1" "$2" <"$short"
}
head -c 3000 "$demo" >"$work/cut.zsid"
zsid_image_edit 4 "$(printf '\001')" >"$work/version1.zsid"
zsid_image_edit 8 "$(printf '\377\377\377\377')" >"$work/offset.zsid"
for case in "cut.zsid:the compressed stream ends before the declared image size" \
    "version1.zsid:the version is below 2" "offset.zsid:the data offset is negative"; do
    file=${case%%:*} reason=${case#*:}
    timeout 60 gst-discoverer-1.0 "$work/$file" >"$work/bad.out" 2>&1
    no_crash $? "gst-discoverer-1.0 on $file"
    grep -qF "The zsid tune cannot be played: $reason" "$work/bad.out" ||
        fail "gst-discoverer-1.0 on $file did not say why: $(head -c 400 "$work/bad.out")"
    timeout 60 gst-play-1.0 --no-interactive -q --audiosink=fakesink "$work/$file" >"$work/bad.out" 2>&1
    no_crash $? "gst-play-1.0 on $file"
    grep -qF "ERROR The zsid tune cannot be played: $reason" "$work/bad.out" ||
        fail "gst-play-1.0 on $file did not say why: $(head -c 400 "$work/bad.out")"
done
# Bytes that are no tune at all, and an empty file, straight into the decoder.
head -c 100 /dev/urandom >"$work/random.zsid"
: >"$work/empty.zsid"
for case in "random.zsid:not a zsid tune" "empty.zsid:the file is empty"; do
    file=${case%%:*} reason=${case#*:}
    timeout 60 gst-launch-1.0 filesrc location="$work/$file" ! zsiddec ! fakesink >"$work/bad.out" 2>&1
    status=$?
    no_crash "$status" "the pipeline on $file"
    # 124: the error came before gst-launch-1.0 ran its main loop (above); it was
    # still printed, which is what is checked.
    ((status == 1 || status == 124)) || fail "the pipeline on $file: status $status, want 1"
    grep -qF "The zsid tune cannot be played: $reason" "$work/bad.out" ||
        fail "the pipeline on $file did not say why: $(head -c 400 "$work/bad.out")"
done

[[ $failures == 0 ]] && echo "PASS" || { echo "$failures failure(s)" >&2; exit 1; }
