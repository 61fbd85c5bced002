// The order in which the terminal player takes its FILEs and the songs of its .sid
// tunes: where each turn leads, by how it ended.
//
// A turn that played to its end leads to the next FILE, or under --all-subtunes to
// the next song of a .sid first. n goes to the next song of a .sid, after its last
// to the next FILE; p to the song before, and from a first song to the last song of
// the FILE before (so that p undoes n); p on the first song of the first FILE plays
// it again. A turn that could not start (a bad FILE or song) is passed over in the
// direction of travel, and from the first FILE backwards the way turns forwards.
#pragma once

enum PlaylistTurnEnd {
    PLAYLIST_TURN_PLAYED,   // its span has played
    PLAYLIST_TURN_NEXT,     // n
    PLAYLIST_TURN_PREVIOUS, // p
    PLAYLIST_TURN_FAILED,   // it could not start
};

struct Playlist {
    int files = 0;
    unsigned first_song = 0;   // each FILE's first song: 0 its start song, else K
    bool all_subtunes = false;
    int file = 0;              // the FILE of the next turn
    unsigned song = 0;         // its song: 0 the first, or TERMINAL_SID_LAST_SONG
    int step = 1;              // the direction of travel: 1 or -1
    bool by_song = false;      // the last move went from song to song
};

// A playlist of files FILEs, at the first one.
Playlist playlist_begin(int files, unsigned first_song, bool all_subtunes);

// Moves on after a turn of playlist->file that ended as end, in which song played
// (or was refused: the song asked for) of a tune of songs songs (0 and 0 for a zsid
// file or a file not read). False when the list is done.
bool playlist_advance(Playlist* playlist, PlaylistTurnEnd end, unsigned played, unsigned songs);
