// Replays every kept fuzz input (seed corpus and regressions) through the loader and
// the renderer, with the same promise checks the fuzzers abort on.
#include "fuzz/zsid_check.h"

#include "lib/engine/tables.h"
#include "lib/tune/zsid_csv.h"
#include "lib/tune/zsid_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Lists the regular files directly inside fuzz/corpus/<target> and fuzz/regressions/<target>,
// without descending into subfolders. Directory iteration has no fixed order, so callers must not
// rely on one and put the path in each failure message.
std::vector<std::filesystem::path> kept_inputs(const char* target)
{
    std::vector<std::filesystem::path> out;
    const std::filesystem::path root = TARNWELL_SOURCE_DIR "/fuzz";
    for (const char* kind : {"corpus", "regressions"}) {
        const std::filesystem::path dir = root / kind / target;
        // Iterating a folder that does not exist would throw, so a target with no regressions yet
        // is passed over.
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                out.push_back(entry.path());
    }
    // Wrapped in std::string because == on two char pointers would compare addresses, not text.
    if (std::string(target) == "zsid") // the example tunes seed the file path too
        for (const auto& entry : std::filesystem::directory_iterator(TARNWELL_SOURCE_DIR "/examples"))
            if (entry.path().extension() == ".zsid")
                out.push_back(entry.path());
    return out;
}

// Binary mode and streambuf iterators keep every byte, line ends and whitespace included. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the engine tables before each test and frees them after; the CSV test does without them.
struct FuzzReplay : testing::Test {
    void SetUp() override { tables_init(); }
    void TearDown() override { tables_free(); }
};

} // namespace

TEST_F(FuzzReplay, FileInputsLoadOrAreRefused)
{
    const auto inputs = kept_inputs("zsid");
    ASSERT_FALSE(inputs.empty()) << "no seed corpus in fuzz/corpus/zsid";
    for (const auto& path : inputs) {
        const std::vector<uint8_t> bytes = file_bytes(path);
        const int result = zsid_check_input(bytes.data(), bytes.size());
        // A refusal passes as well as a load, provided the result is not negative and has a text
        // of its own.
        EXPECT_GE(result, 0) << path;
        EXPECT_STRNE(zsid_result_text(result), "unknown error") << path;
    }
}

TEST_F(FuzzReplay, ImageInputsLoadOrAreRefused)
{
    const auto inputs = kept_inputs("zsid_image");
    ASSERT_FALSE(inputs.empty()) << "no seed corpus in fuzz/corpus/zsid_image";
    for (const auto& path : inputs) {
        // These inputs are bare images, so each is built into a file first and then takes the same
        // check.
        const std::vector<uint8_t> file = zsid_file_build(file_bytes(path));
        const int result = zsid_check_input(file.data(), file.size());
        EXPECT_STRNE(zsid_result_text(result), "unknown error") << path;
    }
}

TEST(FuzzReplayCsv, TextInputsParseAndRoundTripOrNameTheirLine)
{
    const auto inputs = kept_inputs("csv");
    ASSERT_FALSE(inputs.empty()) << "no seed corpus in fuzz/corpus/csv";
    for (const auto& path : inputs) {
        const std::vector<uint8_t> bytes = file_bytes(path);
        ZsidTune tune;
        ZsidCsvError error;
        if (!zsid_csv_read(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &tune, &error)) {
            // Refused text must give a line counted from 1 and a message; there is no tune to
            // round-trip.
            EXPECT_GE(error.line, 1) << path;
            EXPECT_FALSE(error.message.empty()) << path;
            continue;
        }
        const std::string text = zsid_csv_build(tune);
        ZsidTune again;
        // Fatal, since the comparison below needs the second tune.
        ASSERT_TRUE(zsid_csv_read(text.data(), text.size(), &again, &error)) << path << ": " << error.message;
        // Compares built images, so the rewritten text may differ from the input's.
        EXPECT_EQ(zsid_image_build(again), zsid_image_build(tune)) << path;
    }
}
