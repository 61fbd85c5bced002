#!/usr/bin/env bash
# The committed skin is what tools/make_skin draws: a change to one without the
# other fails here.
# usage: desktop_skin.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
out=$(mktemp /tmp/tarnwell-skin-XXXXXX.bmp)
trap 'rm -f "$out"' EXIT
"$1/make_skin" "$out" || { echo "FAIL: make_skin" >&2; exit 1; }
cmp "$out" "$2/resources/skin.bmp" || { echo "FAIL: resources/skin.bmp is not make_skin's picture" >&2; exit 1; }
echo PASS
