// Playback control under a long random sequence of commands: Play, Stop, Pause, Load
// (a good file, a wrong magic, a bad version, a damaged stream, a missing file, the
// chosen file again, cancelled), the end-of-program release, the play cursor and the
// clock moving on, and sound faults now and then. Commands also arrive nested: from
// inside every message box (they must be ignored) and from inside Load's dialog
// (they are carried out). A small model of the state table predicts, for every
// command, the state, the chosen path, the boxes in order, the devices opened, the
// redraws, the playing time and whether the buffer plays; after every step the
// player must match it, and what exists must match the state: a device, a buffer,
// an engine, a raw file buffer, the display's strings and one real streaming thread
// in states 1 and 2, none of them in states 0 and 5.
//
// Real streaming threads, the real engine and real tune files on the test sound
// buffer. The seed is fixed; TARNWELL_STRESS_SEED=n runs another sequence, and a
// failure names its seed and the command that broke. Named Thread* so that the
// ThreadSanitizer build runs it too.
#include "support/fixtures.h"
#include "support/sounding_tune.h"

#include "player/player.h"
#include "player/player_seam.h"
#include "audio/sound_api.h"
#include "audio/sound_test_buffer.h"
#include "audio/stream_thread.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/message_box.h"
#include "lib/tune/zsid_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Boxes = std::vector<std::pair<std::string, std::string>>;

constexpr int COMMANDS = 10000;
constexpr uint32_t DEFAULT_SEED = 20260214;
constexpr int MAX_DIALOG_DEPTH = 2; // open dialogs inside one another, at most

const char* const BOX_LOAD_FAILED = "Failed to read zSID";
const char* const BOX_BAD_MAGIC = "Unknown format. \nFile might be damaged?";
const char* const BOX_BAD_VERSION = "Bad version of zsid-file.";
const char* const BOX_NO_DEVICE = "Failed to create DirectSound object!";
const char* const BOX_NO_BUFFER = "Failed to create DirectSound secondary buffer!";
const char* const BOX_LEVEL = "Failed to set cooperative level!";
const char* const BOX_NOT_PLAYING = "Failed to start playing";
const char* const BOX_BUFFER_KEPT = "Failed to release DirectSound secondary buffer!";

// A file the dialog can pick: its path and the boxes a Play of it shows (none when
// it loads).
struct StressFile {
    std::string path;
    std::vector<const char*> failure_boxes;
};

// Faults of the sound stand-in for the length of one top-level command. Each makes
// one operation fail, except kept_ref: someone else holds a reference to the
// playing buffer, so the next sound_close shows its release box.
struct Faults {
    bool device = false;  // sound_device_create
    bool buffer = false;  // sound_device_create_buffer
    bool level = false;   // sound_device_set_cooperative_level: a box, then goes on
    bool play = false;    // sound_buffer_play: at open a box, then goes on; at resume silent
    bool stop = false;    // sound_buffer_stop: the buffer plays on
    bool kept_ref = false;
};

// What the player should look like, advanced command by command.
struct Model {
    PlayerState state = PLAYER_NOTHING_CHOSEN;
    std::string path;
    bool buffer_playing = false;
    uint32_t elapsed_ms = 0;       // playing time now (state 1) or at the pause (state 2)
    uint32_t device_creates = 0;   // sound_device_create calls since the last reset
    int redraws = 0;
    Boxes boxes;                   // in order, for the current top-level command
};

struct Stress;
Stress* stress = nullptr;

struct Stress {
    std::mt19937 random;
    std::vector<StressFile> files;
    std::string toggled_path;       // a file that turns bad and good again on disk
    std::string toggled_good;       // what it holds when good: a tune
    std::string toggled_bad;        // and when bad: a wrong magic
    bool toggled_loads = true;
    Model model;
    Faults faults;
    bool lost_cursor = true;        // the streaming thread's cursor reads fail
    bool lost_lock = false;         // its locks fail
    SoundBuffer* kept = nullptr;    // the extra reference of Faults::kept_ref
    uint32_t now_ms = 0xFFFFFFFFu - 60000; // the clock wraps a minute in
    int redraws = 0;
    Boxes boxes;
    int boxes_up = 0;               // message boxes being shown now
    int dialogs_up = 0;
    uint32_t dialog_runs = 0;
    int user_commands = 0;          // Play, Stop, Pause, Load and Release, nested ones too
    std::vector<std::optional<std::string>> answers; // per open dialog, innermost last
    int base_threads = 0;
    uint32_t paused_reads = 0;      // the streaming thread's cursor reads when it paused
    std::string log;                // the current top-level command, for failures

    explicit Stress(uint32_t seed) : random(seed) {}

    uint32_t pick(uint32_t n) { return uint32_t(random() % n); }

    // --- the model's transitions, in the order the player carries them out ---

    void model_box(const char* text) { model.boxes.emplace_back(text, "Error!"); }

    void model_close()
    {
        if (faults.kept_ref) {
            model_box(BOX_BUFFER_KEPT); // the test's reference goes inside this box
            faults.kept_ref = false;
        }
        model.buffer_playing = false;
    }

    void model_stop()
    {
        if (model.state != PLAYER_PLAYING && model.state != PLAYER_PAUSED)
            return;
        model_close();
        model.state = PLAYER_STOPPED;
        model.redraws++;
    }

    void model_play()
    {
        if (model.state == PLAYER_PLAYING)
            model_stop();
        if (model.state != PLAYER_STOPPED)
            return;
        model.device_creates++;
        if (faults.device)
            return model_box(BOX_NO_DEVICE);
        if (faults.level)
            model_box(BOX_LEVEL);
        if (faults.buffer)
            return model_box(BOX_NO_BUFFER);
        if (faults.play)
            model_box(BOX_NOT_PLAYING);
        const std::vector<const char*> failure = file_failure_boxes(model.path);
        if (!failure.empty()) {
            for (const char* text : failure)
                model_box(text);
            model.buffer_playing = false;
            return;
        }
        model.buffer_playing = !faults.play;
        model.state = PLAYER_PLAYING;
        model.elapsed_ms = PLAY_CLOCK_HEAD_START_MS;
        model.redraws++;
    }

    void model_pause()
    {
        if (model.state == PLAYER_PLAYING) {
            if (!faults.stop)
                model.buffer_playing = false;
            model.state = PLAYER_PAUSED;
        } else if (model.state == PLAYER_PAUSED) {
            if (!faults.play)
                model.buffer_playing = true;
            model.state = PLAYER_PLAYING;
        }
    }

    void model_release()
    {
        if (model.state != PLAYER_PLAYING && model.state != PLAYER_PAUSED)
            return;
        model_close();
        model.state = PLAYER_STOPPED;
    }

    // After Load's dialog answered (and whatever ran inside it was modelled).
    void model_load(const std::optional<std::string>& answer)
    {
        if (!answer || *answer == model.path)
            return;
        model.path = *answer;
        model_stop();
        model.state = PLAYER_STOPPED;
        model_play();
    }

    std::vector<const char*> file_failure_boxes(const std::string& path) const
    {
        if (path == toggled_path)
            return toggled_loads ? std::vector<const char*>{}
                                 : std::vector<const char*>{BOX_LOAD_FAILED, BOX_BAD_MAGIC};
        for (const StressFile& file : files)
            if (file.path == path)
                return file.failure_boxes;
        ADD_FAILURE() << "a path the test never offered: " << path;
        return {};
    }

    // --- commands: carried out on the player and on the model ---

    void command_load()
    {
        player_load();
        if (answers.empty()) {
            ADD_FAILURE() << "Load returned without running its dialog";
            return;
        }
        const std::optional<std::string> answer = answers.back();
        answers.pop_back();
        model_load(answer);
    }

    // One of the user's commands; depth > 0 when given inside Load's dialog.
    void command_user(int depth)
    {
        user_commands++;
        const uint32_t n = pick(100);
        if (n < 10) {
            log += " Play";
            player_play();
            model_play();
        } else if (n < 22) {
            log += " Stop";
            player_stop();
            model_stop();
        } else if (n < 62) {
            log += " Pause";
            player_pause();
            model_pause();
            if (player_state == PLAYER_PAUSED)
                paused_reads = sound_test_calls(SOUND_OP_GET_POSITION);
        } else if (n < 67 || depth >= MAX_DIALOG_DEPTH) {
            log += " Release";
            player_release_at_exit();
            model_release();
        } else {
            log += " Load(";
            command_load();
            log += ")";
        }
    }

    // The open-file dialog: sometimes a command meanwhile, then a file or cancel.
    bool dialog_run(const std::string& initial_path, std::string* chosen_path)
    {
        dialog_runs++;
        EXPECT_EQ(boxes_up, 0) << "Load ran its dialog from inside a message box";
        EXPECT_EQ(initial_path, model.path) << "the dialog starts at the chosen file";
        dialogs_up++;
        if (pick(4) == 0) {
            log += " [in dialog:";
            command_user(dialogs_up);
            log += "]";
        }
        dialogs_up--;
        std::optional<std::string> answer;
        const uint32_t choice = pick(20);
        if (choice < 5) {
            log += " cancel";
        } else if (choice < 13 && !model.path.empty()) {
            answer = model.path; // the chosen file again
        } else {
            const uint32_t n = pick(uint32_t(files.size()) + 1);
            answer = n == files.size() ? toggled_path : files[n].path;
        }
        if (answer) {
            log += " " + std::filesystem::path(*answer).filename().string();
            *chosen_path = *answer;
        }
        answers.push_back(answer);
        return answer.has_value();
    }

    // A message box: the user presses up to three buttons while it is up, and none
    // of those commands may change anything.
    void box_show(const char* text, const char* caption)
    {
        boxes.emplace_back(text, caption);
        boxes_up++;
        for (uint32_t presses = pick(4); presses > 0; presses--) {
            const PlayerState state = player_state;
            const SidEngine* engine = tune_engine;
            const StreamThread* thread = stream_thread_handle;
            const std::string path = tune_path;
            const uint32_t creates = sound_test_calls(SOUND_OP_DEVICE_CREATE);
            const uint32_t runs = dialog_runs;
            const char* const names[] = {"Play", "Stop", "Pause", "Load", "Release"};
            const uint32_t which = pick(5);
            user_commands++;
            log += std::string(" {in box: ") + names[which] + "}";
            switch (which) {
            case 0: player_play(); break;
            case 1: player_stop(); break;
            case 2: player_pause(); break;
            case 3: player_load(); break;
            default: player_release_at_exit(); break;
            }
            EXPECT_EQ(player_state, state) << "a command nested in the box \"" << text << "\" acted";
            EXPECT_EQ(tune_engine, engine);
            EXPECT_EQ(stream_thread_handle, thread);
            EXPECT_EQ(tune_path, path);
            EXPECT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), creates);
            EXPECT_EQ(dialog_runs, runs);
        }
        if (kept && std::strcmp(text, BOX_BUFFER_KEPT) == 0) {
            sound_buffer_release(kept);
            kept = nullptr;
        }
        boxes_up--;
    }

    // The play cursor moves on by bytes while no refill runs: holding the stream's
    // lock keeps the next refill from starting, so the test never reads ring bytes
    // that the streaming thread is writing.
    void cursor_advance(uint32_t bytes)
    {
        uint32_t played = 0;
        if (stream_thread_handle) {
            StreamState& state = stream_context.stream_state;
            std::unique_lock<std::mutex> guard(state.lock);
            state.changed.wait(guard, [&] { return !state.refilling; });
            played = sound_test_advance(bytes);
        } else {
            played = sound_test_advance(bytes);
        }
        EXPECT_EQ(played, model.buffer_playing ? bytes : 0u)
            << (model.buffer_playing ? "the buffer should be playing" : "the buffer should be silent");
    }

    // The refills meet a lost buffer most of the time (which keeps the run short:
    // a working first refill renders a whole buffer): the cursor read or the lock
    // fails until the next draw.
    void lost_buffer_draw()
    {
        const uint32_t lost = pick(10);
        lost_cursor = lost < 8;
        lost_lock = lost == 8;
        log += lost_cursor ? " cursor reads fail" : lost_lock ? " locks fail" : " refills work";
        lost_buffer_apply();
    }

    void lost_buffer_apply()
    {
        sound_test_fail(SOUND_OP_GET_POSITION, lost_cursor ? SOUND_FAILED : SOUND_OK);
        sound_test_fail(SOUND_OP_LOCK, lost_lock ? SOUND_FAILED : SOUND_OK);
    }

    void faults_apply()
    {
        sound_test_fail(SOUND_OP_DEVICE_CREATE, faults.device ? SOUND_NO_DRIVER : SOUND_OK);
        sound_test_fail(SOUND_OP_CREATE_BUFFER, faults.buffer ? SOUND_NO_MEMORY : SOUND_OK);
        sound_test_fail(SOUND_OP_SET_COOPERATIVE_LEVEL, faults.level ? SOUND_FAILED : SOUND_OK);
        sound_test_fail(SOUND_OP_PLAY, faults.play ? SOUND_FAILED : SOUND_OK);
        sound_test_fail(SOUND_OP_STOP, faults.stop ? SOUND_FAILED : SOUND_OK);
    }

    // One top-level step: a command of the user's, or the world moving on.
    void step()
    {
        model.boxes.clear();
        boxes.clear();
        log.clear();
        faults = Faults{};
        if (pick(6) == 0) {
            switch (pick(6)) {
            case 0: faults.device = true; log += "[no device]"; break;
            case 1: faults.buffer = true; log += "[no buffer]"; break;
            case 2: faults.level = true; log += "[level fails]"; break;
            case 3: faults.play = true; log += "[play fails]"; break;
            case 4: faults.stop = true; log += "[stop fails]"; break;
            default:
                if (sound_buffer) {
                    kept = sound_buffer;
                    sound_buffer_add_ref(kept);
                    faults.kept_ref = true;
                    log += "[buffer kept]";
                }
                break;
            }
        }
        faults_apply();
        const uint32_t event = pick(100);
        if (event < 10) {
            const uint32_t bytes = 2 * pick(32000);
            log += " cursor +" + std::to_string(bytes);
            cursor_advance(bytes);
        } else if (event < 18) {
            const uint32_t ms = pick(20000);
            log += " clock +" + std::to_string(ms);
            now_ms += ms;
            if (model.state == PLAYER_PLAYING)
                model.elapsed_ms += ms;
        } else if (event < 22) {
            lost_buffer_draw();
        } else if (event < 25) {
            toggled_loads = !toggled_loads;
            log += toggled_loads ? " toggled file good" : " toggled file bad";
            toggle_write();
        } else {
            command_user(0);
        }
        faults = Faults{};
        faults_apply();
        if (kept) { // the command closed nothing: hand the reference back
            sound_buffer_release(kept);
            kept = nullptr;
        }
    }

    // The toggled path becomes a new name of the good or of the bad file (a hard
    // link moved over it), which is quicker than rewriting it on every toggle.
    void toggle_write()
    {
        const std::string source = toggled_loads ? toggled_good : toggled_bad;
        const std::string moved = toggled_path + ".new";
        std::filesystem::create_hard_link(source, moved);
        std::filesystem::rename(moved, toggled_path);
    }

    static std::vector<uint8_t> wrong_magic()
    {
        std::vector<uint8_t> image = zsid_image_build(fixture_tune(50));
        std::memcpy(image.data(), "ZSXD", 4);
        return zsid_file_build(image);
    }
};

bool stress_dialog(const std::string& initial_path, std::string* chosen_path)
{
    return stress->dialog_run(initial_path, chosen_path);
}

uint32_t stress_clock()
{
    return stress->now_ms;
}

void stress_redraw()
{
    stress->redraws++;
}

void stress_box(const char* text, const char* caption)
{
    stress->box_show(text, caption);
}

// Threads of this process now, from the kernel's "Threads:" line, or -1 when it
// cannot be read. The file stays open and is read again from its start each time.
int threads_count()
{
    static const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    char text[4096];
    const ssize_t length = status < 0 ? -1 : pread(status, text, sizeof text - 1, 0);
    if (length <= 0)
        return -1;
    text[length] = 0;
    const char* line = std::strstr(text, "\nThreads:");
    return line ? std::atoi(line + std::strlen("\nThreads:")) : -1;
}

// An ended thread leaves the kernel's count a moment after its join has returned,
// so a count that is still too high is read again, for a few seconds at most.
int threads_wait_for(int expected)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int count = threads_count();
    while (count > expected && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
        count = threads_count();
    }
    return count;
}

void invariants_check(const Stress& s)
{
    const Model& m = s.model;
    ASSERT_TRUE(player_state == PLAYER_NOTHING_CHOSEN || player_state == PLAYER_STOPPED ||
                player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED)
        << "state " << int(player_state);
    ASSERT_EQ(player_state, m.state);
    ASSERT_EQ(tune_path, m.path);
    ASSERT_EQ(player_state == PLAYER_NOTHING_CHOSEN, tune_path.empty());
    ASSERT_EQ(s.boxes, m.boxes);
    ASSERT_EQ(sound_test_calls(SOUND_OP_DEVICE_CREATE), m.device_creates);
    ASSERT_EQ(s.redraws, m.redraws);

    const bool open = player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED;
    ASSERT_EQ(sound_test_live_devices(), open ? 1 : 0);
    ASSERT_EQ(sound_test_live_buffers(), open ? 1 : 0);
    ASSERT_EQ(tune_engine != nullptr, open);
    ASSERT_EQ(raw_buffer != nullptr, open);
    ASSERT_EQ(sound_device != nullptr, open);
    ASSERT_EQ(sound_buffer != nullptr, open);
    ASSERT_EQ(stream_thread_handle != nullptr, open);
    ASSERT_EQ(shown_tune != nullptr, open);
    ASSERT_EQ(engine_tables.saw_tables != nullptr, open);
    ASSERT_EQ(threads_wait_for(s.base_threads + (open ? 1 : 0)), s.base_threads + (open ? 1 : 0))
        << "streaming threads alive";
    if (!open)
        return;
    ASSERT_EQ(sound_buffer, sound_test_buffer());
    ASSERT_EQ(stream_context.sound_buffer, sound_buffer);
    ASSERT_EQ(stream_context.engine, tune_engine);
    ASSERT_EQ(stream_context.samples_per_frame, 640);
    ASSERT_EQ(shown_tune, engine_tune_info(tune_engine));
    if (player_state == PLAYER_PAUSED) {
        // Paused: no refill runs, and none has begun since the pause.
        StreamState& stream = stream_context.stream_state;
        std::lock_guard<std::mutex> guard(stream.lock);
        ASSERT_FALSE(stream.refilling) << "a refill runs while paused";
        ASSERT_EQ(sound_test_calls(SOUND_OP_GET_POSITION), s.paused_reads) << "a refill ran while paused";
    }
    const uint32_t elapsed = player_state == PLAYER_PLAYING ? s.now_ms - play_start_time
                                                            : pause_start_time - play_start_time;
    ASSERT_EQ(elapsed, m.elapsed_ms) << "playing time";
}

uint32_t stress_seed()
{
    const char* text = std::getenv("TARNWELL_STRESS_SEED");
    return text ? uint32_t(std::strtoul(text, nullptr, 10)) : DEFAULT_SEED;
}

class ThreadPlayerStress : public testing::Test {
protected:
    const uint32_t seed = stress_seed();
    Stress s{seed};
    PlayerSeam previous_seam{};
    MessageBoxHook previous_box = nullptr;

    void SetUp() override
    {
        stress = &s;
        sound_api_use_test_buffer();
        sound_test_reset();
        s.lost_buffer_apply();
        previous_seam = player_seam_install(PlayerSeam{stress_dialog, stress_clock, stress_redraw, nullptr, nullptr, nullptr, nullptr});
        previous_box = message_box_set_hook(stress_box);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
        previous_path.clear();
    }

    void TearDown() override
    {
        message_box_set_hook(nullptr);
        player_release_at_exit();
        EXPECT_EQ(sound_test_live_devices(), 0);
        EXPECT_EQ(sound_test_live_buffers(), 0);
        EXPECT_EQ(tune_engine, nullptr);
        EXPECT_EQ(stream_thread_handle, nullptr);
        player_state = PLAYER_NOTHING_CHOSEN;
        tune_path.clear();
        previous_path.clear();
        message_box_set_hook(previous_box);
        player_seam_install(previous_seam);
        sound_api_use_system();
        stress = nullptr;
    }
};

} // namespace

TEST_F(ThreadPlayerStress, RandomCommandsKeepStateAndResourcesInStep)
{
    std::vector<uint8_t> damaged = fixture_file(fixture_tune(50));
    damaged.resize(damaged.size() / 2); // the stream ends early
    s.files = {
        {fixture_write("stress-a.zsid", fixture_file(fixture_tune(50))), {}},
        {fixture_write("stress-b.zsid", fixture_file(fixture_tune(7))), {}},
        {fixture_write("stress-sounding.zsid", fixture_file(sounding_tune(120))), {}},
        {fixture_write("stress-magic.zsid", Stress::wrong_magic()), {BOX_LOAD_FAILED, BOX_BAD_MAGIC}},
        {fixture_write("stress-version.zsid", [] {
             ZsidTune tune = fixture_tune(50);
             tune.version = 1;
             return fixture_file(tune);
         }()),
         {BOX_LOAD_FAILED, BOX_BAD_VERSION}},
        {fixture_write("stress-damaged.zsid", damaged), {BOX_LOAD_FAILED}},
        {fixture_path("stress-missing.zsid"), {BOX_LOAD_FAILED}},
    };
    s.toggled_path = fixture_path("stress-toggled.zsid");
    s.toggled_good = fixture_write("stress-toggled-good.zsid", fixture_file(fixture_tune(40)));
    s.toggled_bad = fixture_write("stress-toggled-bad.zsid", Stress::wrong_magic());
    s.toggle_write();
    // The sanitizers' runtimes may start a helper thread of their own with the
    // process's first new thread: count the threads while one of ours runs.
    std::promise<void> helper_go;
    std::thread helper([&] { helper_go.get_future().wait(); });
    s.base_threads = threads_count() - 1;
    helper_go.set_value();
    helper.join();
    ASSERT_GT(s.base_threads, 0) << "cannot count this process's threads";
    ASSERT_EQ(threads_wait_for(s.base_threads), s.base_threads);

    int steps_since_reset = 0;
    for (int step = 0; s.user_commands < COMMANDS && !HasFailure(); ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with TARNWELL_STRESS_SEED), step " +
                     std::to_string(step));
        s.step();
        SCOPED_TRACE("that step:" + s.log);
        invariants_check(s);
        // The test buffer's records grow with every frame: start them afresh now and
        // then, at a moment when no thread uses the buffer.
        if (++steps_since_reset >= 500 && !stream_thread_handle) {
            steps_since_reset = 0;
            sound_test_reset();
            s.lost_buffer_apply();
            s.model.device_creates = 0;
        }
    }
    EXPECT_GE(s.user_commands, COMMANDS);
}
