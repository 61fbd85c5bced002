#!/usr/bin/env bash
# tarnwell.exe's window holds its whole layout, whatever the frame metrics: under
# Wine's defaults, under Windows 10's caption and menu-bar heights and at 144 DPI
# (each set in a copy of the prefix, in WindowMetrics and LogPixels), the client
# area is the 156 pixels high that the buttons' row (y 120 to 150) and the 6 pixels
# under it need, at least 270 wide; the outer size stays 300 x 200 where that
# fits and grows by just the difference where it does not. A screenshot shows each
# button's dark bottom edge on its last row and the skin's own pixels in the six
# rows under the row of buttons. Without the virtual desktop, where Wine gives each
# window an X window of its own, that window's icon (_NET_WM_ICON, which Wine
# fills from WM_SETICON) holds the 32 and 16 pixel pictures of the program's ICON 1,
# pixel for pixel.
# usage: win_window.sh BUILD_DIR SOURCE_DIR
# shellcheck source=tests/e2e/win_lib.sh
source "$(dirname "$0")/win_lib.sh"
win_start
wineserver -k
wineserver -w
shared_prefix=$WINEPREFIX
convert "$source_dir/resources/skin.bmp" -colorspace Gray -depth 8 "$work/skin.png"

# The three settings: a name and the registry lines that make them (none: Wine's).
# Windows 10: a caption of 22 and a menu bar of 19 pixels (in twips, negated).
settings=(default win10 dpi144)
registry_default=""
registry_win10='[HKEY_CURRENT_USER\Control Panel\Desktop\WindowMetrics]
"CaptionHeight"="-330"
"CaptionWidth"="-330"
"MenuHeight"="-285"
"MenuWidth"="-285"'
registry_dpi144='[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000090'

for setting in "${settings[@]}"; do
    # A prefix of its own for each setting, copied from the shared one.
    export WINEPREFIX=$work/prefix-$setting
    cp -a "$shared_prefix" "$WINEPREFIX"
    registry=registry_$setting
    if [[ -n ${!registry} ]]; then
        printf 'REGEDIT4\n\n%s\n' "${!registry}" >"$work/$setting.reg"
        wine regedit /S "$work/$setting.reg"
        wineserver -w
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1
    tarnwell_start
    read -r _ _ _ outer_w outer_h <<<"$(grep '^outer ' <<<"$window_info")"
    echo "$setting: outer ${outer_w}x$outer_h, client ${client_w}x$client_h"
    ((client_h == 156 && client_w >= 270)) || fail "$setting: client ${client_w}x$client_h, want 156 high, 270 wide or more"
    if [[ $setting == default ]]; then
        [[ "$outer_w $outer_h" == "300 200" ]] || fail "default: outer ${outer_w}x$outer_h, want 300x200"
    else
        [[ $outer_w == 300 ]] && ((outer_h > 200)) || fail "$setting: outer ${outer_w}x$outer_h, want 300 wide and taller than 200"
    fi
    sleep 0.5
    shot "window-$setting"
    png=$shots/win-window-$setting.png
    while read -r line; do
        rect=$(sed 's/.*rect=\([^ ]*\).*/\1/' <<<"$line")
        IFS=, read -r x y w h <<<"$rect"
        ((y + h <= client_h)) || fail "$setting: button at x $x ends at y $((y + h)), below the client area"
        # The bottom edge: the button's last row, dark along its width (corners aside).
        dark=$(convert "$png" -crop "$((w - 8))x1+$((client_x + x + 4))+$((client_y + y + h - 1))" +repage \
            -colorspace Gray -depth 8 -format '%[fx:int(maxima*255+0.5)]' info:)
        ((dark < 128)) || fail "$setting: button at x $x: no dark bottom edge on row $((y + h - 1)) (brightest $dark)"
    done < <(grep '^control class=Button ' <<<"$window_info")
    # Under the buttons, rows 150 to 155: the display's skin, pixel for pixel.
    convert "$png" -crop "270x6+$client_x+$((client_y + 150))" +repage -colorspace Gray -depth 8 "$work/under.png"
    convert "$work/skin.png" -crop 270x6+0+150 +repage "$work/skin-under.png"
    differ=$(compare -metric AE "$work/under.png" "$work/skin-under.png" null: 2>&1)
    [[ $differ == 0 ]] || fail "$setting: rows 150 to 155 under the buttons are not the skin ($differ pixels differ)"
    click_menu 13 29 # File, Exit
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$setting: File, Exit: status $status"
    wineserver -k
    wineserver -w
    rm -rf "$WINEPREFIX"
done

# ico_pixels INDEX: the width, the height and the pixels (ARGB, as decimals) of the
# icon file's picture INDEX, one number a line, as _NET_WM_ICON holds them.
ico_pixels() {
    convert "$build/resources/tarnwell.ico[$1]" -format '%w\n%h\n' info:
    convert "$build/resources/tarnwell.ico[$1]" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
}
export WINEPREFIX=$work/prefix-own-windows
cp -a "$shared_prefix" "$WINEPREFIX"
wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
(cd "$work" && exec wine "$tarnwell_exe") >"$work/stdout" 2>"$work/stderr" &
pid=$!
x_window=
# A fresh prefix on a loaded machine may take well over 10 s to show the window.
for _ in $(seq 600); do
    x_window=$(xdotool search --name "^Tarnwell V" 2>/dev/null | head -1)
    [[ -n $x_window ]] && xprop -id "$x_window" _NET_WM_ICON 2>/dev/null | grep -q '= ' && break
    sleep 0.1
done
if [[ -z $x_window ]]; then
    fail "no X window of tarnwell.exe without the virtual desktop"
else
    # Wine may show a default icon before the program's WM_SETICON reaches the X
    # window: the property is read again until it holds the program's (10 s).
    { ico_pixels 1; ico_pixels 0; } >"$work/own-icon"
    for _ in $(seq 100); do
        xprop -notype -id "$x_window" 32c _NET_WM_ICON | sed 's/.*= //' | tr ',' '\n' | tr -d ' ' >"$work/x-icon"
        cmp -s "$work/x-icon" "$work/own-icon" && break
        sleep 0.1
    done
    cmp -s "$work/x-icon" "$work/own-icon" ||
        fail "the window's icon is not ICON 1 at 32 and 16 pixels: $(head -2 "$work/x-icon" | tr '\n' ' ')"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
wineserver -k
wineserver -w
export WINEPREFIX=$shared_prefix
finish
