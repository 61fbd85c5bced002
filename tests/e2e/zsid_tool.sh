#!/usr/bin/env bash
# The zsid tool on the real binary: unpack then pack gives every example tune's image
# back byte for byte (images inflated by zlib alone, in zsid_image_dump); info prints
# each example's header as read independently from its image; a CSV with a bad line
# is refused with its line number and nothing is written; files the loader refuses
# are refused with its reason; an output that is the input refused, FIFOs and
# devices written in place, links followed; a stop while the input is read leaves
# nothing; strings and file names with control characters are shown escaped;
# standard output full or closed is reported; usage errors exit 2 and --help 0.
# usage: zsid_tool.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
zsid=$build/zsid
dump=$build/tests/zsid_image_dump
work=$(mktemp -d /tmp/tarnwell-zsid-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# shellcheck source=tests/e2e/input_lib.sh
source "$source_dir/tests/e2e/input_lib.sh"

# expect STATUS WHAT COMMAND...: runs the command, output in $work/out and $work/err.
expect() {
    local want=$1 what=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [[ $status == "$want" ]] || fail "$what: exit status $status, want $want ($(head -c 300 "$work/err"))"
}
# err_has TEXT WHAT: stderr of the last command holds TEXT.
err_has() { grep -qF -- "$1" "$work/err" || fail "$2: stderr lacks '$1': $(head -c 300 "$work/err")"; }

u8() { od -An -tu1 -j "$1" -N1 "$2" | tr -d ' '; }
u16() { od -An -tu2 --endian=little -j "$1" -N2 "$2" | tr -d ' '; }
i32() { od -An -td4 --endian=little -j "$1" -N4 "$2" | tr -d ' '; }

# info_expected IMAGE: what `zsid info` must print, computed from the image's bytes.
info_expected() {
    local image=$1
    local version=$(u16 4 "$image") data=$(i32 6 "$image") frames=$(i32 10 "$image")
    local loop=$(i32 14 "$image") flags=$(u8 18 "$image") timer=$(u16 19 "$image")
    local cycles=$timer
    ((flags & 2)) && cycles=19655
    local spf=$((cycles * 32000 / 982750))
    echo "version: $version"
    echo "frames: $frames"
    echo "loop frame: $loop"
    local timed=""
    ((flags & 2)) || timed=", timer value $timer cycles"
    awk -v s="$spf" -v t="$timed" 'BEGIN { printf "frame rate: %.2f Hz (%d samples a frame%s)\n", 32000 / s, s, t }'
    echo "samples per frame: $spf"
    local samples=$((frames * spf)) seconds=$((frames * spf / 32000)) whole
    if ((seconds >= 3600)); then
        whole=$(printf "%d:%02d:%02d" $((seconds / 3600)) $((seconds / 60 % 60)) $((seconds % 60)))
    else
        whole=$(printf "%d:%02d" $((seconds / 60)) $((seconds % 60)))
    fi
    awk -v w="$whole" -v n="$samples" 'BEGIN { printf "duration: %s (%.2f s), one pass\n", w, n / 32000 }'
    if ((flags & 1)); then
        echo "samples: yes, $(($(stat -c %s "$image") - data - 32 * frames)) bytes of sample data"
    else
        echo "samples: no"
    fi
    dd if="$image" bs=1 skip=21 2>/dev/null | tr '\0' '\n' | head -3 |
        paste -d '' <(printf 'title: \ncomposer: \ncopyright: \n') -
}

# Round trips and info, on every example tune.
examples=("$source_dir"/examples/*.zsid)
[[ ${#examples[@]} -ge 2 && -f ${examples[0]} ]] || fail "no example tunes in $source_dir/examples"
for tune in "${examples[@]}"; do
    name=$(basename "$tune" .zsid)
    "$dump" "$tune" >"$work/$name.image" || { fail "$name: the example does not inflate"; continue; }
    expect 0 "$name: unpack" "$zsid" unpack "$tune" -o "$work/$name.csv"
    expect 0 "$name: pack" "$zsid" pack "$work/$name.csv" -o "$work/$name.zsid"
    "$dump" "$work/$name.zsid" >"$work/$name.repacked" || fail "$name: the packed tune does not inflate"
    cmp -s "$work/$name.image" "$work/$name.repacked" || fail "$name: unpack then pack changed the image"
    expect 0 "$name: info" "$zsid" info "$tune"
    diff <(info_expected "$work/$name.image") "$work/out" >"$work/diff" ||
        fail "$name: info differs from the image's header:"$'\n'"$(cat "$work/diff")"
done
grep -q '^frame rate: 50.00 Hz (640 samples a frame)$' <("$zsid" info "$source_dir/examples/demo.zsid") ||
    fail "demo.zsid is not a 50 Hz tune"
grep -q '^frame rate: 60.04 Hz (533 samples a frame, timer value 16379 cycles)$' \
    <("$zsid" info "$source_dir/examples/short60.zsid") || fail "short60.zsid is not a 60 Hz timer tune"

# zsid info and tarnwell-play --info say a tune's rate and length, and why a file
# is refused, in the same words.
mkdir "$work/folder.zsid"
for tune in "${examples[@]}"; do
    "$zsid" info "$tune" >"$work/zsid.info" && "$build/tarnwell-play" --info "$tune" >"$work/play.info" ||
        { fail "$tune: info"; continue; }
    zsid_rate=$(sed -n 's/^frame rate: //p' "$work/zsid.info")
    play_rate=$(sed -n 's/^Frame rate: //p' "$work/play.info")
    [[ -n $zsid_rate && $zsid_rate == "$play_rate" ]] || fail "$tune: rate \"$zsid_rate\" and \"$play_rate\""
    zsid_length=$(sed -n 's/^duration: \(.*\), one pass$/\1/p' "$work/zsid.info")
    play_length=$(sed -n 's/^Length:     \(.*\) a pass, .*/\1/p' "$work/play.info")
    [[ -n $zsid_length && $zsid_length == "$play_length" ]] ||
        fail "$tune: length \"$zsid_length\" and \"$play_length\""
done
# A .sid tune, known by its first bytes, is pointed at zsid import in one line.
printf 'PSID\0\2\0\x7c' >"$work/tune.bin"
expect 1 "info of a .sid tune" "$zsid" info "$work/tune.bin"
[[ $(cat "$work/err") == "zsid: $work/tune.bin: a .sid tune: zsid import converts it" ]] ||
    fail "info of a .sid tune: $(cat "$work/err")"
printf 'not a tune at all' >"$work/garbage.zsid"
: >"$work/empty.zsid"
for file in folder.zsid missing.zsid garbage.zsid empty.zsid; do
    "$zsid" info "$work/$file" 2>"$work/zsid.err" >/dev/null
    "$build/tarnwell-play" --info "$work/$file" 2>"$work/play.err" >/dev/null
    zsid_why=$(sed -n "s|^zsid: $work/$file: ||p" "$work/zsid.err")
    play_why=$(sed -n "s|^tarnwell-play: $work/$file: ||p" "$work/play.err")
    [[ -n $zsid_why && $zsid_why == "$play_why" ]] || fail "$file: refused as \"$zsid_why\" and \"$play_why\""
done

# A CSV with a bad line: refused with that line's number, nothing written, an
# existing output left as it was.
csv=$work/demo.csv
awk -F, -v OFS=, 'NR == 500 { $2 = "0x1FF" } { print }' "$csv" >"$work/bad.csv"
expect 1 "bad line" "$zsid" pack "$work/bad.csv" -o "$work/bad.zsid"
err_has "$work/bad.csv:500: v1_control: \"0x1FF\" is not a number from 0 to 255" "bad line"
[[ -e $work/bad.zsid ]] && fail "bad line: the output was written"
echo keep >"$work/kept.zsid"
expect 1 "bad line over an existing file" "$zsid" pack "$work/bad.csv" -o "$work/kept.zsid"
[[ $(cat "$work/kept.zsid") == keep ]] || fail "bad line: an existing output was changed"
ls "$work" | grep -q 'XXXXXX\|\.zsid\.' && fail "a temporary file was left behind: $(ls "$work")"
printf 'zsid-csv,1\nversion,1\nframe,cutoff\n0,5\n' >"$work/version1.csv"
expect 1 "a tune that would not load" "$zsid" pack "$work/version1.csv" -o "$work/v1.zsid"
err_has "the tune would not load: the version is below 2" "a tune that would not load"
[[ -e $work/v1.zsid ]] && fail "a tune that would not load was written"
printf 'zsid-csv,1\nframe,v1_control\n0,1\n1,2,3\n' >"$work/fields.csv"
expect 1 "wrong field count" "$zsid" pack "$work/fields.csv" -o "$work/f.zsid"
err_has "fields.csv:4: expected 2 fields, found 3" "wrong field count"

# Files the loader refuses: its reason, status 1, no CSV written. A file that is no
# tune at all says so first.
printf 'ab' >"$work/two.zsid"
: >"$work/empty.zsid"
head -c 300 "$source_dir/examples/demo.zsid" >"$work/cut.zsid"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$work/picture.zsid"
printf '\x10\0\0\0plain words, no stream' >"$work/nostream.zsid"
# A 4-byte image "ZSIX" in a stored deflate block, with its Adler-32 (0x034F014F).
printf '\x04\0\0\0\x78\x01\x01\x04\0\xfb\xffZSIX\x03\x4f\x01\x4f' >"$work/magic.zsid"
for case in "two.zsid|not a zsid tune: the file is shorter than 4 bytes" \
    "empty.zsid|the file is empty" \
    "demo.csv|not a zsid tune: " \
    "picture.zsid|not a zsid tune: " \
    "nostream.zsid|not a zsid tune: the compressed stream is damaged" \
    "magic.zsid|not a zsid tune: the image does not begin with \"ZSID\"" \
    "cut.zsid|the compressed stream ends before the declared image size" \
    "missing.zsid|No such file or directory"; do
    file=${case%%|*} reason=${case#*|}
    expect 1 "info $file" "$zsid" info "$work/$file"
    err_has "$work/$file: $reason" "info $file"
    expect 1 "unpack $file" "$zsid" unpack "$work/$file" -o "$work/$file.csv"
    err_has "$reason" "unpack $file"
    [[ -e $work/$file.csv ]] && fail "unpack $file: a CSV was written"
done

grep -q 'not a zsid tune' <("$zsid" info "$work/cut.zsid" 2>&1) &&
    fail "a damaged tune is called no zsid tune"
expect 1 "pack a tune" "$zsid" pack "$source_dir/examples/demo.zsid" -o "$work/tune.zsid"
err_has "examples/demo.zsid: not CSV: this is a zsid tune" "pack a tune"
[[ -e $work/tune.zsid ]] && fail "pack a tune: something was written"

# info on several files: one block each, headed by its name, a blank line between;
# a refused file is reported on stderr, the others are still shown, status 1.
demo=$source_dir/examples/demo.zsid short=$source_dir/examples/short60.zsid
expect 1 "info on several files" "$zsid" info "$demo" "$work/two.zsid" "$short"
{ echo "file: $demo"; info_expected "$work/demo.image"; echo
  echo "file: $short"; info_expected "$work/short60.image"; } >"$work/several"
diff "$work/several" "$work/out" >"$work/diff" || fail "info on several files:"$'\n'"$(cat "$work/diff")"
err_has "two.zsid: not a zsid tune" "info on several files"

# The strings are shown as UTF-8 where they are UTF-8, else as Windows-1252.
printf 'zsid-csv,1\ntitle,caf\xc3\xa9\ncomposer,caf\xe9 \x80\x9f\ncopyright,\xa9 2026\nframe,cutoff\n0,1\n' >"$work/text.csv"
expect 0 "pack strings" "$zsid" pack "$work/text.csv" -o "$work/text.zsid"
expect 0 "info strings" "$zsid" info "$work/text.zsid"
grep -aqx 'title: café' "$work/out" || fail "a UTF-8 title is not shown as it is: $(grep title "$work/out")"
grep -aqx 'composer: café €Ÿ' "$work/out" || fail "a Windows-1252 composer: $(grep composer "$work/out")"
grep -aqx 'copyright: © 2026' "$work/out" || fail "a Latin-1 copyright: $(grep copyright "$work/out")"

# Strings and file names that would drive a terminal are printed escaped: a title
# that retitles the window, clears the screen and forges a line of its own, a
# composer with a carriage return, a tab and DEL, a copyright with a C1 control as
# UTF-8 and one as the Windows-1252 byte that stands for it. What is printable, the
# accent here, stays; the tune's one frame stays its only "frames:" line.
hostile=$work/$'\e[2Jhostile\n.zsid'
printf 'zsid-csv,1\ntitle,"\e]0;owned\a\e[2J\nframes: 999999"\ncomposer,"caf\xc3\xa9\r\tx\x7f"\n' >"$work/hostile.csv"
printf 'copyright,a\xc2\x9bb\nframe,cutoff\n0,1\n' >>"$work/hostile.csv"
printf 'zsid-csv,1\ncopyright,\x9d 2026\nframe,cutoff\n0,1\n' >"$work/c1.csv"
expect 0 "pack hostile strings" "$zsid" pack "$work/hostile.csv" -o "$hostile"
expect 0 "pack a Windows-1252 C1 byte" "$zsid" pack "$work/c1.csv" -o "$work/c1.zsid"
expect 0 "info hostile strings" "$zsid" info "$hostile" "$work/c1.zsid"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\\|\xc2[\x80-\x9f]' "$work/out" &&
    fail "info passed control characters: $(cat -A "$work/out")"
for line in 'file: '"$work"'/\x1b[2Jhostile\x0a.zsid' 'title: \x1b]0;owned\x07\x1b[2J\x0aframes: 999999' \
    'composer: café\x0d\x09x\x7f' 'copyright: a\x9bb' 'file: '"$work"'/c1.zsid' 'copyright: \x9d 2026'; do
    grep -aqxF -- "$line" "$work/out" || fail "info: no line '$line' in:"$'\n'"$(cat -A "$work/out")"
done
[[ $(grep -c '^frames: ' "$work/out") == 2 && $(grep -c '^frames: 1$' "$work/out") == 2 ]] ||
    fail "a title forged a line of info: $(grep '^frames' "$work/out")"
expect 1 "a missing file named with controls" "$zsid" info "$work/"$'\e]0;x\a.zsid'
err_has "zsid: $work/\x1b]0;x\x07.zsid: No such file" "a missing file named with controls"

# Standard output that cannot be written: one line saying so, exit 1, for a full
# device and for one closed before the start; a tune written to "-" tells its own
# failure, once.
for command in "info $demo" "--version" "--help"; do
    # shellcheck disable=SC2086
    "$zsid" $command >/dev/full 2>"$work/err"
    status=$?
    [[ $status == 1 && $(cat "$work/err") == "zsid: cannot write standard output: No space left on device" ]] ||
        fail "zsid $command >/dev/full: status $status: $(cat "$work/err")"
    # shellcheck disable=SC2086
    "$zsid" $command >&- 2>"$work/err"
    status=$?
    [[ $status == 1 && $(cat "$work/err") == "zsid: cannot write standard output: Bad file descriptor" ]] ||
        fail "zsid $command >&-: status $status: $(cat "$work/err")"
done
"$zsid" unpack "$demo" -o - >/dev/full 2>"$work/err"
status=$?
[[ $status == 1 && $(cat "$work/err") == "zsid: -: cannot write: No space left on device" ]] ||
    fail "unpack -o - >/dev/full: status $status: $(cat "$work/err")"

# "-" is standard input and output; the bytes are those of the files.
expect 0 "unpack to stdout" "$zsid" unpack - -o - <"$demo"
cmp -s "$work/out" "$work/demo.csv" || fail "unpack - -o - differs from unpack to a file"
"$zsid" pack - -o - <"$work/demo.csv" >"$work/piped.zsid" || fail "pack - -o - failed"
"$dump" "$work/piped.zsid" | cmp -s - "$work/demo.image" || fail "pack - -o - gives another image"
expect 0 "info from stdin" "$zsid" info - <"$demo"
diff <(info_expected "$work/demo.image") "$work/out" >/dev/null || fail "info - differs from info FILE"

# pack's bytes are compressed: -o - on a terminal is refused, and nothing of the
# tune reaches the screen (script(1) gives it a terminal).
SHELL=/bin/bash script -q -e -c "'$zsid' pack '$work/demo.csv' -o -; echo status=\$?" /dev/null \
    </dev/null >"$work/tty.screen" 2>&1
[[ $(tr -d '\r' <"$work/tty.screen") == "zsid: pack -o - writes a zsid tune to standard output, which is a terminal here"$'\n'"status=1" ]] ||
    fail "pack -o - on a terminal: $(head -c 300 "$work/tty.screen" | cat -A)"

# An existing output is kept without --force and replaced with it, by both writers.
for case in "unpack|$demo|demo.csv" "pack|$work/demo.csv|demo.zsid"; do
    IFS='|' read -r command in target <<<"$case"
    echo keep >"$work/exists"
    expect 1 "$command over a file" "$zsid" "$command" "$in" -o "$work/exists"
    err_has "$work/exists: already exists; use --force to replace it" "$command over a file"
    [[ $(cat "$work/exists") == keep ]] || fail "$command over a file changed it"
    expect 0 "$command --force" "$zsid" "$command" --force "$in" -o "$work/exists"
    case $command in
    unpack) cmp -s "$work/exists" "$work/demo.csv" || fail "unpack --force did not replace the file" ;;
    pack) "$dump" "$work/exists" | cmp -s - "$work/demo.image" || fail "pack --force did not replace the file" ;;
    esac
done
ls "$work" | grep -q 'XXXXXX\|exists\.' && fail "a temporary file was left behind: $(ls "$work")"

# An output that is the input, by any name (and standard input redirected from
# it): refused in one line even with --force, exit 1, the input kept.
cp "$work/demo.csv" "$work/self.csv"
cp "$demo" "$work/self.zsid"
ln -sf self.csv "$work/self-link.csv"
ln -f "$work/self.zsid" "$work/self-hard.zsid"
for case in "pack|self.csv|self.csv" "pack|self.csv|self-link.csv" "pack|self.csv|./self.csv" \
    "unpack|self.zsid|self-hard.zsid"; do
    IFS='|' read -r command in out <<<"$case"
    expect 1 "$command $in -o $out" "$zsid" "$command" "$work/$in" -o "$work/$out" --force
    [[ $(cat "$work/err") == "zsid: writing $work/$out would replace the input $work/$in" ]] ||
        fail "$command $in -o $out: $(cat "$work/err")"
done
expect 1 "pack - -o the file on standard input" "$zsid" pack - -o "$work/self.csv" --force <"$work/self.csv"
err_has "would replace the input (standard input)" "pack from standard input onto it"
cmp -s "$work/self.csv" "$work/demo.csv" || fail "a refused pack changed its input"
cmp -s "$work/self.zsid" "$demo" || fail "a refused unpack changed its input"

# Outputs that are no plain file: a FIFO and a device written in place, with and
# without --force, and left as they were; a link followed, its target replaced
# and the link kept; a dangling link's target made.
for force in "" --force; do
    rm -f "$work/pipe.csv"
    mkfifo "$work/pipe.csv"
    timeout 60 cat "$work/pipe.csv" >"$work/piped.csv" &
    reader=$!
    expect 0 "unpack to a FIFO ${force:-without --force}" "$zsid" unpack "$demo" -o "$work/pipe.csv" $force
    # The reader ends at the writer's close; it is stopped when nothing was written.
    [[ $(cat "$work/err") == "" && -p $work/pipe.csv ]] || kill "$reader" 2>/dev/null
    wait "$reader"
    [[ -p $work/pipe.csv ]] || fail "unpack to a FIFO ${force:-without --force}: it is no longer a FIFO"
    cmp -s "$work/piped.csv" "$work/demo.csv" || fail "unpack to a FIFO ${force:-without --force}: not the CSV"
done
expect 0 "pack to /dev/null" "$zsid" pack "$work/demo.csv" -o /dev/null
[[ -c /dev/null ]] || fail "/dev/null is no longer a character device"
mkdir -p "$work/links"
echo old >"$work/links/real.zsid"
ln -sf real.zsid "$work/links/link.zsid"
ln -sf ../made.zsid "$work/links/dangling.zsid"
expect 1 "pack to a link, without --force" "$zsid" pack "$work/demo.csv" -o "$work/links/link.zsid"
err_has "already exists; use --force to replace it" "pack to a link"
expect 0 "pack to a link, --force" "$zsid" pack "$work/demo.csv" -o "$work/links/link.zsid" --force
expect 0 "pack to a dangling link" "$zsid" pack "$work/demo.csv" -o "$work/links/dangling.zsid"
[[ -L $work/links/link.zsid && -L $work/links/dangling.zsid ]] || fail "a link was replaced: $(ls -l "$work/links")"
for packed in links/real.zsid made.zsid; do
    "$dump" "$work/$packed" | cmp -s - "$work/demo.image" || fail "pack through a link: $packed is not the tune"
done

# Inputs are read up to their format's largest file and no further: a zsid file is
# at most 4 + zlib's compressBound(256 MiB) bytes, a register dump 1 GiB. A file
# whose size says it is larger is refused unread; a device that never ends, at one
# byte past the limit. One line names the file and the limit.
zsid_limit=268517401
csv_limit=1073741824
truncate -s 8G "$work/huge.zsid"
truncate -s $((zsid_limit + 1)) "$work/over.zsid"
truncate -s $((csv_limit + 1)) "$work/over.csv"
while IFS='|' read -r what limit input args; do
    # shellcheck disable=SC2086
    expect 1 "$what" "$zsid" $args
    err_has "zsid: $input: the file is larger than $limit bytes" "$what"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "$what: more than one line: $(cat "$work/err")"
done <<LIMITS
info /dev/zero|$zsid_limit|/dev/zero|info /dev/zero
info of an 8 GiB file|$zsid_limit|$work/huge.zsid|info $work/huge.zsid
info one byte past the limit|$zsid_limit|$work/over.zsid|info $work/over.zsid
unpack /dev/zero|$zsid_limit|/dev/zero|unpack /dev/zero -o $work/never.csv
pack /dev/zero|$csv_limit|/dev/zero|pack /dev/zero -o $work/never.zsid
pack one byte past the limit|$csv_limit|$work/over.csv|pack $work/over.csv -o $work/never.zsid
LIMITS
[[ ! -e $work/never.zsid && ! -e $work/never.csv ]] || fail "a refused input still wrote its output"
expect 1 "info - from /dev/zero" "$zsid" info - </dev/zero
err_has "zsid: -: the file is larger than $zsid_limit bytes" "info - from /dev/zero"
# Exactly the limit is read, and judged by what it holds: zeros declare no image.
truncate -s $zsid_limit "$work/limit.zsid"
expect 1 "info at the limit" "$zsid" info "$work/limit.zsid"
err_has "not a zsid tune" "info at the limit"
rm -f "$work/huge.zsid" "$work/over.zsid" "$work/over.csv" "$work/limit.zsid"

# A FIFO with no writer: the tool waits for one, and a stop ends it at once, by
# its signal, with nothing written.
mkfifo "$work/fifo"
cd "$work" || exit 1
input_stop INT "info on a FIFO" "$zsid" info fifo
input_stop TERM "pack from a FIFO" "$zsid" pack fifo -o never.zsid
input_stop INT "unpack from a FIFO" "$zsid" unpack fifo -o never.csv
[[ ! -e never.zsid && ! -e never.csv ]] || fail "a stopped read still wrote its output"
cd - >/dev/null || exit 1

# Usage, version, and the man page naming what the program takes.
expect 0 "--help" "$zsid" --help
grep -q '^usage: zsid pack' "$work/out" || fail "--help prints no usage"
grep -q 'zsid-csv.md' "$work/out" || fail "--help does not name zsid-csv.md"
version=$(sed -n 's/^#define TARNWELL_VERSION "\(.*\)"$/\1/p' "$source_dir/platform/version.h")
for option in --version -V; do
    expect 0 "$option" "$zsid" "$option"
    [[ $(cat "$work/out") == "zsid (Tarnwell) $version" ]] || fail "$option: $(cat "$work/out"), want $version"
done
man_text=$(groff -man -Tascii -P-cbu "$source_dir/data/zsid.1" 2>/dev/null | col -b)
for word in "zsid pack IN.csv -o OUT.zsid [--force]" "zsid unpack IN.zsid -o OUT.csv [--force]" \
    "zsid info FILE.zsid..." "--version" "zsid-csv.md" "not a zsid tune" "standard input"; do
    grep -qF -- "$word" <<<"$man_text" || fail "the man page lacks '$word'"
done
for args in "" "frob" "pack $csv" "pack -o $work/x.zsid" "pack $csv $csv -o $work/x.zsid" \
    "unpack ${examples[0]} -o" "info" "info --all ${examples[0]}" "pack $csv -o a -o b" "pack $csv --fast -o a"; do
    # shellcheck disable=SC2086
    expect 2 "usage: zsid $args" "$zsid" $args
    [[ $(wc -l <"$work/err") == 2 && $(tail -n 1 "$work/err") == "Try 'zsid --help'." ]] ||
        fail "usage: zsid $args: not the reason and a line pointing at --help: $(cat "$work/err")"
done
expect 2 "--force=yes" "$zsid" pack "$csv" -o "$work/x.zsid" --force=yes
err_has "zsid: --force takes no value" "--force=yes"
# After -- every word is a file name, one that begins with - too.
cp "$demo" "$work/-dash.zsid"
(cd "$work" && "$zsid" info -- -dash.zsid) >"$work/out" 2>"$work/err" || fail "info -- -dash.zsid: $(cat "$work/err")"
diff <(info_expected "$work/demo.image") "$work/out" >/dev/null || fail "info -- -dash.zsid: $(cat "$work/out")"
(cd "$work" && "$zsid" unpack -o -dash.csv -- -dash.zsid) 2>"$work/err" || fail "unpack -- -dash.zsid: $(cat "$work/err")"
cmp -s "$work/-dash.csv" "$work/demo.csv" || fail "unpack -o -dash.csv -- -dash.zsid: not the demo's CSV"

# A stop while the input is still being read (from a FIFO that holds back its end):
# the output is open by then, and the stop removes its temporary file.
set -m # background jobs of their own, which get SIGINT like a foreground program
mkfifo "$work/feed"
for case in "unpack|$demo" "pack|$work/demo.csv"; do
    IFS='|' read -r command in <<<"$case"
    for signal in INT TERM HUP; do
        dir=$work/stop-$command-$signal
        mkdir "$dir"
        "$zsid" "$command" - -o "$dir/out" <"$work/feed" 2>/dev/null &
        pid=$!
        exec 4>"$work/feed"
        head -c 1000 "$in" >&4
        for _ in $(seq 1000); do
            compgen -G "$dir/.out.*.part" >/dev/null && break
            sleep 0.01
        done
        compgen -G "$dir/.out.*.part" >/dev/null || fail "$command SIG$signal: no temporary file while reading"
        kill -s "$signal" "$pid"
        wait "$pid"
        status=$?
        exec 4>&-
        want=$((128 + $(kill -l "$signal")))
        [[ $status == "$want" ]] || fail "$command SIG$signal: exit status $status, want $want"
        leftovers=$(ls -A "$dir")
        [[ -z $leftovers ]] || fail "$command SIG$signal left: $leftovers"
    done
done

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "zsid tool: all checks passed"
