// tarnwell-play's command line: what each mode takes, and what it refuses with
// which reason.
#include "player/play_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses a command line given as one string of words (argv[0] added).
bool parse(const std::string& line, PlayOptions* options, std::string* error)
{
    // The parser gets argv as main would, with the program name in front. An empty line therefore
    // gives argc 1 and no other word, which is the case that expects "no FILE to play".
    std::vector<std::string> words{"tarnwell-play"};
    size_t at = 0;
    // Words are split at each single space, with no quoting: two spaces in a row would make an
    // empty word between them, while one space at the very end adds nothing. "--mute= t.zsid"
    // gives "--mute=" and "t.zsid", so an empty value can be tested only in the form with the
    // equals sign.
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end + 1;
    }
    // The pointers are taken only once words is complete, because a later push_back could move the
    // strings and leave argv dangling. They last until this function returns. No null pointer
    // closes the array, so argc alone marks its end.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return play_options_parse(int(argv.size()), argv.data(), options, error);
}

TEST(PlayOptions, EachModeTakesItsOptions)
{
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(parse("--render o.wav --loops 2 --fade 1.5 t.zsid", &options, &error)) << error;
    EXPECT_EQ(options.mode, PLAY_MODE_RENDER);
    EXPECT_EQ(options.render_out, "o.wav");
    EXPECT_EQ(options.length.loops, 2);
    // 1.5 has an exact binary form, so comparing for equality needs no tolerance; the same holds
    // for -3.5 below.
    EXPECT_EQ(options.length.fade, 1.5);
    // -1 marks that no frame count was asked for, since 0 could be mistaken for a count.
    EXPECT_EQ(options.length.frames, -1);

    // Each command line starts from fresh options, so a value left by the line before cannot
    // satisfy a later expectation.
    options = PlayOptions{};
    // With -o right behind it, --render takes no file name, and render_out stays empty. Options
    // may also come after the files. The start is M:SS: 1:30 is 1 * 60 + 30 = 90 seconds.
    ASSERT_TRUE(parse("--render -o out a.zsid b.zsid --gain -3.5 --start 1:30", &options, &error)) << error;
    EXPECT_EQ(options.mode, PLAY_MODE_RENDER);
    EXPECT_EQ(options.out_dir, "out");
    EXPECT_TRUE(options.render_out.empty());
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.zsid", "b.zsid"}));
    EXPECT_EQ(options.length.gain_db, -3.5);
    EXPECT_EQ(options.length.start, 90);
    EXPECT_EQ(options.mute, 0);

    options = PlayOptions{};
    // A lone "-" is accepted as the value of --render although it begins like an option. Voice n
    // sets bit n - 1 of mute in whatever order the list has: 4,1 gives 8 + 1 = 9, and 2 alone
    // gives 2.
    ASSERT_TRUE(parse("--render - --mute 4,1 t.zsid", &options, &error)) << error;
    EXPECT_EQ(options.render_out, "-");
    EXPECT_EQ(options.mute, 9); // voice 1 and the sample channel
    options = PlayOptions{};
    ASSERT_TRUE(parse("--mute=2 t.zsid", &options, &error)) << error;
    EXPECT_EQ(options.mute, 2);

    options = PlayOptions{};
    // The "--" ends the options and is not itself kept as a file, so "-b.zsid" after it is a name
    // and not an unknown option.
    ASSERT_TRUE(parse("-q --loops inf a.zsid -- -b.zsid", &options, &error)) << error;
    EXPECT_EQ(options.mode, PLAY_MODE_PLAY);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.length.loops, PLAY_LOOPS_FOREVER);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.zsid", "-b.zsid"}));

    options = PlayOptions{};
    ASSERT_TRUE(parse("--info a.zsid b.zsid", &options, &error)) << error;
    EXPECT_EQ(options.mode, PLAY_MODE_INFO);
    // Asking for the version needs no FILE, unlike playing or rendering.
    for (const char* version : {"--version", "-V"}) {
        options = PlayOptions{};
        ASSERT_TRUE(parse(version, &options, &error)) << error;
        EXPECT_EQ(options.mode, PLAY_MODE_VERSION) << version;
    }
}

// --name=value is --name value (split at the first "="); after -- every word is
// a FILE, an option's name too.
TEST(PlayOptions, AValueMayFollowItsOptionAfterAnEqualsSign)
{
    PlayOptions options;
    std::string error;
    // The start is H:MM:SS: 1 * 3600 + 2 * 60 + 3 = 3723 seconds. The songlengths value holds a
    // second equals sign, which must stay in it, and the last word would change frames from 7 if
    // it were still read as an option.
    ASSERT_TRUE(parse("--render=o.wav --start=1:02:03 --gain=-3 --frames=7 --songlengths=a=b.md5 -- --frames=8",
                      &options, &error))
        << error;
    EXPECT_EQ(options.mode, PLAY_MODE_RENDER);
    EXPECT_EQ(options.render_out, "o.wav");
    EXPECT_EQ(options.length.start, 3723);
    EXPECT_EQ(options.length.gain_db, -3);
    EXPECT_EQ(options.length.frames, 7);
    EXPECT_EQ(options.songlengths, "a=b.md5");
    EXPECT_EQ(options.files, (std::vector<std::string>{"--frames=8"}));
}

TEST(PlayOptions, WhatMakesNoSenseIsRefusedWithTheReason)
{
    // Each row pairs a line with its whole message. A word after an option that needs a value is
    // taken as that value even with a leading dash, so "--loops -1" complains about the number,
    // not about an unknown option. Both spellings count as the same option when it is given twice,
    // and an unknown option is named without its "=value" part.
    const struct {
        const char* line;
        const char* error;
    } refused[] = {
        {"--render o.wav --loops -1 t.zsid", "--loops needs a whole number from 0 to 2147483647 or inf, not \"-1\""},
        {"--render o.wav --loops 1.5 t.zsid", "--loops needs a whole number from 0 to 2147483647 or inf, not \"1.5\""},
        {"--render o.wav --loops 1 --loops 2 t.zsid", "--loops given twice"},
        {"--render o.wav --fade 0 t.zsid", "--fade needs a time above 0 and at most 1000000 seconds (S, M:SS or H:MM:SS), not \"0\""},
        {"--render o.wav --fade inf t.zsid", "--fade needs a time above 0 and at most 1000000 seconds (S, M:SS or H:MM:SS), not \"inf\""},
        {"--seconds 1:60 t.zsid", "--seconds needs a time above 0 and at most 1000000 seconds (S, M:SS or H:MM:SS), not \"1:60\""},
        {"--start -1 t.zsid", "--start needs a time from 0 and at most 1000000 seconds (S, M:SS or H:MM:SS), not \"-1\""},
        {"--gain 49 t.zsid", "--gain needs a number of decibels from -96 to 48, not \"49\""},
        {"--gain 1:00 t.zsid", "--gain needs a number of decibels from -96 to 48, not \"1:00\""},
        {"--render o.wav --fade 1 --fade 2 t.zsid", "--fade given twice"},
        {"--render o.wav --fade", "--fade needs a value"},
        {"--render o.wav --loops 1 --frames 9 t.zsid", "--frames, --seconds and --loops cannot be used together"},
        {"--render o.wav --seconds 2 --loops 1 t.zsid", "--frames, --seconds and --loops cannot be used together"},
        {"--render o.wav --loops inf t.zsid", "--loops inf cannot be rendered"},
        {"--loops inf --fade 2 t.zsid", "--fade needs an end, and --loops inf has none"},
        {"--render o.wav a.zsid b.zsid", "--render OUT.wav takes one FILE; use -o DIR for several"},
        {"--render o.wav -o d a.zsid", "--render takes OUT.wav or -o DIR, not both"},
        {"-o d a.zsid", "-o goes with --render"},
        {"--render", "--render needs a value"},
        {"--render o.wav", "no FILE to render"},
        {"--loud t.zsid", "unknown option --loud"},
        {"--loud=1 t.zsid", "unknown option --loud"},
        {"--force=yes t.zsid", "--force takes no value"},
        {"--render= t.zsid", "--render needs a file name"},
        {"--frames=7 --frames 8 t.zsid", "--frames given twice"},
        {"--start=1:60 t.zsid", "--start needs a time from 0 and at most 1000000 seconds (S, M:SS or H:MM:SS), not \"1:60\""},
        {"", "no FILE to play"},
        {"--subtune 0 t.sid", "--subtune needs a song number from 1 to 65535, not \"0\""},
        {"--subtune 65536 t.sid", "--subtune needs a song number from 1 to 65535, not \"65536\""},
        {"--subtune 2 --all-subtunes t.sid", "--subtune and --all-subtunes cannot be used together"},
        {"--render o.wav --all-subtunes t.sid", "--render OUT.wav takes one song; use -o DIR with --all-subtunes"},
        {"--info t.sid --songlengths", "--songlengths needs a value"},
        {"--mute 5 t.zsid", "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas between (1,3), not \"5\""},
        {"--mute 1,1 t.zsid", "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas between (1,3), not \"1,1\""},
        {"--mute 1, t.zsid", "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas between (1,3), not \"1,\""},
        {"--mute 12 t.zsid", "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas between (1,3), not \"12\""},
        {"--mute= t.zsid", "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas between (1,3), not \"\""},
        {"--info --mute 2 t.zsid", "--mute goes with playing or --render, not --info"},
    };
    // The message must match to the letter, so rewording one in the parser means changing its row
    // here. What a refused line leaves in the options is not checked.
    for (const auto& c : refused) {
        PlayOptions ignored;
        std::string error;
        EXPECT_FALSE(parse(c.line, &ignored, &error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

// A .sid's songs and the length its import records: --start plus --seconds, else
// nothing asked (the Songlengths entry or 3 minutes).
TEST(PlayOptions, SidSongsAndTheirRecordedLength)
{
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(parse("--subtune 3 --songlengths S.md5 --start 10 --seconds 5 t.sid", &options, &error)) << error;
    EXPECT_EQ(play_options_first_song(options), 3u);
    EXPECT_EQ(options.songlengths, "S.md5");
    // The song comes from the argument, 4, and not from --subtune 3. The length must reach the end
    // of the part asked for, counted from the start of the song: 10 + 5 = 15 seconds.
    TerminalSidRequest request = play_options_sid_request(options, 4);
    EXPECT_EQ(request.song, 4u);
    EXPECT_EQ(request.seconds, 15);

    options = PlayOptions{};
    // Repeating --all-subtunes is accepted, unlike repeating --loops, --fade or --frames. The
    // songs begin at 1, and a length given in frames leaves seconds at 0, which means nothing
    // asked.
    ASSERT_TRUE(parse("--render -o d --all-subtunes --all-subtunes --frames 9 t.sid", &options, &error)) << error;
    EXPECT_EQ(play_options_first_song(options), 1u);
    EXPECT_EQ(play_options_sid_request(options, 1).seconds, 0);

    options = PlayOptions{};
    ASSERT_TRUE(parse("t.sid", &options, &error)) << error;
    // 0 says that the command line chose no song; it cannot clash with a real choice, as --subtune
    // takes 1 to 65535.
    EXPECT_EQ(play_options_first_song(options), 0u);
}

} // namespace
