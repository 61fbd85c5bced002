// The import that runs while its tune plays; the rules are in sid_stream.h.
#include "lib/import/sid_stream.h"

#include "lib/engine/engine.h"
#include "lib/import/sid_header.h"
#include "platform/byte_order.h"
#include "lib/tune/zsid_writer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

struct SidStream {
    std::vector<uint8_t> bytes;        // the .sid file, the thread's own copy
    SidImportOptions options;          // with the stream's stop and frames_made
    std::function<bool()> caller_stop; // the caller's own stop, may be empty
    std::thread thread;
    std::atomic<bool> stop_asked{false};
    std::atomic<int32_t> ready{0};     // frames ready; release after they are written
    std::atomic<int> state{SID_STREAM_RUNNING};
    // Set by the import thread before the first frame is published.
    uint8_t* image = nullptr;
    uint32_t image_size = 0;
    size_t data_offset = 0;
    int32_t length = 0;
    int32_t written = 0;               // frames written into the image (thread only)
    // Set by the import thread before the end is published.
    int32_t loop_frame = 0;
    SidImport result;
    // For the waits, and for the image's hand-over.
    std::mutex lock;
    std::condition_variable changed;
    bool image_taken = false;          // under lock
};

namespace {

void stream_notify(SidStream* s)
{
    {
        std::lock_guard<std::mutex> hold(s->lock);
    }
    s->changed.notify_all();
}

// The image of a tune of length frames, all zero, with the header and strings of
// the one the import makes; false when there is no memory for it.
bool stream_image_make(SidStream* s, int32_t length)
{
    SidHeader header;
    sid_header_parse(s->bytes.data(), s->bytes.size(), &header);
    ZsidTune tune;
    tune.flags = 0;
    tune.timer = sid_import_timer(s->result.period, s->result.ntsc);
    tune.title = header.title;
    tune.composer = header.author;
    tune.copyright = header.released;
    tune.frames.resize(size_t(length));
    const std::vector<uint8_t> image = zsid_image_build(tune);
    s->image = static_cast<uint8_t*>(std::malloc(image.size()));
    if (!s->image)
        return false;
    std::memcpy(s->image, image.data(), image.size());
    s->image_size = uint32_t(image.size());
    s->data_offset = le32_read(image.data() + 6);
    s->length = length;
    return true;
}

void stream_frames_made(SidStream* s, const std::vector<ZsidFrame>& frames, size_t playable, size_t length)
{
    if (!s->image && !stream_image_make(s, int32_t(length)))
        return; // no memory: the frames wait for the end, which says so
    for (; size_t(s->written) < playable; ++s->written)
        zsid_image_frame_put(s->image, s->data_offset, size_t(s->length), size_t(s->written), frames[size_t(s->written)],
                             false);
    s->ready.store(s->written, std::memory_order_release);
    stream_notify(s);
}

// After the import: the rest of the image from the tune it made, played in the
// tune's own order; false when there is no memory for an image.
bool stream_image_finish(SidStream* s)
{
    const ZsidTune& tune = s->result.tune;
    const int64_t kept = int64_t(tune.frames.size());
    const int64_t loop = tune.loop_frame < kept ? tune.loop_frame : 0;
    if (!s->image) {
        // Nothing was ready before the end: the image is the tune's own.
        if (!stream_image_make(s, int32_t(kept)))
            return false;
    }
    const int64_t period = kept - loop;
    for (int64_t k = s->written; k < s->length; ++k) {
        const int64_t from = k < kept ? k : loop + (k - loop) % period;
        zsid_image_frame_put(s->image, s->data_offset, size_t(s->length), size_t(k), tune.frames[size_t(from)], false);
    }
    s->written = s->length;
    // Frame length - 1 is followed by the frame the tune plays next there.
    // (The image is never shorter than the tune: it holds the whole recording, or,
    // made only now, the tune itself.)
    s->loop_frame = int32_t(loop + (s->length - loop) % period);
    // (Not written into the image's header: the engine that holds the image read
    // it when it was taken, and only the frames not yet ready are the thread's.)
    return true;
}

void stream_run(SidStream* s)
{
    // Named, so that a look at the player's threads (ps -L, /proc) shows an
    // import that runs.
    pthread_setname_np(pthread_self(), "sid import");
    const bool imported = sid_import(s->bytes.data(), s->bytes.size(), s->options, &s->result);
    if (imported && !stream_image_finish(s)) {
        s->result.error = "no memory for the tune";
        s->state.store(SID_STREAM_FAILED, std::memory_order_release);
    } else if (imported) {
        s->ready.store(s->length, std::memory_order_release);
        s->state.store(SID_STREAM_DONE, std::memory_order_release);
    } else {
        s->state.store(SID_STREAM_FAILED, std::memory_order_release);
    }
    stream_notify(s);
}

} // namespace

SidStream* sid_stream_start(const uint8_t* bytes, size_t size, const SidImportOptions& options, std::string* why)
{
    SidStream* s = new SidStream;
    s->bytes.assign(bytes, bytes + size);
    s->options = options;
    s->caller_stop = options.stop;
    s->options.stop = [s] {
        return s->stop_asked.load(std::memory_order_relaxed) || (s->caller_stop && s->caller_stop());
    };
    s->options.frames_made = [s](const std::vector<ZsidFrame>& frames, size_t playable, size_t length) {
        stream_frames_made(s, frames, playable, length);
    };
    try {
        s->thread = std::thread(stream_run, s);
    } catch (const std::system_error& e) {
        *why = std::string("the import cannot start its thread: ") + e.what();
        delete s;
        return nullptr;
    }
    return s;
}

void sid_stream_stop(SidStream* stream)
{
    if (!stream)
        return;
    stream->stop_asked.store(true, std::memory_order_relaxed);
    stream_notify(stream);
    if (stream->thread.joinable())
        stream->thread.join();
}

void sid_stream_free(SidStream* stream)
{
    if (!stream)
        return;
    sid_stream_stop(stream);
    if (!stream->image_taken)
        std::free(stream->image);
    delete stream;
}

int32_t sid_stream_frames_ready(const SidStream* stream)
{
    return stream->ready.load(std::memory_order_acquire);
}

int sid_stream_state(const SidStream* stream)
{
    return stream->state.load(std::memory_order_acquire);
}

bool sid_stream_wait(SidStream* stream, int32_t frame, int timeout_ms)
{
    std::unique_lock<std::mutex> hold(stream->lock);
    stream->changed.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
        return stream->ready.load(std::memory_order_acquire) > frame ||
               stream->state.load(std::memory_order_acquire) != SID_STREAM_RUNNING ||
               stream->stop_asked.load(std::memory_order_relaxed);
    });
    return stream->ready.load(std::memory_order_acquire) > frame;
}

int32_t sid_stream_length(const SidStream* stream)
{
    return sid_stream_frames_ready(stream) > 0 ? stream->length : 0;
}

uint8_t* sid_stream_image_take(SidStream* stream, uint32_t* image_size)
{
    if (sid_stream_frames_ready(stream) == 0)
        return nullptr;
    std::lock_guard<std::mutex> hold(stream->lock);
    if (stream->image_taken)
        return nullptr;
    stream->image_taken = true;
    *image_size = stream->image_size;
    return stream->image;
}

bool sid_stream_image_copy(const SidStream* stream, std::vector<uint8_t>* image)
{
    if (sid_stream_state(stream) != SID_STREAM_DONE)
        return false;
    image->assign(stream->image, stream->image + stream->image_size);
    le32_write(image->data() + 14, uint32_t(stream->loop_frame));
    return true;
}

bool sid_stream_image_ready_copy(const SidStream* stream, std::vector<uint8_t>* image, int32_t* frames)
{
    // The header, the strings and the layout were set before the first frame was
    // published; the thread writes only frames not yet ready, whose bytes lie apart
    // from those copied here.
    if (sid_stream_frames_ready(stream) == 0)
        return false;
    image->assign(stream->image_size, 0);
    std::memcpy(image->data(), stream->image, stream->data_offset);
    *frames = sid_stream_frames_copy(stream, image->data(), stream->image_size, 0);
    return true;
}

int32_t sid_stream_frames_copy(const SidStream* stream, uint8_t* image, uint32_t image_size, int32_t from)
{
    const int32_t ready = sid_stream_frames_ready(stream);
    if (ready == 0 || image_size != stream->image_size)
        return from;
    zsid_image_frames_copy(image, stream->image, stream->data_offset, size_t(stream->length), size_t(from),
                           size_t(ready), false);
    return ready > from ? ready : from;
}

bool sid_stream_engine_ready(const SidStream* stream, SidEngine* engine)
{
    const int32_t ready = stream->ready.load(std::memory_order_acquire);
    if (ready == stream->length && ready > 0 && sid_stream_state(stream) == SID_STREAM_DONE)
        engine->loop_frame = stream->loop_frame;
    return engine->current_frame < ready;
}

int32_t sid_stream_loop_frame(const SidStream* stream)
{
    return sid_stream_state(stream) == SID_STREAM_DONE ? stream->loop_frame : 0;
}

const SidImport* sid_stream_result(const SidStream* stream)
{
    return sid_stream_state(stream) == SID_STREAM_DONE ? &stream->result : nullptr;
}

std::string sid_stream_error(const SidStream* stream)
{
    return sid_stream_state(stream) == SID_STREAM_FAILED ? stream->result.error : std::string();
}
