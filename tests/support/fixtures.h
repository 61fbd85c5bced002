// Shared test fixtures: tunes built in code with the project's writer, loaded from
// memory or from a temporary file, and a recorder for the message-box seam.
#pragma once

#include "lib/engine/engine.h"
#include "lib/tune/zsid_writer.h"

#include <string>
#include <utility>
#include <vector>

// Records every message box shown while it lives (main thread only).
struct MessageRecorder {
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    // (text, caption) in the order shown
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::string> texts() const;
};

// A 50 Hz tune of frame_count silent frames with our strings.
ZsidTune fixture_tune(int frame_count);

// The file bytes of tune.
std::vector<uint8_t> fixture_file(const ZsidTune& tune);

// A path in a fresh per-process temporary folder (removed at exit).
std::string fixture_path(const std::string& name);

// Writes bytes to fixture_path(name) and returns the path.
std::string fixture_write(const std::string& name, const std::vector<uint8_t>& bytes);

// A freshly allocated engine with tune loaded from memory; fails the test when the
// tune does not load. Free it with engine_free.
SidEngine* fixture_engine(const ZsidTune& tune);

// The sound of the zsid file's frames from first on, as many whole frames as fit in
// bytes, rendered straight through by an engine of its own; fails the test when
// the file does not load.
std::vector<uint8_t> fixture_file_render(const std::vector<uint8_t>& file, int64_t first, uint32_t bytes);
