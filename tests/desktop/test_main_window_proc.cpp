// The main window's procedure without a display: every command id reaches its
// operation, unknown ids reach only the default handler, Exit and the close and
// destroy messages post the quit, dropped files are opened, the queue keys step.
#include "desktop/main_window_proc.h"
#include "resources/command_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> calls;
    // Starts at -1 so that a posted exit code of 0 can be told from no quit at all.
    int exit_code = -1;
};

Recorder& recorder_of(void* context)
{
    return *static_cast<Recorder*>(context);
}

// Differs from the 0 that main_window_proc returns for messages it finishes itself, so the result
// shows which way a call ended.
constexpr intptr_t DEFAULT_RESULT = 77;

WindowOperations recording_operations(Recorder* recorder)
{
    WindowOperations ops{};
    ops.play = [](void* c) { recorder_of(c).calls.push_back("play"); };
    ops.stop = [](void* c) { recorder_of(c).calls.push_back("stop"); };
    ops.pause = [](void* c) { recorder_of(c).calls.push_back("pause"); };
    ops.load = [](void* c) { recorder_of(c).calls.push_back("load"); };
    ops.about_show = [](void* c) { recorder_of(c).calls.push_back("about"); };
    ops.quit_post = [](void* c, int code) {
        recorder_of(c).calls.push_back("quit");
        recorder_of(c).exit_code = code;
    };
    // Records lparam as well, to show that it reaches the operation unchanged.
    ops.paint = [](void* c, intptr_t lparam) {
        recorder_of(c).calls.push_back("paint " + std::to_string(lparam));
    };
    // The paths end with a null pointer, not a count. Each is added after a space, so two paths a
    // and b give "open a b"; an empty list gives just "open".
    ops.file_open = [](void* c, const char* const* paths) {
        std::string call = "open";
        for (const char* const* path = paths; *path; ++path)
            call += std::string(" ") + *path;
        recorder_of(c).calls.push_back(call);
    };
    ops.next = [](void* c) { recorder_of(c).calls.push_back("next"); };
    ops.previous = [](void* c) { recorder_of(c).calls.push_back("previous"); };
    // Records only the low 16 bits of wparam, so 1 << 16 | id gives the same entry as the bare id.
    ops.default_proc = [](void* c, uint32_t message, uintptr_t wparam, intptr_t) -> intptr_t {
        recorder_of(c).calls.push_back("default " + std::to_string(message) + " " +
                                       std::to_string(wparam & 0xFFFF));
        return DEFAULT_RESULT;
    };
    ops.context = recorder;
    return ops;
}

// Builds the entry that default_proc records, so both must keep one format. The id is not masked
// here and has to fit in 16 bits already.
std::string default_of(uint32_t message, uintptr_t id)
{
    return "default " + std::to_string(message) + " " + std::to_string(id);
}

TEST(MainWindowProc, EachCommandReachesItsOperationThenTheDefault)
{
    struct Case {
        uint16_t id;
        const char* operation;
    };
    const Case cases[] = {
        {COMMAND_PLAY, "play"},   {COMMAND_STOP, "stop"}, {COMMAND_PAUSE, "pause"},
        {COMMAND_LOAD, "load"},   {COMMAND_OPEN, "load"}, {COMMAND_ABOUT, "about"},
    };
    for (const Case& c : cases) {
        for (uintptr_t notification : {0u, 1u, 0xFFFFu}) { // the high half is not looked at
            Recorder recorder;
            WindowOperations ops = recording_operations(&recorder);
            // The shift is done in uintptr_t, so a notification of 0xFFFF lands in bits 16 to 31
            // without touching the id below it.
            uintptr_t wparam = notification << 16 | c.id;
            intptr_t result = main_window_proc(&ops, WINDOW_COMMAND, wparam, 0);
            // The order matters: the operation runs first, then the default handler sees the same
            // message.
            std::vector<std::string> expected = {c.operation, default_of(WINDOW_COMMAND, c.id)};
            EXPECT_EQ(recorder.calls, expected) << "id " << c.id << " notification " << notification;
            EXPECT_EQ(result, DEFAULT_RESULT);
        }
    }
}

TEST(MainWindowProc, ExitPostsQuitWithZeroAndReturnsAtOnce)
{
    Recorder recorder;
    WindowOperations ops = recording_operations(&recorder);
    // The 1 in the high half shows that Exit, too, is recognised by its low half. A default entry
    // in the list would mean the procedure had gone on after posting the quit.
    EXPECT_EQ(main_window_proc(&ops, WINDOW_COMMAND, 1u << 16 | COMMAND_EXIT, 0), 0);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"});
    EXPECT_EQ(recorder.exit_code, 0);
}

TEST(MainWindowProc, UnknownIdsReachOnlyTheDefault)
{
    // Includes both ends of the 16-bit range, 0 and 0xFFFF. None of these may set off an operation
    // on the way to the default handler.
    for (uint16_t id : {0, 1, 2, 1001, 0x2FFF, 0x3004, 40000, 40004, 0xFFFF}) {
        Recorder recorder;
        WindowOperations ops = recording_operations(&recorder);
        EXPECT_EQ(main_window_proc(&ops, WINDOW_COMMAND, id, 0), DEFAULT_RESULT);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{default_of(WINDOW_COMMAND, id)}) << "id " << id;
    }
}

TEST(MainWindowProc, CloseAndDestroyPostQuitWithoutTheDefault)
{
    for (uint32_t message : {WINDOW_CLOSE, WINDOW_DESTROY}) {
        Recorder recorder;
        WindowOperations ops = recording_operations(&recorder);
        // The result 0 and the single entry together show that the default handler is not asked.
        EXPECT_EQ(main_window_proc(&ops, message, 0, 0), 0);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit"}) << "message " << message;
        EXPECT_EQ(recorder.exit_code, 0);
    }
}

TEST(MainWindowProc, PaintPaintsThenReturnsTheDefaultsResult)
{
    Recorder recorder;
    WindowOperations ops = recording_operations(&recorder);
    // The paint operation gets the lparam 1234, but the value returned is the default handler's
    // 77.
    EXPECT_EQ(main_window_proc(&ops, WINDOW_PAINT, 0, 1234), DEFAULT_RESULT);
    std::vector<std::string> expected = {"paint 1234", default_of(WINDOW_PAINT, 0)};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(MainWindowProc, DroppedFilesAndTheQueueKeysReachTheirOperationsWithoutTheDefault)
{
    // The message carries just the address of this array, so the array must live through the call,
    // and the closing nullptr is what stops the walk over it.
    const char* paths[] = {"/tunes/dropped.zsid", "/tunes/b.sid", nullptr};
    const struct {
        uint32_t message;
        intptr_t lparam;
        const char* call;
    } cases[] = {
        {WINDOW_DROP_FILE, reinterpret_cast<intptr_t>(paths), "open /tunes/dropped.zsid /tunes/b.sid"},
        {WINDOW_NEXT, 0, "next"},
        {WINDOW_PREVIOUS, 0, "previous"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        WindowOperations ops = recording_operations(&recorder);
        EXPECT_EQ(main_window_proc(&ops, c.message, 0, c.lparam), 0) << c.call;
        EXPECT_EQ(recorder.calls, std::vector<std::string>{c.call});
    }
}

TEST(MainWindowProc, OtherMessagesReachOnlyTheDefault)
{
    Recorder recorder;
    WindowOperations ops = recording_operations(&recorder);
    // COMMAND_PLAY sits in wparam, yet play must not run: wparam is read as a command id only
    // under WINDOW_COMMAND.
    EXPECT_EQ(main_window_proc(&ops, 99, COMMAND_PLAY, 0), DEFAULT_RESULT);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{default_of(99, COMMAND_PLAY)});
}

} // namespace
