#!/usr/bin/env bash
# The C interface's tests (test_capi.c) with the .sid fixtures of sid_fixture_write,
# in a work folder of their own; run in the source folder.
# usage: capi.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$2"
work=$(mktemp -d /tmp/tarnwell-capi-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sid"
"$build/tests/sid_fixture_write" "$work/sid" >/dev/null
# Songlengths for the three songs of songs.sid: one named, one found above the tune
# in DOCUMENTS/, as a collection keeps it.
songs_md5=$(md5sum "$work/sid/songs.sid" | cut -d' ' -f1)
printf '[Database]\n%s=0:05 0:02 0:04\n' "$songs_md5" >"$work/sid/lengths.md5"
mkdir "$work/DOCUMENTS"
printf '[Database]\n%s=0:01 0:03 0:02\n' "$songs_md5" >"$work/DOCUMENTS/Songlengths.md5"
"$build/tests/capi/test_capi" "$build/tarnwell-play" "$work" "$work/sid"
