// The terminal player's order of turns (terminal_playlist.h).
#include "player/terminal_playlist.h"

#include "lib/play_core/terminal_sid.h"

Playlist playlist_begin(int files, unsigned first_song, bool all_subtunes)
{
    Playlist playlist;
    playlist.files = files;
    playlist.first_song = first_song;
    playlist.all_subtunes = all_subtunes;
    playlist.song = first_song;
    return playlist;
}

bool playlist_advance(Playlist* playlist, PlaylistTurnEnd end, unsigned played, unsigned songs)
{
    bool back = end == PLAYLIST_TURN_PREVIOUS;
    if (end == PLAYLIST_TURN_FAILED) {
        // On in the direction of travel; from the first FILE backwards, forwards.
        if (playlist->step < 0 && playlist->file == 0 && (!playlist->by_song || played <= 1))
            playlist->step = 1;
        // A failure keeps the direction and by_song of the last move, so refused turns are passed
        // over the way the list was going.
        back = playlist->step < 0;
    } else {
        playlist->step = back ? -1 : 1;
        playlist->by_song = end != PLAYLIST_TURN_PLAYED || playlist->all_subtunes;
    }
    // Going forwards, song 2 of 3 leads to 3; after song 3, or with 0 and 0 for a zsid file,
    // control falls through to the change of FILE.
    if (playlist->by_song && played && !back && played < songs) {
        playlist->song = played + 1;
    } else if (playlist->by_song && songs && played && back && played > 1) {
        playlist->song = played - 1;
    } else if (back && playlist->file == 0) {
        playlist->song = played ? played : playlist->first_song; // p on the first plays it again
        playlist->step = 1;
    } else {
        playlist->file += playlist->step;
        playlist->song = back ? TERMINAL_SID_LAST_SONG : playlist->first_song;
        // Backwards, a refused last song can lead to the one before it; forwards, a refused first
        // song leads to the next FILE, not to song 2.
        playlist->by_song = back;
    }
    return playlist->file >= 0 && playlist->file < playlist->files;
}
