// The Windows console layer on a console of the test's own: raw mode and its
// restore, the window's width, key events turned into the bytes the terminal decoder reads, and the one
// wait that wakes for keys, for a Ctrl+C and for its timeout.
#include "terminal/terminal_keys.h"
#include "platform/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The console this process was started in, as standard input. Without one (ctest
// runs the suite with a pipe) the tests are skipped; windows_console.sh runs them
// again on a pseudo-terminal, which Wine makes a console, with
// TARNWELL_CONSOLE_REQUIRED set so that there a missing console fails them.
struct TestConsole {
    int fd = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved_mode = 0;
    bool present = GetConsoleMode(input, &saved_mode) != 0;
    ~TestConsole()
    {
        console_keys_restore();
        if (present)
            SetConsoleMode(input, saved_mode);
    }
};

#define REQUIRE_CONSOLE(console)                                                    \
    do {                                                                            \
        if (!(console).present) {                                                   \
            if (std::getenv("TARNWELL_CONSOLE_REQUIRED"))                           \
                FAIL() << "standard input is not a console";                        \
            GTEST_SKIP() << "standard input is not a console";                      \
        }                                                                           \
    } while (0)

INPUT_RECORD key_event(WORD virtual_key, char ascii, bool down = true, DWORD state = 0)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.AsciiChar = ascii;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

// Queues events as if typed. (Wine leaves the written count at 0, so the queue's
// length is checked instead.)
void events_write(HANDLE input, const std::vector<INPUT_RECORD>& events)
{
    DWORD before = 0;
    DWORD after = 0;
    ASSERT_TRUE(GetNumberOfConsoleInputEvents(input, &before));
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputA(input, events.data(), DWORD(events.size()), &written));
    ASSERT_TRUE(GetNumberOfConsoleInputEvents(input, &after));
    ASSERT_EQ(after - before, events.size());
}

std::string keys_read()
{
    uint8_t bytes[64];
    const int got = console_keys_read(0, bytes, int(sizeof bytes));
    EXPECT_GE(got, 0);
    return got > 0 ? std::string(reinterpret_cast<char*>(bytes), size_t(got)) : std::string();
}

} // namespace

TEST(ConsoleWin32, RawModeKeepsCtrlCAndRestorePutsTheModeBack)
{
    TestConsole console;
    REQUIRE_CONSOLE(console);
    // A console that edits lines, as cmd.exe leaves it.
    const DWORD before = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    ASSERT_TRUE(SetConsoleMode(console.input, before));
    EXPECT_TRUE(console_keys_available(console.fd));
    ASSERT_TRUE(console_keys_raw_begin(console.fd));
    DWORD raw = 0;
    ASSERT_TRUE(GetConsoleMode(console.input, &raw));
    EXPECT_EQ(raw & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_TRUE(raw & ENABLE_PROCESSED_INPUT);
    console_keys_restore();
    DWORD after = 0;
    ASSERT_TRUE(GetConsoleMode(console.input, &after));
    EXPECT_EQ(after, before);
    // The console's window has a width; a file has none.
    const int screen = _open("CONOUT$", _O_RDWR);
    ASSERT_GE(screen, 0);
    EXPECT_GT(console_columns(screen), 0);
    _close(screen);
    // Not a console: no keys, no width, nothing changed.
    const int file = _open("NUL", _O_RDONLY);
    EXPECT_FALSE(console_keys_available(file));
    EXPECT_FALSE(console_keys_raw_begin(file));
    EXPECT_EQ(console_columns(file), 0);
    _close(file);
}

TEST(ConsoleWin32, KeyEventsBecomeTheTerminalsBytesAndDecodeToKeys)
{
    TestConsole console;
    REQUIRE_CONSOLE(console);
    FlushConsoleInputBuffer(console.input);
    ASSERT_TRUE(console_keys_raw_begin(console.fd));
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    focus.Event.FocusEvent.bSetFocus = TRUE;
    events_write(console.input, {
        key_event(VK_SPACE, ' '),
        key_event(VK_SPACE, ' ', false), // a release counts for nothing
        focus,                           // nor does anything but a key
        key_event(VK_SHIFT, 0),          // nor a key without a character
        key_event('N', 'n'),
        key_event(VK_LEFT, 0),
        key_event(VK_RIGHT, 0),
        key_event(VK_RIGHT, 0, true, SHIFT_PRESSED),
        key_event(VK_LEFT, 0, true, LEFT_CTRL_PRESSED),
        key_event(VK_PRIOR, 0),
        key_event(VK_NEXT, 0),
        key_event(VK_HOME, 0),
        key_event(VK_END, 0),
        key_event('7', '7', true, LEFT_ALT_PRESSED),
        key_event('2', '2'),
        key_event(VK_SUBTRACT, '-'),
        key_event('Q', 'Q'),
    });
    const std::string bytes = keys_read();
    EXPECT_EQ(bytes, " n\x1b[D\x1b[C\x1b[1;2C\x1b[1;5D\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b" "72-Q");
    EXPECT_EQ(keys_read(), ""); // all taken

    // The bytes through the decoder the POSIX terminal feeds.
    TerminalKeyDecoder decoder;
    std::vector<TerminalKey> keys;
    for (const char c : bytes)
        if (const TerminalKey key = terminal_key_decode(&decoder, uint8_t(c)))
            keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<TerminalKey>{TERMINAL_KEY_PAUSE, TERMINAL_KEY_NEXT, TERMINAL_KEY_BACK,
                                              TERMINAL_KEY_FORWARD, TERMINAL_KEY_FORWARD_SHORT,
                                              TERMINAL_KEY_BACK_MINUTE, TERMINAL_KEY_BACK_MINUTE,
                                              TERMINAL_KEY_FORWARD_MINUTE, TERMINAL_KEY_HOME, TERMINAL_KEY_END,
                                              TerminalKey(TERMINAL_KEY_JUMP_0 + 7),
                                              TerminalKey(TERMINAL_KEY_MUTE_1 + 1), TERMINAL_KEY_GAIN_DOWN,
                                              TERMINAL_KEY_QUIT}));
}

TEST(ConsoleWin32, TheWaitWakesForKeysForCtrlCAndAtItsTimeout)
{
    TestConsole console;
    REQUIRE_CONSOLE(console);
    FlushConsoleInputBuffer(console.input);
    ASSERT_TRUE(console_keys_raw_begin(console.fd));
    ASSERT_TRUE(console_stops_begin());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(console_wait(console.fd, 50), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));

    events_write(console.input, {key_event('N', 'n')});
    EXPECT_EQ(console_wait(console.fd, 2000), CONSOLE_READY_KEYS);
    EXPECT_EQ(keys_read(), "n");
    // Keys not asked for do not wake it.
    events_write(console.input, {key_event('N', 'n')});
    EXPECT_EQ(console_wait(-1, 50), 0);
    FlushConsoleInputBuffer(console.input);

    int number = 0;
    EXPECT_EQ(console_stop_take(&number), CONSOLE_STOP_NONE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(console_wait(console.fd, 2000), CONSOLE_READY_STOP);
    EXPECT_EQ(console_stop_take(&number), CONSOLE_STOP_QUIT);
    EXPECT_EQ(number, SIGINT); // the player exits with 128 + 2, as on POSIX
    EXPECT_STREQ(console_stop_name(number), "Interrupt");
    EXPECT_EQ(console_stop_take(&number), CONSOLE_STOP_NONE); // taken once
    console_stops_end();
}
