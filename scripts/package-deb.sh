#!/usr/bin/env bash
# Builds the Debian binary packages with debhelper from debian/, into build/deb/
# (the packages, their .changes and lintian's report, lintian.txt). The version is
# the project's own (TARNWELL_VERSION in platform/version.h, what --version prints):
# the changelog of the package is written from it into the copy of the tree that is
# built, so there is one number.
#   scripts/package-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null || { echo "package-deb.sh: $tool is missing (scripts/setup.sh --test)" >&2; exit 1; }
done
version=$(sed -n 's/^#define TARNWELL_VERSION "\(.*\)"$/\1/p' platform/version.h)
[[ -n $version ]] || { echo "package-deb.sh: no TARNWELL_VERSION in platform/version.h" >&2; exit 1; }
out=$PWD/build/deb
rm -rf "$out"
src=$out/tarnwell-$version
mkdir -p "$src"
# The tree as committed plus what is changed but not yet committed, without build
# folders or anything git ignores.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src"
cat >"$src/debian/changelog" <<CHANGES
tarnwell ($version) unstable; urgency=medium

  * Release $version.

 -- Tarnwell developers <developers@tarnwell.invalid>  $(date -R -d "@$(git log -1 --format=%ct)")
CHANGES
jobs=$(nproc)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || {
    echo "package-deb.sh: dpkg-buildpackage failed; the end of build/deb/build.log:" >&2
    tail -30 "$out/build.log" >&2
    exit 1
}
rm -rf "$src"
# lintian at its default level: any error or warning fails the build.
lintian --fail-on error,warning "$out"/*.changes >"$out/lintian.txt" 2>&1 || {
    echo "package-deb.sh: lintian found errors or warnings:" >&2
    cat "$out/lintian.txt" >&2
    exit 1
}
ls "$out"/*.deb
