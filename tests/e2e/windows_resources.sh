#!/usr/bin/env bash
# Each Windows program carries, as windres reads them back from the .exe: the icon
# (one icon group of 32-bit pictures at 16, 32, 48 and 256 pixels), a version
# resource naming the product, the program and its file, whose version is the one
# the program's --version prints, and an application manifest that is well-formed
# XML, unaware of DPI and naming Windows 10 among the systems it supports.
# tarnwell.exe's About box opens with "Tarnwell V" and that same version.
# usage: windows_resources.sh BUILD_DIR WINDRES SOURCE_DIR
set -uo pipefail
build=$1
windres=$2
source_dir=$3
work=$(mktemp -d /tmp/tarnwell-resources-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
version=$(sed -n 's/^#define TARNWELL_VERSION "\(.*\)"$/\1/p' "$source_dir/platform/version.h")
[[ -n $version ]] || { echo "FAIL: no TARNWELL_VERSION in platform/version.h" >&2; exit 1; }

# program|what its --version prints
programs="tarnwell-play|tarnwell-play $version
zsid|zsid (Tarnwell) $version"
[ -f "$build/tarnwell.exe" ] && programs+="
tarnwell|tarnwell $version"
while IFS='|' read -r program want_version; do
    exe=$build/$program.exe
    "$windres" -i "$exe" -O rc -o "$work/$program.rc" 2>"$work/err" || { fail "$program.exe: windres cannot read it: $(cat "$work/err")"; continue; }
    rc=$work/$program.rc
    # The icon group: its elements' sizes (0 stands for 256) and bits per pixel.
    sizes=$(awk '/RT_GROUP_ICON/ { on = 1 } on && /Element no/ { print } on && /^END/ { exit }' "$rc" |
        sed 's/^ *"\\\([0-7]*\)\\\([0-7]*\)\\[0-7]*\\[0-7]*", 1, \([0-9]*\),.*/\1 \2 \3/')
    [[ $sizes == $'020 020 32\n040 040 32\n060 060 32\n000 000 32' ]] ||
        fail "$program.exe: the icon group is not 16, 32, 48 and 256 pixels of 32 bits: $sizes"
    [[ $(grep -c 'RT_GROUP_ICON' "$rc") == 1 ]] || fail "$program.exe: not one icon group"
    value() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"$/\1/p" "$rc"; }
    [[ $(value ProductName) == Tarnwell ]] || fail "$program.exe: ProductName \"$(value ProductName)\""
    [[ $(value InternalName) == "$program" ]] || fail "$program.exe: InternalName \"$(value InternalName)\""
    [[ $(value OriginalFilename) == "$program.exe" ]] || fail "$program.exe: OriginalFilename \"$(value OriginalFilename)\""
    [[ -n $(value FileDescription) ]] || fail "$program.exe: no FileDescription"
    for key in ProductVersion FileVersion; do
        [[ $(value $key) == "$version" ]] || fail "$program.exe: $key \"$(value $key)\", want $version"
    done
    numbers=$(sed -n 's/^ *FILEVERSION //p' "$rc")
    [[ $numbers == "$(sed 's/\([0-9]*\)\.\([0-9]*\).*/\1, \2, 0, 0/' <<<"$version")" ]] ||
        fail "$program.exe: FILEVERSION $numbers does not match $version"
    printed=$(wine "$exe" --version 2>/dev/null | tr -d '\r')
    [[ $printed == "$want_version" ]] || fail "$program.exe --version: \"$printed\", want \"$want_version\""
    # The manifest, its text put back together from the quoted lines.
    awk '/RT_MANIFEST/ { on = 1; next } on && /^END/ { exit } on && /^  "/ { print }' "$rc" |
        sed -e 's/^  "//' -e 's/"$//' -e 's/""/"/g' | awk '{ gsub(/\\n/, "\n"); printf "%s", $0 }' >"$work/$program.manifest"
    if [[ ! -s $work/$program.manifest ]]; then
        fail "$program.exe: no manifest"
    else
        xmllint --noout "$work/$program.manifest" 2>"$work/err" || fail "$program.exe: the manifest is not XML: $(head -2 "$work/err")"
        grep -q '<dpiAwareness [^>]*>unaware</dpiAwareness>' "$work/$program.manifest" &&
            grep -q '<dpiAware [^>]*>false</dpiAware>' "$work/$program.manifest" ||
            fail "$program.exe: the manifest does not declare the program DPI-unaware"
        grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "$work/$program.manifest" ||
            fail "$program.exe: the manifest does not name Windows 10 as supported"
    fi
    if [[ $program == tarnwell ]]; then
        grep -q "^  CONTROL \"Tarnwell V$version\\\\n" "$rc" || fail "tarnwell.exe: the About box does not open with Tarnwell V$version"
    fi
    echo "$program.exe: icon, version $version and manifest"
done <<<"$programs"
[ "$failures" -eq 0 ] || exit 1
echo "windows_resources: all passed"
