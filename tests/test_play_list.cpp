// Playlists: the entries of a list's text, lists read in place of their names
// (nested, looping, missing, relative to their own folder), and the shuffle.
#include "player/play_list.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A path as the system takes it, whatever separators it was joined with: lists
// name their entries with /, and Windows joins with \.
std::string normal(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().generic_string();
}

Lines normal(const Lines& paths)
{
    Lines out;
    for (const std::string& path : paths)
        out.push_back(normal(path));
    return out;
}

// "PATH: reason" with its path made normal.
std::string problem_normal(const std::string& problem)
{
    const size_t colon = problem.find(": ");
    return normal(problem.substr(0, colon)) + problem.substr(colon);
}

void text_write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PlayList, EntriesSkipCommentsBlankLinesAndLineEnds)
{
    const struct {
        const char* what;
        std::string text;
        Lines entries;
    } cases[] = {
        {"LF", "a.zsid\nb.sid\n", {"a.zsid", "b.sid"}},
        {"CR LF, no end at the last line", "a.zsid\r\nb.sid", {"a.zsid", "b.sid"}},
        {"extended lines and comments", "#EXTM3U\n#EXTINF:92,Night Shift\nsub/a.zsid\n# a note\n", {"sub/a.zsid"}},
        {"blank lines, spaces and tabs around", "\n  \r\n\t x y.zsid \t\r\n\n", {"x y.zsid"}},
        {"byte order mark", "\xEF\xBB\xBF#EXTM3U\r\na.zsid\r\n", {"a.zsid"}},
        {"a hash inside a name is kept", "tune #2.zsid\n", {"tune #2.zsid"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play_list_entries(c.text.data(), c.text.size()), c.entries) << c.what;
}

TEST(PlayList, NamedByEitherExtensionInAnyCase)
{
    for (const char* name : {"a.m3u", "b.M3U8", "dir/c.m3u8", "D.M3u"})
        EXPECT_TRUE(play_list_named(name)) << name;
    for (const char* name : {"a.zsid", ".m3u", "m3u", "a.m3u.zsid", "a.m3u9"})
        EXPECT_FALSE(play_list_named(name)) << name;
}

// Lists in a folder of their own, read from elsewhere: relative entries from the
// list's folder, absolute ones as they are, lists inside lists, a missing one, and
// lists that lead back to themselves.
TEST(PlayList, ExpandsListsInPlaceWithoutLooping)
{
    const std::string root = fixture_path("lists");
    const std::string folder = root + "/set";
    text_write(folder + "/main.m3u", "one.zsid\r\nsub/inner.m3u8\n" + root + "/abs.zsid\nnone.m3u\nloop.m3u\n");
    text_write(folder + "/sub/inner.m3u8", "#EXTM3U\ntwo.zsid\n../three.sid\n");
    text_write(folder + "/loop.m3u", "four.zsid\nback.m3u\n");
    text_write(folder + "/back.m3u", "loop.m3u\nfive.zsid\n");
    text_write(folder + "/empty.m3u", "#EXTM3U\n\n");

    Lines files;
    Lines problems;
    EXPECT_FALSE(play_list_expand({"first.zsid", folder + "/main.m3u", folder + "/empty.m3u", "last.zsid"}, &files,
                                  &problems));
    const Lines want = {"first.zsid",
                        folder + "/one.zsid",
                        folder + "/sub/two.zsid",
                        folder + "/sub/../three.sid",
                        root + "/abs.zsid",
                        folder + "/four.zsid",
                        folder + "/five.zsid",
                        "last.zsid"};
    EXPECT_EQ(normal(files), normal(want));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problem_normal(problems[0]), normal(folder + "/none.m3u") + ": No such file or directory");
    EXPECT_EQ(problem_normal(problems[1]), normal(folder + "/loop.m3u") + ": a list that contains itself; passed over");
    EXPECT_EQ(problem_normal(problems[2]), normal(folder + "/empty.m3u") + ": the playlist names no file");

    // The same list twice side by side is no loop.
    files.clear();
    problems.clear();
    EXPECT_TRUE(play_list_expand({folder + "/sub/inner.m3u8", folder + "/sub/inner.m3u8"}, &files, &problems));
    EXPECT_EQ(files.size(), 4u);
    EXPECT_TRUE(problems.empty());
}

TEST(PlayList, ListsNestedTooDeepArePassedOver)
{
    const std::string folder = fixture_path("deep");
    // level0.m3u names level1.m3u, ... each in the folder; the last names a tune.
    const int levels = PLAY_LIST_MAX_DEPTH + 2;
    for (int i = 0; i < levels; ++i)
        text_write(folder + "/level" + std::to_string(i) + ".m3u",
                   i + 1 < levels ? "level" + std::to_string(i + 1) + ".m3u\n" : std::string("tune.zsid\n"));
    Lines files;
    Lines problems;
    EXPECT_FALSE(play_list_expand({folder + "/level0.m3u"}, &files, &problems));
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problem_normal(problems[0]), normal(folder + "/level" + std::to_string(PLAY_LIST_MAX_DEPTH) + ".m3u") +
                                               ": lists nested more than " + std::to_string(PLAY_LIST_MAX_DEPTH) +
                                               " deep; passed over");
}

TEST(PlayList, ShuffleTakesEachFileOnceInAnOrderFixedByTheSeed)
{
    Lines files;
    for (int i = 0; i < 40; ++i)
        files.push_back("tune" + std::to_string(i) + ".zsid");
    Lines sorted = files;
    std::sort(sorted.begin(), sorted.end());

    uint64_t state = 7;
    Lines first = files;
    play_files_shuffle(&first, &state);
    EXPECT_NE(first, files);
    Lines again = files;
    uint64_t same_seed = 7;
    play_files_shuffle(&again, &same_seed);
    EXPECT_EQ(again, first);
    EXPECT_EQ(same_seed, state);
    // The state moved on: a second round from it is another order.
    Lines second = first;
    play_files_shuffle(&second, &state);
    EXPECT_NE(second, first);
    uint64_t other_seed = 8;
    Lines other = files;
    play_files_shuffle(&other, &other_seed);
    EXPECT_NE(other, first);
    for (Lines order : {first, second, other}) {
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, sorted);
    }
    // Seed 7's order, whatever the platform's library: the draw is our own, so a
    // --seed gives the same order on Linux and on Windows.
    const Lines head(first.begin(), first.begin() + 4);
    EXPECT_EQ(head, (Lines{"tune21.zsid", "tune26.zsid", "tune27.zsid", "tune22.zsid"}));
}

// Every order of three files comes about as often as the others over many seeds
// (600 draws, 100 expected each): the shuffle has no favourite.
TEST(PlayList, ShuffleFavoursNoOrder)
{
    std::map<Lines, int> counts;
    for (uint64_t seed = 0; seed < 600; ++seed) {
        Lines files = {"a", "b", "c"};
        uint64_t state = seed;
        play_files_shuffle(&files, &state);
        counts[files] += 1;
    }
    EXPECT_EQ(counts.size(), 6u);
    for (const auto& [order, count] : counts) {
        EXPECT_GT(count, 65) << order[0] << order[1] << order[2];
        EXPECT_LT(count, 135) << order[0] << order[1] << order[2];
    }
}

} // namespace
