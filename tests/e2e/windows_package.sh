#!/usr/bin/env bash
# scripts/package-windows.sh: the zip holds one folder with the programs, the
# README for Windows users, the CSV format and the licence (CR LF line ends) and
# every example tune, and the programs unpacked from it run: zsid.exe reads the
# packed demo as the tree's zsid.exe does, and the CSV format its --help names is
# there beside it. The README speaks of each program in the folder and of the
# Windows build's limits, not of building on Linux.
# usage: windows_package.sh BUILD_WINDOWS SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarnwell-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

bash "$source_dir/scripts/package-windows.sh" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
zip=$build/tarnwell-win64.zip
[ -f "$zip" ] || { echo "FAIL: no $zip" >&2; exit 1; }
unzip -q "$zip" -d "$work/unpacked" || fail "the zip does not unpack"
root=$work/unpacked/tarnwell-win64

want=(tarnwell-play.exe zsid.exe README.txt LICENSE.txt zsid-csv.md)
[ -f "$build/tarnwell.exe" ] && want+=(tarnwell.exe)
for tune in "$source_dir"/examples/*.zsid; do want+=("examples/$(basename "$tune")"); done
for file in "${want[@]}"; do
  [ -f "$root/$file" ] || fail "the zip lacks tarnwell-win64/$file"
done
for tune in "$source_dir"/examples/*.zsid; do
  cmp -s "$tune" "$root/examples/$(basename "$tune")" || fail "examples/$(basename "$tune") differs from the tree's"
done
for text in README.txt:docs/README-windows.txt LICENSE.txt:LICENSE zsid-csv.md:docs/zsid-csv.md; do
  file=$root/${text%%:*}
  src=$source_dir/${text#*:}
  [ "$(tr -d '\r' <"$file")" = "$(cat "$src")" ] || fail "${text%%:*} is not the tree's ${text#*:}"
  lf=$(grep -c $'[^\r]$\|^$' "$file")
  [ "$lf" -eq 0 ] || fail "${text%%:*} has $lf lines without CR LF"
done
readme=$(tr -d '\r' <"$root/README.txt")
for file in "$root"/*.exe LICENSE.txt zsid-csv.md; do
  grep -qF "$(basename "$file")" <<<"$readme" || fail "README.txt does not speak of $(basename "$file")"
done
for topic in "Ctrl+O" "Ctrl+Q" "space" ".sid" "MIT License"; do
  grep -qF -- "$topic" <<<"$readme" || fail "README.txt does not speak of $topic"
done
for linux in "scripts/" "Debian" "cmake"; do
  grep -qF "$linux" <<<"$readme" && fail "README.txt speaks of building on Linux ($linux)"
done
# zsid.exe --help names the CSV format as it lies in the folder.
named=$(wine "$root/zsid.exe" --help 2>/dev/null | tr -d '\r' | tr '\n' ' ')
[[ $named == *"zsid-csv.md, beside zsid.exe"* ]] || fail "zsid.exe --help does not name zsid-csv.md beside it: $named"
wine "$root/zsid.exe" info "$root/examples/demo.zsid" >"$work/packed" 2>&1 || fail "the packed zsid.exe failed"
wine "$build/zsid.exe" info "$source_dir/examples/demo.zsid" >"$work/tree" 2>&1
cmp -s "$work/tree" "$work/packed" || fail "the packed zsid.exe prints another header: $(head -3 "$work/packed")"

[ "$failures" -eq 0 ] || exit 1
echo "windows_package: all passed"
