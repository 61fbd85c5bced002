#!/usr/bin/env bash
# The Songlengths database above a .sid tune, as collections keep it, in a small
# collection made here: tarnwell-play (--info, --render, -v while playing) and
# zsid import take DOCUMENTS/Songlengths.md5 from the nearest folder above the
# tune that has one, also for a tune linked in from outside, and say which file
# they used; what they make is what --songlengths with that file makes.
# --songlengths and --seconds come first; a database found that cannot be read
# gets one warning line and the tunes are recorded for 3 minutes.
# usage: songlengths_search.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail
# shellcheck source=tests/e2e/play_lib.sh
source "$(dirname "$0")/play_lib.sh"
play_lib_init "$1" songlengths_search.sh
zsid=$build/zsid

mkdir fixtures
"$build/tests/sid_fixture_write" fixtures >/dev/null || { echo "FAIL: sid_fixture_write" >&2; exit 1; }
counter_md5=$(md5sum fixtures/counter.sid | cut -d' ' -f1)
songs_md5=$(md5sum fixtures/songs.sid | cut -d' ' -f1)
top=$work/C64Music
mkdir -p "$top/DOCUMENTS" "$top/MUSICIANS/A/Artist" "$top/GAMES/DOCUMENTS" "$top/GAMES/G" links broken/DOCUMENTS \
    broken/x broken/y
cp fixtures/counter.sid "$top/MUSICIANS/A/Artist/"
cp fixtures/songs.sid "$top/GAMES/G/"
printf '[Database]\n; /MUSICIANS/A/Artist/counter.sid\n%s=0:02\n%s=0:01 0:02 0:01\n' "$counter_md5" "$songs_md5" \
    >"$top/DOCUMENTS/Songlengths.md5"
# A nearer database for GAMES, with other lengths.
printf '[Database]\n%s=0:03 0:01 0:01\n' "$songs_md5" >"$top/GAMES/DOCUMENTS/Songlengths.md5"
printf '[Database]\n%s=0:01\n' "$counter_md5" >other.md5
ln -s "$top/MUSICIANS/A/Artist/counter.sid" links/favourite.sid
top_db=$top/DOCUMENTS/Songlengths.md5
games_db=$top/GAMES/DOCUMENTS/Songlengths.md5
tune=C64Music/MUSICIANS/A/Artist/counter.sid

# frames OUT: the Frames line of --info's output.
frames() { sed -n 's/^Frames: *//p' "$1"; }

# ---- tarnwell-play ----

# FILE | options | the Lengths line | the options that give the same recording
cases=(
    "$tune||$top_db|--songlengths $top_db"
    "links/favourite.sid||$top_db|--songlengths $top_db"
    "C64Music/GAMES/G/songs.sid||$games_db|--songlengths $games_db"
    "$tune|--songlengths other.md5|other.md5|--songlengths other.md5"
    "$tune|--seconds 1|--seconds|--seconds 1 --songlengths other.md5"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file options lengths same <<<"$case"
    # shellcheck disable=SC2086 # the options are word lists
    expect 0 "--info $file $options" "$play" --info $options "$file"
    grep -q -x "Lengths:    $lengths" out || fail "--info $file $options: $(grep Lengths out)"
    found=$(frames out)
    # shellcheck disable=SC2086
    expect 0 "--info $file $same" "$play" --info $same "$file"
    [[ -n $found && $found == "$(frames out)" ]] || fail "$file $options: $found frames, with $same $(frames out)"
done
# The nearer database is not the top one's: 3 s against 1 s.
expect 0 "--info songs.sid, top database" "$play" --info --songlengths "$top_db" C64Music/GAMES/G/songs.sid
top_frames=$(frames out)
expect 0 "--info songs.sid" "$play" --info C64Music/GAMES/G/songs.sid
[[ $(frames out) != "$top_frames" ]] || fail "songs.sid took the top database's length"

# Rendered: the very WAV that --songlengths with the database found makes.
expect 0 "render $tune" "$play" -q --render found.wav "$tune"
expect 0 "render $tune --songlengths" "$play" -q --render named.wav --songlengths "$top_db" "$tune"
cmp -s found.wav named.wav || fail "render $tune: not the WAV of --songlengths $top_db"
expect 0 "render -v" "$play" -v --render verbose.wav "$tune"
grep -q -x "$tune: lengths: $top_db" out || fail "render -v: $(cat out)"

# Played with -v: the file is named beside the song.
expect 0 "play -v" env SDL_AUDIODRIVER=dummy "$play" -v --frames 2 "$tune"
grep -q -x "Lengths:   $top_db" out || fail "play -v: $(cat out)"

# ---- zsid import ----

expect 0 "zsid import -v" "$zsid" import -v "$tune" -o found.zsid
grep -q -x "$tune: lengths from $top_db" out && grep -q "length from Songlengths$" out ||
    fail "zsid import -v: $(cat out)"
expect 0 "zsid import --songlengths" "$zsid" import "$tune" --songlengths "$top_db" -o named.zsid
cmp -s found.zsid named.zsid || fail "zsid import: not the tune of --songlengths $top_db"

# ---- a database found that cannot be read ----

printf '[Database]\n%s=soon\n' "$counter_md5" >broken/DOCUMENTS/Songlengths.md5
cp fixtures/counter.sid broken/x/a.sid
cp fixtures/counter.sid broken/y/b.sid
expect 0 "--info in a collection with a damaged database" "$play" --info broken/x/a.sid broken/y/b.sid
[[ $(cat err) == "tarnwell-play: warning: $work/broken/DOCUMENTS/Songlengths.md5: damaged or unreadable Songlengths file: line 2"* &&
    $(wc -l <err) == 1 ]] || fail "a damaged database found: $(cat err)"
[[ $(grep -c -x "Lengths:    $work/broken/DOCUMENTS/Songlengths.md5 cannot be read: 3 minutes" out) == 2 ]] ||
    fail "a damaged database found: $(cat out)"
# A database without the tune, and a tune outside any collection: 3 minutes, and why.
expect 0 "--info, no entry" "$play" --info --songlengths other.md5 fixtures/songs.sid
grep -q -x "Lengths:    other.md5 has no entry: 3 minutes" out || fail "no entry: $(grep Lengths out)"
expect 0 "--info outside a collection" "$play" --info fixtures/counter.sid
grep -q -x "Lengths:    no Songlengths file: 3 minutes" out || fail "outside a collection: $(grep Lengths out)"
expect 0 "zsid import in a collection with a damaged database" "$zsid" import -j 2 broken/x/a.sid broken/y/b.sid -d .
[[ $(grep -c "^zsid import: warning: $work/broken/DOCUMENTS/Songlengths.md5: damaged" err) == 1 ]] ||
    fail "zsid import, a damaged database found: $(cat err)"
[[ -s a.zsid && -s b.zsid ]] || fail "zsid import, a damaged database found: $(ls)"

play_lib_finish
