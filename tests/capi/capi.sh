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
"$build/tests/capi/test_capi" "$build/tarnwell-play" "$work" "$work/sid"
