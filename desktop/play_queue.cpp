/*
 * Keeps one current turn, a file index and song number in playlist, and moves it when files are
 * added to play, a step is asked for or a turn ends. A move sets turn_due and drops what the last
 * load found, except the song numbers within one .sid. The load then takes its song and databases
 * from play_queue_request and reports through play_queue_loaded; stepping and play_queue_ended go
 * by that report.
 */
#include "desktop/play_queue.h"

namespace {

// A new current turn at file, its first song.
void turn_set(PlayQueue* queue, int file)
{
    queue->playlist.file = file;
    queue->playlist.song = queue->playlist.first_song;
    queue->playlist.step = 1;
    queue->playlist.by_song = false;
    queue->tune = DesktopTune{};
    queue->failed = false;
    queue->turn_due = true;
}

} // namespace

void play_queue_add(PlayQueue* queue, const std::vector<std::string>& paths, bool play, TerminalSidLengths* lengths)
{
    // With no paths, first would index past the end and play would make a file that isn't there
    // current.
    if (paths.empty())
        return;
    const int first = int(queue->paths.size());
    queue->paths.insert(queue->paths.end(), paths.begin(), paths.end());
    // Keeps lengths parallel to paths: resize fills only the new places, so earlier files keep
    // their databases. Adding two paths to three gives first 3 and files 5.
    queue->lengths.resize(queue->paths.size(), lengths);
    queue->playlist.files = int(queue->paths.size());
    if (play)
        turn_set(queue, first);
}

const std::string* play_queue_path(const PlayQueue* queue)
{
    const int file = queue->playlist.file;
    // Points into paths, so a later play_queue_add can leave it dangling.
    return file >= 0 && file < int(queue->paths.size()) ? &queue->paths[size_t(file)] : nullptr;
}

bool play_queue_can_step(const PlayQueue* queue, int direction)
{
    if (!play_queue_path(queue))
        return false;
    const DesktopTune& tune = queue->tune;
    // songs is 0 until a load reports some, and then only the neighbouring files count.
    if (direction > 0)
        return (tune.songs && tune.song < tune.songs) || queue->playlist.file + 1 < queue->playlist.files;
    return (tune.songs && tune.song > 1) || queue->playlist.file > 0;
}

bool play_queue_step(PlayQueue* queue, int direction)
{
    if (!play_queue_can_step(queue, direction))
        return false;
    const int file = queue->playlist.file;
    playlist_advance(&queue->playlist, direction > 0 ? PLAYLIST_TURN_NEXT : PLAYLIST_TURN_PREVIOUS, queue->tune.song,
                     queue->tune.songs);
    // Another song of the same .sid: its number and the songs are known before it
    // loads, so a second step that comes first goes on from it.
    if (queue->playlist.file == file && queue->playlist.song != TERMINAL_SID_LAST_SONG)
        queue->tune = DesktopTune{queue->playlist.song, queue->tune.songs, 0};
    else
        queue->tune = DesktopTune{};
    queue->failed = false;
    queue->turn_due = true;
    return true;
}

bool play_queue_turn_end(PlayQueue* queue, PlaylistTurnEnd end)
{
    const Playlist before = queue->playlist;
    queue->failed = false;
    if (!play_queue_path(queue) || !playlist_advance(&queue->playlist, end, queue->tune.song, queue->tune.songs)) {
        // Puts back whatever playlist_advance changed; failed stays cleared, so the same failure
        // isn't passed over again.
        queue->playlist = before;
        return false;
    }
    queue->tune = DesktopTune{};
    queue->turn_due = true;
    return true;
}

DesktopTuneRequest play_queue_request(PlayQueue* queue, const std::string& path, TerminalSidLengths* lengths)
{
    const std::string* current = play_queue_path(queue);
    if (!current || *current != path) {
        play_queue_add(queue, {path}, true);
        queue->turn_due = false; // it is being played now
    }
    DesktopTuneRequest request;
    request.song = queue->playlist.song;
    // Read after the add, which may have moved file to the new entry.
    TerminalSidLengths* own = queue->lengths[size_t(queue->playlist.file)];
    request.lengths = own ? own : lengths;
    return request;
}

void play_queue_loaded(PlayQueue* queue, const DesktopTune& tune, bool loaded)
{
    queue->tune = tune;
    queue->failed = !loaded;
}

bool play_queue_ended(const PlayQueue* queue, uint32_t played_ms)
{
    return queue->tune.length_ms && played_ms >= queue->tune.length_ms;
}
