#!/usr/bin/env bash
# Makes build-windows/tarnwell-win64.zip: the Windows programs (built by
# scripts/build-windows.sh if they are not there yet), the README for Windows users
# (docs/README-windows.txt), the CSV format that zsid.exe --help names (zsid-csv.md),
# the licence and the example tunes, in one folder tarnwell-win64/. Text files get
# CR LF line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-windows
programs=(tarnwell.exe tarnwell-play.exe zsid.exe)
for program in "${programs[@]}"; do
  [ -f "$out/$program" ] || { bash scripts/build-windows.sh; break; }
done
# A tree that defines no desktop player (no Windows window layer in these sources)
# is packaged without it, and says so.
if [ ! -f "$out/tarnwell.exe" ] && ! ninja -C "$out" -t targets all 2>/dev/null | grep -q '^tarnwell\.exe:'; then
  echo "package-windows: these sources build no tarnwell.exe; packaging the terminal programs only" >&2
  programs=(tarnwell-play.exe zsid.exe)
fi
for program in "${programs[@]}"; do
  [ -f "$out/$program" ] || { echo "package-windows: $out/$program was not built" >&2; exit 1; }
done
stage=$out/package/tarnwell-win64
rm -rf "$out/package" "$out/tarnwell-win64.zip"
mkdir -p "$stage/examples"
for program in "${programs[@]}"; do
  # Without the debugging information: it is for the build machine only.
  x86_64-w64-mingw32-strip -o "$stage/$program" "$out/$program"
done
sed 's/$/\r/' docs/README-windows.txt >"$stage/README.txt"
sed 's/$/\r/' docs/zsid-csv.md >"$stage/zsid-csv.md"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
cp examples/*.zsid "$stage/examples/"
(cd "$out/package" && zip -q -r -X ../tarnwell-win64.zip tarnwell-win64)
rm -rf "$out/package"
echo "Made $out/tarnwell-win64.zip"
