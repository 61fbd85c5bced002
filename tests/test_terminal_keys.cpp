// The terminal player's keys: bytes to keys, arrow sequences split across reads,
// and raw mode on a pseudo-terminal, which keeps the signal keys and is undone.
#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using K = std::vector<TerminalKey>;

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
        {"other modifiers (alt 3, ctrl+shift 6) are the plain arrow", "\033[1;3D\033[1;6C",
         K{TERMINAL_KEY_BACK, TERMINAL_KEY_FORWARD}},
        {"ctrl+arrows, also in application mode, and page up and down: a minute",
         "\033[1;5D\033[1;5C\033Od\033Oc\033[5~\033[6~",
         K{TERMINAL_KEY_BACK_MINUTE, TERMINAL_KEY_FORWARD_MINUTE, TERMINAL_KEY_BACK_MINUTE,
           TERMINAL_KEY_FORWARD_MINUTE, TERMINAL_KEY_BACK_MINUTE, TERMINAL_KEY_FORWARD_MINUTE}},
        {"home and end in each terminal's spelling", "\033[H\033OH\033[1~\033[7~\033[F\033OF\033[4~\033[8~",
         K{TERMINAL_KEY_HOME, TERMINAL_KEY_HOME, TERMINAL_KEY_HOME, TERMINAL_KEY_HOME, TERMINAL_KEY_END,
           TERMINAL_KEY_END, TERMINAL_KEY_END, TERMINAL_KEY_END}},
        {"alt+digits go to tenths; a digit alone after a sequence is a voice", "\0330\0339\033[C1",
         K{TERMINAL_KEY_JUMP_0, TERMINAL_KEY_JUMP_9, TERMINAL_KEY_FORWARD, TERMINAL_KEY_MUTE_1}},
        {"1 to 4 the voices, 5 to 0 nothing", "12345670",
         K{TERMINAL_KEY_MUTE_1, TerminalKey(TERMINAL_KEY_MUTE_1 + 1), TerminalKey(TERMINAL_KEY_MUTE_1 + 2),
           TERMINAL_KEY_MUTE_4}},
        {"the gain: - / down, + = * up, and the keypad's in application mode", "-/+=*\033Om\033Oo\033Ok\033Oj",
         K{TERMINAL_KEY_GAIN_DOWN, TERMINAL_KEY_GAIN_DOWN, TERMINAL_KEY_GAIN_UP, TERMINAL_KEY_GAIN_UP,
           TERMINAL_KEY_GAIN_UP, TERMINAL_KEY_GAIN_DOWN, TERMINAL_KEY_GAIN_DOWN, TERMINAL_KEY_GAIN_UP,
           TERMINAL_KEY_GAIN_UP}},
        {"the keypad's letters after ESC [ are nothing", "\033[m\033[k", K{}},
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
    // So is a shift+arrow split inside its parameters, and a page down.
    EXPECT_EQ(keys_of("\033[1;", &decoder), K{});
    EXPECT_EQ(keys_of("2C", &decoder), K{TERMINAL_KEY_FORWARD_SHORT});
    EXPECT_EQ(keys_of("\033[6", &decoder), K{});
    EXPECT_EQ(terminal_key_decode_idle(&decoder), TERMINAL_KEY_NONE); // inside a sequence: no Esc
    EXPECT_EQ(keys_of("~", &decoder), K{TERMINAL_KEY_FORWARD_MINUTE});
}

// Esc is an ESC that nothing follows: once the caller has waited, idle makes it a
// quit; a byte that comes first makes it part of that key instead.
TEST(TerminalKeys, ALoneEscapeIsEscOnlyWhenNothingFollows)
{
    TerminalKeyDecoder decoder;
    EXPECT_FALSE(terminal_key_escape_waiting(&decoder));
    EXPECT_EQ(terminal_key_decode_idle(&decoder), TERMINAL_KEY_NONE);
    EXPECT_EQ(terminal_key_decode(&decoder, 0x1B), TERMINAL_KEY_NONE);
    EXPECT_TRUE(terminal_key_escape_waiting(&decoder));
    EXPECT_EQ(terminal_key_decode_idle(&decoder), TERMINAL_KEY_QUIT);
    EXPECT_FALSE(terminal_key_escape_waiting(&decoder));
    EXPECT_EQ(terminal_key_decode_idle(&decoder), TERMINAL_KEY_NONE); // once

    // An arrow whose ESC came alone in one read and the rest in the next.
    EXPECT_EQ(keys_of("\033", &decoder), K{});
    EXPECT_TRUE(terminal_key_escape_waiting(&decoder));
    EXPECT_EQ(keys_of("[D", &decoder), K{TERMINAL_KEY_BACK});
    EXPECT_FALSE(terminal_key_escape_waiting(&decoder));
    // Two ESCs: the first is gone with the second, which waits in its turn.
    EXPECT_EQ(keys_of("\033\033", &decoder), K{});
    EXPECT_EQ(terminal_key_decode_idle(&decoder), TERMINAL_KEY_QUIT);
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
