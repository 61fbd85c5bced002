// The WAV renderer's output names: OUT as given, or DIR/NAME.wav with a tune's
// extension taken off in any letter case, and -K for a song picked out of several.
#include "render/wav_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(WavRender, OutputNamesDropTheTunesExtensionInAnyCase)
{
    PlayOptions to_dir;
    to_dir.out_dir = "out";
    PlayOptions by_song = to_dir;
    by_song.all_subtunes = true;
    PlayOptions to_file;
    to_file.render_out = "x.wav";
    const struct {
        const PlayOptions* options;
        const char* tune;
        unsigned song, songs;
        const char* name; // in out/, or the path itself for to_file
    } cases[] = {
        {&to_dir, "tunes/night.zsid", 0, 0, "night.wav"},
        {&to_dir, "My Tune.ZSID", 0, 0, "My Tune.wav"},
        {&to_dir, "Mixed.ZsId", 0, 0, "Mixed.wav"},
        {&to_dir, "song.SID", 0, 0, "song.wav"},
        {&to_dir, "plain.txt", 0, 0, "plain.txt.wav"},
        {&to_dir, ".zsid", 0, 0, ".zsid.wav"},          // no name before the dot: kept
        {&to_dir, "archive.zsid.bak", 0, 0, "archive.zsid.bak.wav"},
        {&by_song, "Game.SID", 2, 5, "Game-2.wav"},
        {&by_song, "one.sid", 1, 1, "one.wav"},          // one song: no number
        {&to_file, "My Tune.ZSID", 0, 0, "x.wav"},
    };
    for (const auto& c : cases) {
        const std::string want = c.options == &to_file
                                     ? std::string(c.name)
                                     : (std::filesystem::path("out") / c.name).string();
        EXPECT_EQ(wav_render_out_path(*c.options, c.tune, c.song, c.songs), want) << c.tune;
    }
}

} // namespace
