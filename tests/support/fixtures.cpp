/*
 * Builds tunes in memory, turns them into zsid file bytes, and loads or renders those bytes
 * through a newly allocated engine. Scratch files go to a temporary folder that is created on the
 * first request for a path. A recorder catches message boxes through a hook, with one file-level
 * pointer leading from the hook to the recorder. Failures are reported with EXPECT, so a helper
 * carries on and still returns something after one.
 */
#include "support/fixtures.h"

#include "platform/files.h"
#include "platform/message_box.h"
#include "lib/tune/zsid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The hook receives just the text and caption, so it finds its recorder here. A second recorder
// would take over the pointer, and the end of either one clears it: keep one alive at a time.
MessageRecorder* active_recorder = nullptr;

void record_box(const char* text, const char* caption)
{
    if (active_recorder)
        active_recorder->boxes.emplace_back(text, caption);
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        // A folder of this process's own in the system's temporary folder.
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        const std::string stem = "tarnwell-test-" + std::to_string(process_id());
        // create_directory returns false when the folder already exists, so a leftover ending in
        // -0 moves this process on to -1. Other errors throw, which ends the loop.
        for (int attempt = 0; path.empty(); ++attempt) {
            const std::filesystem::path candidate = base / (stem + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate))
                path = candidate;
        }
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& temp_folder()
{
    static TempFolder folder;
    return folder.path;
}

} // namespace

MessageRecorder::MessageRecorder()
{
    active_recorder = this;
    message_box_set_hook(record_box);
}

MessageRecorder::~MessageRecorder()
{
    message_box_set_hook(nullptr);
    active_recorder = nullptr;
}

std::vector<std::string> MessageRecorder::texts() const
{
    std::vector<std::string> out;
    for (const auto& box : boxes)
        out.push_back(box.first);
    return out;
}

ZsidTune fixture_tune(int frame_count)
{
    ZsidTune tune;
    tune.title = "Test Tune";
    tune.composer = "Tarnwell Tests";
    tune.copyright = "2026 Tarnwell";
    tune.frames.resize(size_t(frame_count));
    return tune;
}

std::vector<uint8_t> fixture_file(const ZsidTune& tune)
{
    return zsid_file_build(zsid_image_build(tune));
}

std::string fixture_path(const std::string& name)
{
    return (temp_folder() / name).string();
}

std::string fixture_write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = fixture_path(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        if (!bytes.empty()) // an empty vector's data() may be null, which fwrite may not take
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

SidEngine* fixture_engine(const ZsidTune& tune)
{
    const std::vector<uint8_t> file = fixture_file(tune);
    SidEngine* engine = engine_alloc();
    int frames = 0;
    int samples = 0;
    // The engine is returned even when loading fails, so the caller has to free it in either case.
    const int result = zsid_open(engine, file.data(), file.size(), &frames, &samples);
    EXPECT_EQ(result, ZSID_OK) << zsid_result_text(result);
    return engine;
}

std::vector<uint8_t> fixture_file_render(const std::vector<uint8_t>& file, int64_t first, uint32_t bytes)
{
    SidEngine* engine = engine_alloc();
    int frames = 0;
    int samples = 0;
    const int result = zsid_open(engine, file.data(), file.size(), &frames, &samples);
    std::vector<uint8_t> sound;
    if (result == ZSID_OK) {
        // The frames before first are rendered and dropped, which brings the engine's state to
        // where frame first begins.
        for (int64_t k = 0; k < first; ++k)
            engine_render_frame(engine);
        const uint32_t frame_bytes = 2 * uint32_t(samples);
        // Integer division rounds down to whole frames: at 640 samples a frame has 1280 bytes, so
        // a request for 3000 gives 2560. A request smaller than one frame gives an empty result.
        sound.resize(bytes / frame_bytes * frame_bytes);
        for (size_t at = 0; at < sound.size(); at += frame_bytes)
            std::memcpy(sound.data() + at, engine_render_frame(engine), frame_bytes);
    }
    EXPECT_EQ(result, ZSID_OK) << zsid_result_text(result);
    engine_free(engine);
    return sound;
}
