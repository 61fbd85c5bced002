// Playback control: every cell of the state table, the message-box sequences of a
// failed load, the playback clock, nested commands and the release of everything a
// playback opened. The sound goes to the test buffer; the dialog, the clock and the
// redraw request are the seam's test stand-ins. The suite starts real streaming
// threads, so it is named Thread* and also runs under ThreadSanitizer.
#include "support/fixtures.h"
#include "support/sounding_tune.h"

#include "player/player.h"
#include "player/player_seam.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/message_box.h"
#include "lib/tune/zsid_writer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Boxes = std::vector<std::pair<std::string, std::string>>;

const std::pair<std::string, std::string> BOX_LOAD_FAILED{"Failed to read zSID", "Error!"};
const std::pair<std::string, std::string> BOX_BAD_MAGIC{"Unknown format. \nFile might be damaged?", "Error!"};
const std::pair<std::string, std::string> BOX_BAD_VERSION{"Bad version of zsid-file.", "Error!"};

// The outside world the player sees during one test.
struct World {
    std::deque<std::optional<std::string>> dialog_answers; // nullopt: cancelled
    std::vector<std::string> dialog_initial_paths;
    std::function<void()> while_dialog_up;                // a command given meanwhile
    uint32_t now_ms = 0;
    int redraws = 0;
    int seeks = 0; // the seam's seeked hook
    Boxes boxes;
    std::function<void(const std::string&)> while_box_up; // gets the box's text
};

World* world = nullptr;

bool dialog_scripted(const std::string& initial_path, std::string* chosen_path)
{
    world->dialog_initial_paths.push_back(initial_path);
    if (world->while_dialog_up)
        world->while_dialog_up();
    EXPECT_FALSE(world->dialog_answers.empty()) << "an unexpected open dialog";
    if (world->dialog_answers.empty())
        return false;
    const std::optional<std::string> answer = world->dialog_answers.front();
    world->dialog_answers.pop_front();
    if (!answer)
        return false;
    *chosen_path = *answer;
    return true;
}

uint32_t clock_settable()
{
    return world->now_ms;
}

void redraw_counted()
{
    world->redraws++;
}

void seeked_counted()
{
    world->seeks++;
}

void box_recorded(const char* text, const char* caption)
{
    world->boxes.emplace_back(text, caption);
    if (world->while_box_up)
        world->while_box_up(text);
}

std::vector<uint8_t> good_file()
{
    return fixture_file(fixture_tune(50));
}

std::vector<uint8_t> wrong_magic_file()
{
    std::vector<uint8_t> image = zsid_image_build(fixture_tune(50));
    std::memcpy(image.data(), "ZSXD", 4);
    return zsid_file_build(image);
}

std::vector<uint8_t> bad_version_file()
{
    ZsidTune tune = fixture_tune(50);
    tune.version = 1;
    return fixture_file(tune);
}

class ThreadPlayer : public testing::Test {
protected:
    World w;
    PlayerSeam previous_seam{};
    MessageBoxHook previous_box = nullptr;
    std::string path_a;
    std::string path_b;

    void SetUp() override
    {
        world = &w;
        sound_api_use_test_buffer();
        sound_test_reset();
        previous_seam = player_seam_install(PlayerSeam{dialog_scripted, clock_settable, redraw_counted, nullptr, nullptr, seeked_counted, nullptr});
        previous_box = message_box_set_hook(box_recorded);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
        previous_path.clear();
        path_a = fixture_write("a.zsid", good_file());
        path_b = fixture_write("b.zsid", good_file());
    }

    void TearDown() override
    {
        w.while_box_up = nullptr;
        player_release_at_exit();
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
        previous_path.clear();
        message_box_set_hook(previous_box);
        player_seam_install(previous_seam);
        sound_api_use_system();
        world = nullptr;
    }

    // Load through the scripted dialog.
    void load(const std::optional<std::string>& answer)
    {
        w.dialog_answers.push_back(answer);
        player_load();
    }

    // Brings the player into state by commands, with path_a chosen, and forgets what
    // that showed and counted.
    void enter(PlayerState state)
    {
        if (state != PLAYER_NOTHING_CHOSEN)
            load(path_a);
        if (state == PLAYER_STOPPED)
            player_stop();
        if (state == PLAYER_PAUSED)
            player_pause();
        ASSERT_EQ(player_state, state);
        w.boxes.clear();
        w.redraws = 0;
        sound_test_reset();
    }

    // What exists matches the state: device, buffer, engine, raw buffer and thread
    // only while playing or paused, and the display's strings with them.
    void expect_resources_match_state()
    {
        const bool open = player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED;
        EXPECT_EQ(sound_test_live_devices(), open ? 1 : 0);
        EXPECT_EQ(sound_test_live_buffers(), open ? 1 : 0);
        EXPECT_EQ(tune_engine != nullptr, open);
        EXPECT_EQ(raw_buffer != nullptr, open);
        EXPECT_EQ(stream_thread_handle != nullptr, open);
        EXPECT_EQ(shown_tune != nullptr, open);
        EXPECT_EQ(engine_tables.saw_tables != nullptr, open);
        if (open) {
            EXPECT_STREQ(shown_tune->title, "Test Tune");
            EXPECT_EQ(stream_context.engine, tune_engine);
            EXPECT_EQ(stream_context.sound_buffer, sound_buffer);
        }
    }
};

} // namespace

TEST_F(ThreadPlayer, EveryCellOfTheStateTable)
{
    enum Command { PLAY, STOP, PAUSE, LOAD_NEW };
    struct Cell {
        PlayerState from;
        Command command;
        bool file_loads;    // the file the command plays is a tune (else a wrong magic)
        PlayerState to;
        uint32_t opens;     // devices created by the command
        bool redraw;
    };
    const Cell cells[] = {
        {PLAYER_NOTHING_CHOSEN, PLAY, true, PLAYER_NOTHING_CHOSEN, 0, false},
        {PLAYER_NOTHING_CHOSEN, STOP, true, PLAYER_NOTHING_CHOSEN, 0, false},
        {PLAYER_NOTHING_CHOSEN, PAUSE, true, PLAYER_NOTHING_CHOSEN, 0, false},
        {PLAYER_NOTHING_CHOSEN, LOAD_NEW, true, PLAYER_PLAYING, 1, true},
        {PLAYER_NOTHING_CHOSEN, LOAD_NEW, false, PLAYER_STOPPED, 1, false},
        {PLAYER_STOPPED, PLAY, true, PLAYER_PLAYING, 1, true},
        {PLAYER_STOPPED, PLAY, false, PLAYER_STOPPED, 1, false},
        {PLAYER_STOPPED, STOP, true, PLAYER_STOPPED, 0, false},
        {PLAYER_STOPPED, PAUSE, true, PLAYER_STOPPED, 0, false},
        {PLAYER_STOPPED, LOAD_NEW, true, PLAYER_PLAYING, 1, true},
        {PLAYER_STOPPED, LOAD_NEW, false, PLAYER_STOPPED, 1, false},
        {PLAYER_PLAYING, PLAY, true, PLAYER_PLAYING, 1, true},
        {PLAYER_PLAYING, PLAY, false, PLAYER_STOPPED, 1, true}, // the restart's Stop redraws
        {PLAYER_PLAYING, STOP, true, PLAYER_STOPPED, 0, true},
        {PLAYER_PLAYING, PAUSE, true, PLAYER_PAUSED, 0, false},
        {PLAYER_PLAYING, LOAD_NEW, true, PLAYER_PLAYING, 1, true},
        {PLAYER_PLAYING, LOAD_NEW, false, PLAYER_STOPPED, 1, true},
        {PLAYER_PAUSED, PLAY, true, PLAYER_PAUSED, 0, false},
        {PLAYER_PAUSED, STOP, true, PLAYER_STOPPED, 0, true},
        {PLAYER_PAUSED, PAUSE, true, PLAYER_PLAYING, 0, false},
        {PLAYER_PAUSED, LOAD_NEW, true, PLAYER_PLAYING, 1, true},
        {PLAYER_PAUSED, LOAD_NEW, false, PLAYER_STOPPED, 1, true},
    };
    const char* command_names[] = {"Play", "Stop", "Pause", "Load"};
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::string("from ") + std::to_string(int(cell.from)) + ", " +
                     command_names[cell.command] + (cell.file_loads ? "" : ", file does not load"));
        fixture_write("a.zsid", good_file());
        fixture_write("b.zsid", cell.file_loads ? good_file() : wrong_magic_file());
        enter(cell.from);
        // Play plays the chosen file, path_a: make it the one that fails to load.
        if (!cell.file_loads && cell.command == PLAY)
            fixture_write("a.zsid", wrong_magic_file());
        const SidEngine* engine_before = tune_engine;
        switch (cell.command) {
        case PLAY: player_play(); break;
        case STOP: player_stop(); break;
        case PAUSE: player_pause(); break;
        case LOAD_NEW: load(path_b); break;
        }
        EXPECT_EQ(player_state, cell.to);
        EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), cell.opens);
        EXPECT_EQ(w.redraws > 0, cell.redraw);
        expect_resources_match_state();
        EXPECT_EQ(w.boxes, (cell.file_loads ? Boxes{} : Boxes{BOX_LOAD_FAILED, BOX_BAD_MAGIC}));
        if (cell.opens == 0 && cell.to == cell.from) {
            EXPECT_EQ(tune_engine, engine_before); // untouched, not reopened
        }
        EXPECT_EQ(tune_path, cell.command == LOAD_NEW ? path_b : cell.from == PLAYER_NOTHING_CHOSEN ? "" : path_a);
        // Pause stops the buffer after pausing the thread; resume plays it again.
        if (cell.command == PAUSE && cell.from == PLAYER_PLAYING) {
            EXPECT_EQ(sound_test_calls(SOUND_OP_STOP), 1u);
        }
        if (cell.command == PAUSE && cell.from == PLAYER_PAUSED) {
            EXPECT_EQ(sound_test_calls(SOUND_OP_PLAY), 1u);
        }
        player_release_at_exit();
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
    }
}

TEST_F(ThreadPlayer, PlayStartsStreamingFromByte4096)
{
    load(path_a);
    ASSERT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(stream_context.samples_per_frame, 640);
    EXPECT_EQ(stream_context.buffer_bytes, SOUND_BUFFER_BYTES);
    ASSERT_TRUE(sound_test_wait_calls(SOUND_OP_UNLOCK, 1, std::chrono::seconds(10)));
    player_pause(); // returns once no refill runs, so the record is settled
    const std::vector<SoundTestUnlock> unlocks = sound_test_unlocks();
    ASSERT_FALSE(unlocks.empty());
    EXPECT_EQ(unlocks[0].region1_offset, int64_t(STREAM_FIRST_WRITE_POS));
    EXPECT_EQ(unlocks[0].bytes1, 1280u);
}

TEST_F(ThreadPlayer, FailedLoadsShowTheLoaderBoxThenTheirOwn)
{
    struct Case {
        std::vector<uint8_t> file;
        Boxes boxes;
    };
    const Case cases[] = {
        {wrong_magic_file(), {BOX_LOAD_FAILED, BOX_BAD_MAGIC}},
        {bad_version_file(), {BOX_LOAD_FAILED, BOX_BAD_VERSION}},
        {{1, 2}, {BOX_LOAD_FAILED}}, // too short: the loader's box only
    };
    for (const Case& c : cases) {
        const std::string bad = fixture_write("bad.zsid", c.file);
        w.boxes.clear();
        w.redraws = 0;
        load(bad);
        EXPECT_EQ(w.boxes, c.boxes);
        EXPECT_EQ(player_state, PLAYER_STOPPED);
        EXPECT_EQ(tune_path, bad); // the chosen path stays for the next Play
        expect_resources_match_state();
        // Afterwards Stop does nothing and asks for no redraw.
        player_stop();
        EXPECT_EQ(player_state, PLAYER_STOPPED);
        EXPECT_EQ(w.redraws, 0);
        EXPECT_EQ(w.boxes.size(), c.boxes.size());
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
    }
}

TEST_F(ThreadPlayer, LoadCancelledOrSamePathChangesNothing)
{
    // Cancelled while playing: the same playback goes on, nothing is reopened.
    enter(PLAYER_PLAYING);
    const SidEngine* engine = tune_engine;
    const StreamThread* thread = stream_thread_handle;
    load(std::nullopt);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_engine, engine);
    EXPECT_EQ(stream_thread_handle, thread);
    EXPECT_EQ(tune_path, path_a);
    EXPECT_EQ(w.dialog_initial_paths.back(), path_a); // the dialog starts at the chosen file
    // The same path, playing, paused and stopped.
    load(path_a);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_engine, engine);
    player_pause();
    load(path_a);
    EXPECT_EQ(player_state, PLAYER_PAUSED);
    player_stop();
    w.redraws = 0;
    load(path_a);
    EXPECT_EQ(player_state, PLAYER_STOPPED);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 0u);
    EXPECT_EQ(w.redraws, 0);
    EXPECT_EQ(previous_path, path_a);
    // Cancelled before anything was chosen.
    player_state = PLAYER_NOTHING_CHOSEN;
    tune_path.clear();
    load(std::nullopt);
    EXPECT_EQ(player_state, PLAYER_NOTHING_CHOSEN);
    EXPECT_EQ(tune_path, "");
    EXPECT_TRUE(w.boxes.empty());
}

TEST_F(ThreadPlayer, PathDifferingOnlyInLetterCaseIsNew)
{
    const std::string lower = fixture_write("case.zsid", good_file());
    const std::string upper = fixture_write("CASE.zsid", good_file());
    load(lower);
    ASSERT_EQ(player_state, PLAYER_PLAYING);
    sound_test_reset();
    load(upper);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, upper);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u); // restarted
#ifndef _WIN32 // Windows' file calls with 8-bit paths stop at MAX_PATH (260 bytes)
    // A path longer than any fixed-size buffer is held and compared whole.
    const std::string long_path = fixture_write(std::string(200, 'x') + ".zsid", good_file());
    std::string longer = long_path.substr(0, long_path.rfind('/') + 1);
    for (int i = 0; i < 40; ++i)
        longer += "./";
    longer += long_path.substr(long_path.rfind('/') + 1);
    load(longer);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, longer);
    EXPECT_GT(tune_path.size(), 260u);
#endif
}

TEST_F(ThreadPlayer, PlayingClockStartsAt970AndSkipsPauses)
{
    // Playback starts just before the clock wraps, so every difference wraps.
    w.now_ms = 0xFFFFFFFFu - 9000;
    load(path_a);
    EXPECT_EQ(uint32_t(w.now_ms - play_start_time), 970u);
    // Paused at 10.5 s of playing time, for 5 s (across the wrap).
    w.now_ms += 10500 - 970;
    EXPECT_EQ(uint32_t(w.now_ms - play_start_time), 10500u);
    player_pause();
    EXPECT_EQ(pause_start_time, w.now_ms);
    w.now_ms += 5000;
    player_pause();
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    // 00:10 until half a second after resuming, then 00:11.
    w.now_ms += 499;
    EXPECT_EQ(uint32_t(w.now_ms - play_start_time) / 1000, 10u);
    w.now_ms += 1;
    EXPECT_EQ(uint32_t(w.now_ms - play_start_time), 11000u);
    // Play while playing starts the clock again.
    w.now_ms += 12345;
    player_play();
    EXPECT_EQ(uint32_t(w.now_ms - play_start_time), 970u);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 2u);
}

TEST_F(ThreadPlayer, ManyFailedLoadsLeaveNothingOpen)
{
    const std::string magic = fixture_write("magic.zsid", wrong_magic_file());
    const std::string version = fixture_write("version.zsid", bad_version_file());
    const std::string missing = fixture_path("missing.zsid");
    for (int i = 0; i < 100; ++i) {
        sound_test_reset();
        tune_path = i % 5 == 0 ? magic : i % 5 == 1 ? version : i % 5 == 2 ? missing : path_a;
        if (i % 5 == 3)
            sound_test_fail(SOUND_OP_DEVICE_CREATE, SOUND_NO_DRIVER);
        if (i % 5 == 4)
            sound_test_fail(SOUND_OP_CREATE_BUFFER, SOUND_NO_MEMORY);
        player_state = PLAYER_STOPPED;
        w.boxes.clear();
        player_play();
        ASSERT_EQ(player_state, PLAYER_STOPPED) << i;
        ASSERT_FALSE(w.boxes.empty()) << i;
        ASSERT_EQ(sound_test_live_devices(), 0) << i;
        ASSERT_EQ(sound_test_live_buffers(), 0) << i;
        ASSERT_EQ(tune_engine, nullptr) << i;
        ASSERT_EQ(raw_buffer, nullptr) << i;
        ASSERT_EQ(engine_tables.saw_tables, nullptr) << i;
    }
    // The device failures showed the sound device's box only.
    EXPECT_EQ(w.boxes, (Boxes{{"Failed to create DirectSound secondary buffer!", "Error!"}}));
    sound_test_reset();
    player_play();
    EXPECT_EQ(player_state, PLAYER_PLAYING);
}

TEST_F(ThreadPlayer, CommandsNestedInPlayStopAndReleaseAreIgnored)
{
    // Boxes shown while a command runs, each time from a playing tune: the loader's
    // during a restart (device and engine open), the cooperative level's during a
    // restart that then succeeds, and sound_close's when the buffer keeps a
    // reference, during Stop and during the end-of-program release (the state is
    // still 1 then).
    enum Source { RESTART_LOAD_FAILS, RESTART_LEVEL_FAILS, STOP_RELEASE, EXIT_RELEASE };
    const Boxes release_boxes{{"Failed to release DirectSound secondary buffer!", "Error!"},
                              {"Failed to release DirectSound object!", "Error!"}};
    struct Nested {
        const char* name;
        std::function<void()> run;
    };
    const Nested nested[] = {{"Play", player_play},
                             {"Stop", player_stop},
                             {"Pause", player_pause},
                             {"Load", [this] { load(path_b); }}};
    for (Source source : {RESTART_LOAD_FAILS, RESTART_LEVEL_FAILS, STOP_RELEASE, EXIT_RELEASE}) {
        for (const Nested& command : nested) {
            SCOPED_TRACE(std::string(command.name) + " nested, source " + std::to_string(int(source)));
            fixture_write("a.zsid", good_file());
            enter(PLAYER_PLAYING);
            SoundBuffer* kept = nullptr;
            if (source == RESTART_LOAD_FAILS)
                fixture_write("a.zsid", wrong_magic_file());
            if (source == RESTART_LEVEL_FAILS)
                sound_test_fail(SOUND_OP_SET_COOPERATIVE_LEVEL, SOUND_FAILED);
            if (source == STOP_RELEASE || source == EXIT_RELEASE) {
                kept = sound_buffer;
                sound_buffer_add_ref(kept);
            }
            const size_t dialogs = w.dialog_initial_paths.size();
            bool nested_done = false;
            w.while_box_up = [&](const std::string&) {
                if (nested_done)
                    return;
                nested_done = true;
                const PlayerState state = player_state;
                command.run();
                EXPECT_EQ(player_state, state);
            };
            if (source == STOP_RELEASE)
                player_stop();
            else if (source == EXIT_RELEASE)
                player_release_at_exit();
            else
                player_play();
            w.while_box_up = nullptr;
            w.dialog_answers.clear();
            EXPECT_TRUE(nested_done);
            EXPECT_EQ(w.dialog_initial_paths.size(), dialogs); // Load never reached its dialog
            EXPECT_EQ(tune_path, path_a);
            if (kept) {
                EXPECT_EQ(w.boxes, release_boxes); // once each: nothing was closed twice
                EXPECT_EQ(sound_test_live_buffers(), 1);
                sound_buffer_release(kept);
            }
            EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), kept ? 0u : 1u);
            EXPECT_EQ(player_state, source == RESTART_LEVEL_FAILS ? PLAYER_PLAYING : PLAYER_STOPPED);
            expect_resources_match_state();
            if (source == RESTART_LOAD_FAILS) {
                EXPECT_EQ(w.boxes, (Boxes{BOX_LOAD_FAILED, BOX_BAD_MAGIC}));
            }
            if (source == RESTART_LEVEL_FAILS) {
                EXPECT_EQ(w.boxes, (Boxes{{"Failed to set cooperative level!", "Error!"}}));
            }
            player_release_at_exit();
            player_state = PLAYER_NOTHING_CHOSEN;
            tune_path.clear();
        }
    }
}

TEST_F(ThreadPlayer, CommandsDuringLoadsDialogAreCarriedOut)
{
    // Stop pressed while the dialog is up stops at once; the chosen file then plays.
    enter(PLAYER_PLAYING);
    w.while_dialog_up = [] {
        player_stop();
        EXPECT_EQ(player_state, PLAYER_STOPPED);
        EXPECT_EQ(sound_test_live_devices(), 0);
    };
    load(path_b);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, path_b);
    // Cancelling after such a Stop leaves the player stopped.
    load(std::nullopt);
    EXPECT_EQ(player_state, PLAYER_STOPPED);
    expect_resources_match_state();
    // A Load carried out inside the dialog: the outer Load compares against the file
    // chosen as it is then, so choosing that same file again changes nothing.
    w.while_dialog_up = nullptr;
    enter(PLAYER_PLAYING);
    w.while_dialog_up = [this] {
        w.while_dialog_up = nullptr;
        load(path_b);
    };
    w.dialog_answers.push_back(path_b);
    player_load();
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, path_b);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
}

#ifdef __GLIBC__ // the default thread attributes are a glibc call
TEST_F(ThreadPlayer, PlayWhoseThreadCannotStartReleasesAndStaysStopped)
{
    // Threads that ask for a 64 TiB stack cannot be created.
    pthread_attr_t saved;
    pthread_attr_t huge;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);
    enter(PLAYER_PLAYING);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    player_play(); // a restart: Stop's steps, then the Play that fails
    load(path_b);  // a new file
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    const std::pair<std::string, std::string> box{
        "Failed to start the streaming thread: the tune cannot be played.", "Error!"};
    EXPECT_EQ(w.boxes, (Boxes{box, box}));
    EXPECT_EQ(player_state, PLAYER_STOPPED);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 2u);
    expect_resources_match_state();
    EXPECT_GT(w.redraws, 0); // the restart's Stop cleared the display
    player_play();
    EXPECT_EQ(player_state, PLAYER_PLAYING);
}
#endif

TEST_F(ThreadPlayer, ReleaseAtExitEndsThreadAndClosesDevice)
{
    for (PlayerState state : {PLAYER_PLAYING, PLAYER_PAUSED, PLAYER_STOPPED, PLAYER_NOTHING_CHOSEN}) {
        SCOPED_TRACE(int(state));
        enter(state);
        player_release_at_exit();
        EXPECT_EQ(stream_thread_handle, nullptr);
        EXPECT_EQ(player_state == PLAYER_NOTHING_CHOSEN ? PLAYER_NOTHING_CHOSEN : PLAYER_STOPPED, player_state);
        expect_resources_match_state();
        EXPECT_EQ(sound_test_calls(SOUND_OP_STOP), state == PLAYER_PLAYING || state == PLAYER_PAUSED ? 1u : 0u);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
    }
}

// The main loop's look at the device: while it works, and in states 0 and 5, it
// changes nothing; a device that has gone while playing or paused stops the player
// as Stop does, with one box, and Play then opens a new device.
TEST_F(ThreadPlayer, ADeviceThatHasGoneStopsThePlayerWithABox)
{
    const Boxes gone{{"The sound device has gone: the tune was stopped.", "Error!"}};
    for (PlayerState state : {PLAYER_PLAYING, PLAYER_PAUSED, PLAYER_STOPPED, PLAYER_NOTHING_CHOSEN}) {
        SCOPED_TRACE(int(state));
        enter(state);
        player_device_check();
        EXPECT_EQ(player_state, state);
        EXPECT_TRUE(w.boxes.empty());
        sound_test_lose_output();
        player_device_check();
        const bool open = state == PLAYER_PLAYING || state == PLAYER_PAUSED;
        EXPECT_EQ(player_state, open ? PLAYER_STOPPED : state);
        EXPECT_EQ(w.boxes, open ? gone : Boxes{});
        expect_resources_match_state();
        if (open) {
            player_play();
            EXPECT_EQ(player_state, PLAYER_PLAYING);
            EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
            player_device_check();
            EXPECT_EQ(player_state, PLAYER_PLAYING);
        }
        player_release_at_exit();
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
    }
}

TEST_F(ThreadPlayer, OpenChoosesThePathAndPlaysAsLoadThenPlay)
{
    // Nothing chosen: plays at once, without a dialog.
    player_open(path_a);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, path_a);
    EXPECT_TRUE(w.dialog_initial_paths.empty());
    // A new path while playing: the new tune.
    sound_test_reset();
    player_open(path_b);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    EXPECT_EQ(tune_path, path_b);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
    // The same path: restarts when playing, plays when stopped, stays paused.
    sound_test_reset();
    player_open(path_b);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 1u);
    player_stop();
    player_open(path_b);
    EXPECT_EQ(player_state, PLAYER_PLAYING);
    player_pause();
    sound_test_reset();
    player_open(path_b);
    EXPECT_EQ(player_state, PLAYER_PAUSED);
    EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), 0u);
    // A file that does not load: its boxes, and the state stays stopped, chosen.
    const std::string bad = fixture_write("bad.zsid", wrong_magic_file());
    player_open(bad);
    EXPECT_EQ(player_state, PLAYER_STOPPED);
    EXPECT_EQ(tune_path, bad);
    EXPECT_EQ(w.boxes.size(), 2u);
    expect_resources_match_state();
}

// A seek puts the tune at the start of the target frame's from the standing
// cursor: the whole ring then holds the tune from that frame on, as an engine
// rendering straight through it plays it; the clock counts from the frame's
// start, and a paused tune stays paused with its time held there. Each case
// opens the tune at frame 0 and seeks to each place in turn (ms of playing
// time), with the cursor moved on before each, then by by_ms if asked.
TEST_F(ThreadPlayer, SeekRefillsTheRingFromTheCursorAtTheTargetFrame)
{
    constexpr uint32_t FRAME_BYTES = 1280;
    constexpr uint32_t RING_FRAMES = SOUND_BUFFER_BYTES / FRAME_BYTES;
    const ZsidTune tune = sounding_tune(120); // loops back to frame 60
    const std::string path = fixture_write("sounding.zsid", fixture_file(tune));
    struct Case {
        const char* what;
        bool paused;
        std::vector<uint32_t> places_ms;
        int64_t by_ms;
        int64_t frame; // the linear frame it comes to
    };
    const Case cases[] = {
        {"on inside the first pass", false, {745}, 0, 37},
        {"past the end, into the loop", false, {5000}, 0, 250},
        {"back after a seek on, paused", true, {5000, 200}, 0, 10},
        {"10 s on from frame 20", false, {400}, 10000, 520},
        {"10 s back from frame 30, paused: the start", true, {600}, -10000, 0},
        {"1 s back from ten minutes", false, {600000}, -1000, 29950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.now_ms = 1000;
        sound_test_set_cursor(0);
        player_open(path);
        ASSERT_EQ(player_state, PLAYER_PLAYING);
        if (c.paused)
            player_pause();
        const uint32_t devices = sound_test_calls(SOUND_OP_DEVICE_CREATE);
        uint32_t cursor = 0;
        w.seeks = 0;
        for (const uint32_t place : c.places_ms) {
            cursor += 77 * 1024;
            sound_test_set_cursor(cursor);
            w.now_ms += 3000;
            player_seek(place);
        }
        if (c.by_ms)
            player_seek_by(c.by_ms);
        EXPECT_EQ(w.seeks, int(c.places_ms.size()) + (c.by_ms ? 1 : 0));
        EXPECT_EQ(player_state, c.paused ? PLAYER_PAUSED : PLAYER_PLAYING);
        EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), devices);
        EXPECT_EQ(player_played_ms(), uint32_t(c.frame * 20));
        w.now_ms += 1234; // the clock runs on only while playing
        EXPECT_EQ(player_played_ms(), uint32_t(c.frame * 20 + (c.paused ? 0 : 1234)));
        if (c.paused)
            EXPECT_EQ(sound_test_advance(FRAME_BYTES), 0u); // the buffer stays stopped
        else
            player_pause(); // parks the thread: the ring is settled
        SidEngine* reference = fixture_engine(tune);
        for (int64_t k = 0; k < c.frame; ++k)
            engine_render_frame(reference);
        std::vector<uint8_t> expected(RING_FRAMES * FRAME_BYTES);
        for (uint32_t f = 0; f < RING_FRAMES; ++f)
            std::memcpy(expected.data() + f * FRAME_BYTES, engine_render_frame(reference), FRAME_BYTES);
        engine_free(reference);
        EXPECT_TRUE(sound_test_ring_from(cursor) == expected);
        player_stop();
    }
}

// Seeking needs a tune: stopped or with nothing chosen it does nothing, and a
// seek that arrives nested inside a running command is ignored like the others.
TEST_F(ThreadPlayer, SeekWithoutATuneOrNestedDoesNothing)
{
    for (PlayerState state : {PLAYER_NOTHING_CHOSEN, PLAYER_STOPPED}) {
        enter(state);
        player_seek(5000);
        player_seek_by(10000);
        EXPECT_EQ(player_state, state);
        EXPECT_EQ(w.seeks, 0);
        EXPECT_EQ(player_played_ms(), 0u);
        expect_resources_match_state();
    }
    const std::string bad = fixture_write("bad.zsid", wrong_magic_file());
    player_open(path_a);
    ASSERT_EQ(player_state, PLAYER_PLAYING);
    w.while_box_up = [](const std::string&) { player_seek(5000); };
    player_open(bad); // its boxes come while the Play runs
    w.while_box_up = nullptr;
    EXPECT_EQ(w.seeks, 0);
    EXPECT_EQ(player_state, PLAYER_STOPPED);
    expect_resources_match_state();
}
