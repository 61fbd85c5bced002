#!/usr/bin/env bash
# Installs the Debian 12 packages Tarnwell needs, if any is missing. Run as root (or
# with sudo available).
#   scripts/setup.sh          what building and running the programs needs
#   scripts/setup.sh --test   that, and what the tests, fuzzers and benchmarks need
#   scripts/setup.sh --windows the cross-build for Windows and Wine to run it
set -euo pipefail
# Building and running the three programs.
packages=(
  cmake ninja-build g++ pkg-config zlib1g-dev libsdl2-dev libgtk-3-dev
  librsvg2-common libsidplayfp-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
)
# The tests, the fuzzers, the benchmarks and the Debian packages.
test_packages=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang-14 libclang-rt-14-dev
  x11-utils groff-base twm openbox
  appstream dbus-daemon libglib2.0-bin
  acme sidplayfp
  tmux
  debhelper lintian
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-base-apps perl
)
# The Windows build: MinGW-w64 (posix threads), its static zlib, GoogleTest's
# sources, Wine to run the programs and tests (64-bit only, so no wine32), zip and
# unzip for the package and its test; the Windows sound tests capture Wine's
# DirectSound through a PulseAudio server. The programs' icon is drawn from
# data/tarnwell.svg by gdk-pixbuf's SVG loader and packed by ImageMagick; the
# resource test reads the manifest back with xmllint.
windows_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine wine64 fonts-wine zip unzip pulseaudio
  libgdk-pixbuf2.0-bin librsvg2-common imagemagick libxml2-utils
)
if [[ ${1:-} == --test ]]; then
  packages+=("${test_packages[@]}")
fi
if [[ ${1:-} == --windows ]]; then
  packages=("${windows_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
