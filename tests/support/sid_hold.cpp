#include "support/sid_hold.h"

#include "lib/import/sid_stream.h"
#include "lib/tune/zsid.h"

#include <chrono>
#include <string>
#include <thread>

SidStream* sid_hold_start(SidHold* hold, const std::vector<uint8_t>& bytes, double seconds, SidEngine* engine)
{
    SidImportOptions options;
    options.seconds = seconds;
    // Asked on the import's thread about once a millisecond of its work, after
    // the stream's own stop: a test moves the hold on (to INT32_MAX) before the
    // stream is stopped, which waits for this thread.
    options.stop = [hold] {
        for (;;) {
            SidStream* stream = hold->stream.load();
            const int32_t frames = hold->frames.load();
            if (frames == INT32_MAX || (stream && sid_stream_frames_ready(stream) < frames)) {
                hold->standing = false;
                return false;
            }
            hold->standing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::string why;
    SidStream* stream = sid_stream_start(bytes.data(), bytes.size(), options, &why);
    if (!stream)
        return nullptr;
    hold->stream = stream;
    uint32_t size = 0;
    uint8_t* image = sid_stream_wait(stream, 0, 600000) ? sid_stream_image_take(stream, &size) : nullptr;
    if (!image || zsid_image_open(engine, image, size) != ZSID_OK) {
        hold->frames = INT32_MAX;
        sid_stream_free(stream);
        return nullptr;
    }
    return stream;
}

int32_t sid_hold_move(SidHold* hold, int32_t frames)
{
    hold->frames = frames;
    if (frames == INT32_MAX)
        return 0; // let go: the stream may be freed already
    SidStream* stream = hold->stream.load();
    // Standing with the frames at the hold, the import makes no frame more.
    while (sid_stream_state(stream) == SID_STREAM_RUNNING &&
           !(hold->standing && sid_stream_frames_ready(stream) >= frames))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return sid_stream_frames_ready(stream);
}
