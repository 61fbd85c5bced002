#!/usr/bin/env bash
# cmake --install under a fresh prefix: the three programs (which run from there),
# the desktop entry, the AppStream metainfo (which appstreamcli validates), the zsid
# file type, the icon and the man pages (which format without warnings); the
# entry's program, icon and file type are the installed ones, and the metainfo
# launches the installed entry.
# usage: desktop_install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
prefix=$(mktemp -d /tmp/tarnwell-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
    { cat "$prefix/install.log" >&2; fail "cmake --install"; }
for file in bin/tarnwell bin/tarnwell-play bin/zsid \
    share/applications/tarnwell.desktop share/mime/packages/tarnwell.xml \
    share/metainfo/org.tarnwell.tarnwell.metainfo.xml \
    share/icons/hicolor/scalable/apps/tarnwell.svg \
    share/man/man1/tarnwell.1 share/man/man1/tarnwell-play.1 share/man/man1/zsid.1 \
    share/doc/tarnwell/zsid-csv.md; do
    [[ -s $prefix/$file ]] || fail "$file is not installed"
done
for program in tarnwell tarnwell-play zsid; do
    "$prefix/bin/$program" --help >/dev/null 2>&1 || fail "the installed $program --help fails"
done
[[ -x $prefix/bin/tarnwell ]] || fail "the installed tarnwell cannot be run"

for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done

entry=$prefix/share/applications/tarnwell.desktop
key() { sed -n "s/^$1=//p" "$entry"; }
[[ $(head -1 "$entry") == "[Desktop Entry]" ]] || fail "the desktop entry has no [Desktop Entry] group"
[[ $(key Type) == Application ]] || fail "desktop entry Type: $(key Type)"
[[ -x $prefix/bin/$(key Exec | cut -d' ' -f1) ]] || fail "desktop entry Exec '$(key Exec)' is not an installed program"
[[ $(key Exec) == *' %F' ]] || fail "desktop entry Exec '$(key Exec)' does not pass the files (%F)"
[[ -s $prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg ]] || fail "desktop entry Icon '$(key Icon)' is not installed"
[[ $(key MimeType) == "application/x-zsid;audio/prs.sid;" ]] || fail "desktop entry MimeType: $(key MimeType)"
grep -q '<mime-type type="application/x-zsid">' "$prefix/share/mime/packages/tarnwell.xml" ||
    fail "the file type is not application/x-zsid"
grep -q '<glob pattern="\*.zsid"/>' "$prefix/share/mime/packages/tarnwell.xml" || fail "the file type has no *.zsid"

metainfo=$prefix/share/metainfo/org.tarnwell.tarnwell.metainfo.xml
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $validation"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[[ -s $prefix/share/applications/$launchable ]] || fail "the metainfo launches '$launchable', which is not installed"

[[ $failures == 0 ]] && echo PASS
exit $((failures > 0))
