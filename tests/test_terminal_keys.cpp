// The terminal player's keys: bytes to keys, arrow sequences split across reads,
// and raw mode on a pseudo-terminal, which keeps the signal keys and is undone.
#include "app/terminal_keys.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<TerminalKey> keys_of(const std::string& bytes, TerminalKeyDecoder* decoder)
{
    std::vector<TerminalKey> keys;
    for (const char byte : bytes) {
        const TerminalKey key = terminal_key_decode(decoder, uint8_t(byte));
        if (key != TERMINAL_KEY_NONE)
            keys.push_back(key);
    }
    return keys;
}

TEST(TerminalKeys, BytesAndSequencesDecodeToKeys)
{
    using K = std::vector<TerminalKey>;
    struct Case {
        const char* what;
        std::string bytes;
        K keys;
    } cases[] = {
        {"space n q, either case", " nqNQ",
         K{TERMINAL_KEY_PAUSE, TERMINAL_KEY_NEXT, TERMINAL_KEY_QUIT, TERMINAL_KEY_NEXT, TERMINAL_KEY_QUIT}},
        {"arrows, normal and application mode", "\033[D\033[C\033OD\033OC",
         K{TERMINAL_KEY_BACK, TERMINAL_KEY_FORWARD, TERMINAL_KEY_BACK, TERMINAL_KEY_FORWARD}},
        {"up and down mean nothing, nor does their final byte", "\033[A\033[Bq", K{TERMINAL_KEY_QUIT}},
        {"a lone escape: the next byte is itself", "\033 \033n", K{TERMINAL_KEY_PAUSE, TERMINAL_KEY_NEXT}},
        {"shift+arrows, , and .: one second", "\033[1;2D\033[1;2C,.",
         K{TERMINAL_KEY_BACK_SHORT, TERMINAL_KEY_FORWARD_SHORT, TERMINAL_KEY_BACK_SHORT, TERMINAL_KEY_FORWARD_SHORT}},
        {"other modifiers (ctrl 5, alt 3) are the plain arrow", "\033[1;5D\033[1;3C",
         K{TERMINAL_KEY_BACK, TERMINAL_KEY_FORWARD}},
        {"p, h and ?", "pPhH?",
         K{TERMINAL_KEY_PREVIOUS, TERMINAL_KEY_PREVIOUS, TERMINAL_KEY_HELP, TERMINAL_KEY_HELP, TERMINAL_KEY_HELP}},
        {"a function key's sequence means nothing", "\033[15~n", K{TERMINAL_KEY_NEXT}},
        {"C and D on their own are letters", "CDcd", K{}},
        {"Enter, Ctrl+D and others", "\r\n\004x", K{}},
    };
    for (const Case& c : cases) {
        TerminalKeyDecoder decoder;
        EXPECT_EQ(keys_of(c.bytes, &decoder), c.keys) << c.what;
    }
    // An arrow split over three reads is still one arrow.
    TerminalKeyDecoder decoder;
    EXPECT_EQ(keys_of("\033", &decoder), K{});
    EXPECT_EQ(keys_of("[", &decoder), K{});
    EXPECT_EQ(keys_of("Dq", &decoder), (K{TERMINAL_KEY_BACK, TERMINAL_KEY_QUIT}));
    // So is a shift+arrow split inside its parameters.
    EXPECT_EQ(keys_of("\033[1;", &decoder), K{});
    EXPECT_EQ(keys_of("2C", &decoder), K{TERMINAL_KEY_FORWARD_SHORT});
}

TEST(TerminalKeys, RawModeKeepsTheSignalKeysAndIsUndone)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(before.c_lflag & ECHO);

    ASSERT_TRUE(terminal_keys_raw_begin(slave));
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG); // Ctrl+C still raises SIGINT
    EXPECT_EQ(raw.c_cc[VMIN], 1);

    terminal_keys_restore();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    // Not our controlling terminal: its keys are not ours to read.
    EXPECT_FALSE(terminal_keys_available(slave));
    close(slave);
    close(master);
}

TEST(TerminalKeys, NoRawModeOffATerminal)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(terminal_keys_available(fds[0]));
    EXPECT_FALSE(terminal_keys_raw_begin(fds[0]));
    close(fds[0]);
    close(fds[1]);
}

} // namespace
