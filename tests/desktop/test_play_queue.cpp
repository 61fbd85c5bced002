// The desktop player's queue: where Next, Previous, a tune's end and a failed file
// lead, and what each load is asked for, over a queue of a .sid of three songs
// between two zsid files. Each step plays the turn it made due and loads it as the
// loader would report.
#include "desktop/play_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned SONGS = 3;

// Plays the due turn as the main loop would: asks for the request of the current
// file and reports the load (a .sid's songs; "bad" fails).
void turn_play(PlayQueue* queue)
{
    ASSERT_TRUE(queue->turn_due);
    queue->turn_due = false;
    const std::string path = *play_queue_path(queue);
    const DesktopTuneRequest request = play_queue_request(queue, path, nullptr);
    DesktopTune tune;
    if (path.ends_with(".sid")) {
        tune.songs = SONGS;
        tune.song = request.song == 0 ? 1 : request.song == TERMINAL_SID_LAST_SONG ? SONGS : request.song;
        tune.length_ms = 2000;
    }
    play_queue_loaded(queue, tune, path != "bad");
}

enum Action { NEXT, PREVIOUS, ENDED, FAILED };

struct Step {
    Action action;
    bool moved;             // the step led somewhere
    const char* file;       // the current turn after it
    unsigned song;          // the song loaded (0: a zsid file)
    bool can_next, can_previous;
};

TEST(PlayQueue, NextPreviousEndsAndFailuresGoThroughSongsThenFiles)
{
    PlayQueue queue{};
    play_queue_add(&queue, {"a.zsid", "b.sid", "bad", "c.zsid"}, true);
    turn_play(&queue);
    EXPECT_EQ(*play_queue_path(&queue), "a.zsid");
    const Step steps[] = {
        {PREVIOUS, false, "a.zsid", 0, true, false}, // nothing before the first
        {NEXT, true, "b.sid", 1, true, true},
        {NEXT, true, "b.sid", 2, true, true},
        {NEXT, true, "b.sid", 3, true, true},
        {NEXT, true, "bad", 0, true, true},
        {FAILED, true, "c.zsid", 0, false, true},  // passed over forwards
        {NEXT, false, "c.zsid", 0, false, true},   // nothing after the last
        {PREVIOUS, true, "bad", 0, true, true},
        {FAILED, true, "b.sid", 3, true, true},    // passed over backwards, to the last song
        {PREVIOUS, true, "b.sid", 2, true, true},
        {ENDED, true, "bad", 0, true, true},       // a song that has played its length: the next file
        {FAILED, true, "c.zsid", 0, false, true},
        {ENDED, false, "c.zsid", 0, false, true},  // the last: the queue stays there
    };
    for (const Step& step : steps) {
        const std::string at = *play_queue_path(&queue);
        bool moved = false;
        switch (step.action) {
        case NEXT: moved = play_queue_step(&queue, 1); break;
        case PREVIOUS: moved = play_queue_step(&queue, -1); break;
        case ENDED: moved = play_queue_turn_end(&queue, PLAYLIST_TURN_PLAYED); break;
        case FAILED: moved = play_queue_turn_end(&queue, PLAYLIST_TURN_FAILED); break;
        }
        SCOPED_TRACE("from " + at + " to " + step.file + " song " + std::to_string(step.song));
        EXPECT_EQ(moved, step.moved);
        EXPECT_EQ(queue.turn_due, step.moved);
        if (queue.turn_due)
            turn_play(&queue);
        EXPECT_EQ(*play_queue_path(&queue), step.file);
        EXPECT_EQ(queue.tune.song, step.song);
        EXPECT_EQ(queue.failed, std::string(step.file) == "bad");
        EXPECT_EQ(play_queue_can_step(&queue, 1), step.can_next);
        EXPECT_EQ(play_queue_can_step(&queue, -1), step.can_previous);
    }
}

// Files that come while a tune plays wait; a file played that is not the current
// turn (one chosen with Load) joins the queue at its end; two Nexts that come
// before the first has loaded go two songs on.
TEST(PlayQueue, FilesJoinTheQueueInTheOrderTheyCome)
{
    PlayQueue queue{};
    play_queue_add(&queue, {"a.sid"}, true);
    turn_play(&queue);
    play_queue_add(&queue, {"b.zsid"}, false);
    EXPECT_FALSE(queue.turn_due);
    EXPECT_EQ(*play_queue_path(&queue), "a.sid");
    EXPECT_TRUE(play_queue_ended(&queue, 2000));
    EXPECT_FALSE(play_queue_ended(&queue, 1999));

    EXPECT_EQ(play_queue_request(&queue, "loaded.zsid", nullptr).song, 0u);
    EXPECT_EQ(queue.paths, (std::vector<std::string>{"a.sid", "b.zsid", "loaded.zsid"}));
    EXPECT_EQ(*play_queue_path(&queue), "loaded.zsid");
    EXPECT_FALSE(queue.turn_due);
    play_queue_loaded(&queue, DesktopTune{}, true);
    EXPECT_FALSE(play_queue_ended(&queue, 1u << 31)); // a zsid tune never ends

    play_queue_add(&queue, {"c.sid", "d.zsid"}, true);
    turn_play(&queue);
    EXPECT_EQ(*play_queue_path(&queue), "c.sid");
    EXPECT_TRUE(play_queue_step(&queue, 1));
    EXPECT_TRUE(play_queue_step(&queue, 1));
    turn_play(&queue);
    EXPECT_EQ(*play_queue_path(&queue), "c.sid");
    EXPECT_EQ(queue.tune.song, 3u);
}

} // namespace
