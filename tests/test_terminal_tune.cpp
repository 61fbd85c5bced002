// A tune file for the terminal tools: every reason a file does not load, in its
// own words, with no desktop message box; a tune that loads gives its timeline.
#include "support/fixtures.h"

#include "lib/play_core/terminal_tune.h"
#include "lib/engine/engine.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opening with "wb" also empties a file left by an earlier run. The path is returned even if the
// file could not be made; the test then sees a different reason and fails there.
std::string empty_file(const std::string& name)
{
    const std::string path = fixture_path(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file)
        std::fclose(file);
    return path;
}

TEST(TerminalTune, EveryFailureHasItsReason)
{
    ZsidTune tune = fixture_tune(50);
    const std::vector<uint8_t> good = fixture_file(tune);
    std::vector<uint8_t> cut = good;
    // Half the file still holds the leading size field, so loading gets as far as the compressed
    // stream before it runs out.
    cut.resize(good.size() / 2);
    ZsidTune no_magic = tune;
    std::vector<uint8_t> other_image = zsid_image_build(no_magic);
    // Changed in the image before it is packed, so the file around it stays well formed and only
    // the check of the image's first bytes can refuse it.
    other_image[0] = 'X';
    std::vector<uint8_t> loop_bad = zsid_image_build(tune);
    // Four 0xFF bytes are -1 in either byte order.
    loop_bad[14] = loop_bad[15] = loop_bad[16] = loop_bad[17] = 0xFF; // loop frame -1
    std::filesystem::create_directories(fixture_path("folder.zsid"));

    // The reasons are compared as whole strings, so a change of wording in the loader must be made
    // here too. In text.zsid the first four characters are taken as the size: "not " is
    // 0x20746F6E, some 519 MiB, hence above the limit.
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {fixture_path("missing.zsid"), "No such file or directory"},
        {fixture_path("folder.zsid"), "is a directory"},
        {empty_file("empty.zsid"), "the file is empty"},
        {fixture_write("text.zsid", {'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'}),
         "not a zsid tune: the declared image size is 0 or above 256 MiB"},
        {fixture_write("short.zsid", {1, 2, 3}), "not a zsid tune: the file is shorter than 4 bytes"},
        {fixture_write("other.zsid", zsid_file_build(other_image)),
         "not a zsid tune: the image does not begin with \"ZSID\""},
        {fixture_write("cut.zsid", cut), "the compressed stream ends before the declared image size"},
        {fixture_write("loop.zsid", zsid_file_build(loop_bad)), "the loop frame is negative"},
    };
    // Must exist before the first load, to catch a message from any file in the loop.
    MessageRecorder recorder;
    for (const auto& c : cases) {
        TerminalTune loaded;
        std::string why;
        EXPECT_FALSE(terminal_tune_open(&loaded, c.path.c_str(), &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        // A failed open leaves nothing to release, which is why the loop never closes a tune.
        EXPECT_EQ(loaded.engine, nullptr);
        EXPECT_EQ(loaded.raw, nullptr);
    }
    EXPECT_TRUE(recorder.texts().empty()); // no "Failed to read zSID" for the terminal

#ifndef _WIN32 // POSIX permissions; a Windows file without them is read-only, still readable
    // Without read permission: the system's reason (root reads everything).
    const std::string locked = fixture_write("locked.zsid", good);
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {
        TerminalTune loaded;
        std::string why;
        EXPECT_FALSE(terminal_tune_open(&loaded, locked.c_str(), &why));
        EXPECT_EQ(why, "Permission denied");
    }
#endif

    TerminalTune loaded;
    std::string why;
    // Set only now, so the files built above keep the fixture's own loop frame; the tune has to be
    // packed again to carry the 20.
    tune.loop_frame = 20;
    const std::string path = fixture_write("good.zsid", fixture_file(tune));
    // Stops the test on failure, since the checks below read through the engine pointer.
    ASSERT_TRUE(terminal_tune_open(&loaded, path.c_str(), &why)) << why;
    EXPECT_EQ(loaded.path, path);
    // The size of the packed file as stored on disk, not of the image inside it.
    EXPECT_EQ(loaded.raw_size, fixture_file(tune).size());
    EXPECT_EQ(loaded.timeline.frame_count, 50);
    EXPECT_EQ(loaded.timeline.loop_frame, 20);
    EXPECT_EQ(loaded.timeline.samples_per_frame, 640);
    EXPECT_EQ(loaded.engine->current_frame, 0);
    terminal_tune_close(&loaded);
    EXPECT_EQ(loaded.engine, nullptr);
}

} // namespace
