// The Songlengths database above a tune, in a small collection made in a temporary
// folder: the nearest DOCUMENTS/Songlengths.md5 on the way up wins, a folder of
// that name is no database, a tune linked in from outside finds its collection,
// and a folder link that loops costs nothing.
#include "lib/import/songlengths_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "[Database]\n";
}

TEST(SonglengthsSearch, TheNearestDatabaseAboveTheTuneWins)
{
    char pattern[] = "/tmp/tarnwell-search-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = fs::path(pattern).lexically_normal();
    const fs::path top = root / "C64Music";
    touch(top / "DOCUMENTS" / "Songlengths.md5");
    touch(top / "MUSICIANS" / "A" / "Artist" / "tune.sid");
    touch(top / "GAMES" / "DOCUMENTS" / "Songlengths.md5"); // a nearer one for GAMES
    touch(top / "GAMES" / "G" / "game.sid");
    touch(top / "DEMOS" / "tune.sid");
    fs::create_directories(top / "DEMOS" / "DOCUMENTS" / "Songlengths.md5"); // a folder: passed over
    touch(root / "elsewhere" / "lower" / "documents" / "songlengths.md5");   // not the collection's case
    touch(root / "elsewhere" / "lower" / "tune.sid");
    fs::create_directory_symlink(".", top / "MUSICIANS" / "A" / "loop"); // loop -> its own folder
    fs::create_directories(root / "links");
    fs::create_symlink(top / "MUSICIANS" / "A" / "Artist" / "tune.sid", root / "links" / "linked.sid");

    const std::string at_top = (top / "DOCUMENTS" / "Songlengths.md5").string();
    const struct {
        const char* what;
        fs::path tune;
        std::string found; // empty: none
    } cases[] = {
        {"three folders up", top / "MUSICIANS" / "A" / "Artist" / "tune.sid", at_top},
        {"the nearer one", top / "GAMES" / "G" / "game.sid", (top / "GAMES" / "DOCUMENTS" / "Songlengths.md5").string()},
        {"past a folder of that name", top / "DEMOS" / "tune.sid", at_top},
        {"no other letter case", root / "elsewhere" / "lower" / "tune.sid", ""},
        {"a link from outside, to its collection", root / "links" / "linked.sid", at_top},
        {"through a folder link that loops", top / "MUSICIANS" / "A" / "loop" / "loop" / "loop" / "x.sid", at_top},
        {"a tune that does not exist, in the collection", top / "MUSICIANS" / "none.sid", at_top},
    };
    for (const auto& c : cases) {
        std::string found;
        EXPECT_EQ(songlengths_search(c.tune.string(), &found), !c.found.empty()) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
    }
    std::string found;
    EXPECT_FALSE(songlengths_search("-", &found)) << "standard input";

    // A relative path walks up from the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(top / "MUSICIANS" / "A");
    EXPECT_TRUE(songlengths_search("Artist/tune.sid", &found));
    EXPECT_EQ(found, at_top);
    fs::current_path(before);
    fs::remove_all(root);
}

} // namespace
