// The terminal player's order of turns: files and the songs of .sid tunes, by how
// each turn ended, as sequences of turns and the place each one leads to.
#include "player/terminal_playlist.h"
#include "lib/play_core/terminal_sid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned LAST = TERMINAL_SID_LAST_SONG;

// The song asked for and the song played are kept apart: a playlist song of 0 or LAST is a
// request, and played brings back the real number. LAST answered by song 3 of 3 makes the next
// step back lead to 2.
struct Turn {
    PlaylistTurnEnd end;
    unsigned played; // the song played or refused; 0 for a zsid file
    unsigned songs;
    int file;        // where it leads; -1 or files: the list is done
    // Compared only while the list goes on; a turn that ends it has 0 here as filler.
    unsigned song;
};

struct Case {
    const char* what;
    int files;
    // Asked of the first file and again of each file reached forwards: 4 is still 4 on the next
    // file.
    unsigned first_song;
    // Song 2 of 3 played to its end leads to song 3 when set, to the next file when not.
    bool all_subtunes;
    std::vector<Turn> turns;
};

TEST(TerminalPlaylist, EachTurnLeadsWhereItsEndSays)
{
    // A failed turn names no direction, so the playlist must remember the last one: song 2 of 4
    // failing leads to 3 after a next, but to 1 after a previous. Failing backwards at file 0
    // leaves nothing further back, so travel turns round to file 1.
    const Case cases[] = {
        {"zsid files, each played", 2, 0, false,
         {{PLAYLIST_TURN_PLAYED, 0, 0, 1, 0}, {PLAYLIST_TURN_PLAYED, 0, 0, 2, 0}}},
        {"a .sid plays its start song, then the next file", 2, 0, false,
         {{PLAYLIST_TURN_PLAYED, 2, 3, 1, 0}}},
        {"--all-subtunes: every song, then the next file at song 1", 2, 1, true,
         {{PLAYLIST_TURN_PLAYED, 1, 3, 0, 2}, {PLAYLIST_TURN_PLAYED, 2, 3, 0, 3},
          {PLAYLIST_TURN_PLAYED, 3, 3, 1, 1}}},
        {"n through the songs and on; p back to the last song, then the one before", 2, 0, false,
         {{PLAYLIST_TURN_NEXT, 1, 3, 0, 2}, {PLAYLIST_TURN_NEXT, 2, 3, 0, 3}, {PLAYLIST_TURN_NEXT, 3, 3, 1, 0},
          {PLAYLIST_TURN_PREVIOUS, 0, 0, 0, LAST}, {PLAYLIST_TURN_PREVIOUS, 3, 3, 0, 2}}},
        {"p on the first song of the first file plays it again", 2, 0, false,
         {{PLAYLIST_TURN_PREVIOUS, 1, 3, 0, 1}, {PLAYLIST_TURN_PREVIOUS, 0, 0, 0, 0}}},
        {"n on the last file ends the list", 1, 0, false, {{PLAYLIST_TURN_NEXT, 1, 1, 1, 0}}},
        {"a bad file is passed over forwards", 3, 0, false,
         {{PLAYLIST_TURN_PLAYED, 0, 0, 1, 0}, {PLAYLIST_TURN_FAILED, 0, 0, 2, 0}}},
        {"backwards past a bad file, and forwards again from the first", 3, 0, false,
         {{PLAYLIST_TURN_PLAYED, 0, 0, 1, 0}, {PLAYLIST_TURN_PLAYED, 0, 0, 2, 0},
          {PLAYLIST_TURN_PREVIOUS, 0, 0, 1, LAST}, {PLAYLIST_TURN_FAILED, 0, 0, 0, LAST},
          {PLAYLIST_TURN_FAILED, 0, 0, 1, 0}}},
        {"a bad song among songs is passed over in the direction of travel", 1, 0, false,
         {{PLAYLIST_TURN_NEXT, 1, 4, 0, 2}, {PLAYLIST_TURN_FAILED, 2, 4, 0, 3},
          {PLAYLIST_TURN_PREVIOUS, 3, 4, 0, 2}, {PLAYLIST_TURN_FAILED, 2, 4, 0, 1}}},
        {"--subtune K past a tune's songs: on to the next file", 2, 4, false,
         {{PLAYLIST_TURN_FAILED, 4, 3, 1, 4}}},
    };
    for (const Case& c : cases) {
        Playlist playlist = playlist_begin(c.files, c.first_song, c.all_subtunes);
        EXPECT_EQ(playlist.file, 0) << c.what;
        EXPECT_EQ(playlist.song, c.first_song) << c.what;
        for (size_t i = 0; i < c.turns.size(); ++i) {
            const Turn& t = c.turns[i];
            // Changes the playlist in place: each turn starts where the one before it led, so the
            // order of turns within a case matters.
            const bool more = playlist_advance(&playlist, t.end, t.played, t.songs);
            EXPECT_EQ(more, t.file >= 0 && t.file < c.files) << c.what << ", turn " << i;
            EXPECT_EQ(playlist.file, t.file) << c.what << ", turn " << i;
            if (more) {
                EXPECT_EQ(playlist.song, t.song) << c.what << ", turn " << i;
            }
        }
    }
}

} // namespace
