# Sourced by the Windows test stage: a Wine prefix of its own under build-windows/
# and one wineserver for the whole stage, ended when the sourcing shell exits.
#   source scripts/wine-env.sh [PREFIX]
# Without a persistent server each program start costs about 2.6 s instead of 0.04 s.
export WINEPREFIX=${1:-$PWD/build-windows/wine}
export WINEARCH=win64
export WINEDEBUG=-all
# Wine turns the Unix side's file names and arguments into Windows' wide text
# through the locale's character set: under the C locale (LANG unset, as on many
# build machines) a name beyond ASCII cannot pass at all. Linux names are UTF-8.
export LC_ALL=C.UTF-8
# No .NET or HTML engine to install; a crashing program exits (status 5) instead of
# waiting for ever in the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Without DISPLAY the prefix is made without any dialog.
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wineserver -w
  # Debian's Wine does not find fonts-wine's fonts by itself.
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fi
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1
