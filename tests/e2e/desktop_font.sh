#!/usr/bin/env bash
# The display and the buttons look the same whatever the desktop's font: the
# player started with the toolkit's font at 14 points, and again at 96 dpi
# doubled, shows labels, colons, time label and button captions pixel for pixel as
# with the default font.
# usage: desktop_font.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/desktop_lib.sh"
close_request=$build/tests/window_close_request

# picture NAME: starts the player, photographs it as $work/NAME.png, leaves its
# menu bar's height in $menu, and closes it.
picture() {
    tarnwell_start
    # A busy machine may map the window some time before its first paint: photograph
    # it until the display shows the skin, for 10 s at most.
    for ((try = 0; ; ++try)); do
        shot "$1"
        menu_height_try "$work/$1.png" && break
        ((try < 20)) || menu_height_find "$work/$1.png"
        sleep 0.5
    done
    "$close_request" "$window"
    tarnwell_wait_exit 5
    [[ $status == 0 ]] || fail "$1: exit status $status"
}

export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
picture default
menu_default=$menu
for setting in "gtk-font-name=Sans 14" "gtk-xft-dpi=196608"; do
    name=${setting%%=*}
    printf '[Settings]\n%s\n' "$setting" >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
    picture "$name"
    same "$work/default.png" 0 "$menu_default" "$work/$name.png" 0 "$menu" 300 120 ||
        fail "with $setting the display differs"
    same "$work/default.png" 0 $((menu_default + 120)) "$work/$name.png" 0 $((menu + 120)) 270 30 ||
        fail "with $setting the buttons differ"
    cp "$work/$name.png" "$shots/font-$name.png"
done
rm -f "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
finish
