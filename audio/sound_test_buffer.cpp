// The test implementation of the sound stand-in: no output at all. The test is the
// hardware: it moves the play cursor, and what the cursor passes over while the
// buffer plays is appended to a record, so a test sees exactly the bytes a listener
// would have heard. Every operation is counted and can be made to fail.
#include "audio/sound_test_buffer.h"

#include "audio/sound_impl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Everything below is guarded by test_lock: the test's thread and the streaming
// thread both come here.
std::mutex test_lock;
std::condition_variable test_called;
int32_t test_faults[SOUND_OP_COUNT] = {};
uint32_t test_calls[SOUND_OP_COUNT] = {};
int32_t test_live_devices = 0;
int32_t test_live_buffers = 0;
SoundBuffer* test_buffer = nullptr;
std::vector<uint8_t> test_played;
std::vector<SoundTestUnlock> test_unlocks;
std::atomic<SoundDevice*> test_lost_device{nullptr}; // read by any thread, without test_lock

int32_t sound_test_device_open(SoundDevice* device)
{
    std::lock_guard<std::mutex> guard(test_lock);
    device->period_bytes = 0; // the cursor moves only when the test says so
    test_live_devices++;
    return SOUND_OK;
}

void sound_test_device_close(SoundDevice* device)
{
    std::lock_guard<std::mutex> guard(test_lock);
    SoundDevice* lost = device;
    test_lost_device.compare_exchange_strong(lost, nullptr); // a new device may reuse the address
    test_live_devices--;
}

void sound_test_buffer_attach(SoundBuffer* buffer)
{
    std::lock_guard<std::mutex> guard(test_lock);
    buffer->device->buffer = buffer;
    test_buffer = buffer;
    test_live_buffers++;
}

void sound_test_buffer_detach(SoundBuffer* buffer)
{
    std::lock_guard<std::mutex> guard(test_lock);
    buffer->device->buffer = nullptr;
    if (test_buffer == buffer)
        test_buffer = nullptr;
    test_live_buffers--;
}

int32_t sound_test_enter(SoundOperation op)
{
    std::lock_guard<std::mutex> guard(test_lock);
    test_calls[op]++;
    test_called.notify_all();
    return test_faults[op];
}

int64_t sound_test_offset(const SoundBuffer* buffer, const void* region)
{
    return region ? static_cast<const uint8_t*>(region) - buffer->ring : -1;
}

void sound_test_unlocked(SoundBuffer* buffer, const void* region1, uint32_t bytes1,
                         const void* region2, uint32_t bytes2)
{
    std::lock_guard<std::mutex> guard(test_lock);
    test_unlocks.push_back({sound_test_offset(buffer, region1), bytes1,
                            sound_test_offset(buffer, region2), bytes2});
}

bool sound_test_output_lost(SoundDevice* device)
{
    return test_lost_device.load() == device;
}

} // namespace

const SoundImpl sound_test_impl = {
    sound_test_device_open,   sound_test_device_close, sound_test_buffer_attach,
    sound_test_buffer_detach, sound_test_enter,        nullptr,
    sound_test_unlocked,      sound_test_output_lost,  nullptr,
};

void sound_test_reset()
{
    std::lock_guard<std::mutex> guard(test_lock);
    for (int op = 0; op < SOUND_OP_COUNT; op++) {
        test_faults[op] = SOUND_OK;
        test_calls[op] = 0;
    }
    test_played.clear();
    test_unlocks.clear();
    test_lost_device = nullptr;
}

void sound_test_lose_output()
{
    std::lock_guard<std::mutex> guard(test_lock);
    if (test_buffer)
        test_lost_device = test_buffer->device;
}

void sound_test_fail(SoundOperation op, int32_t result)
{
    std::lock_guard<std::mutex> guard(test_lock);
    test_faults[op] = result;
}

int32_t sound_test_live_devices()
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_live_devices;
}

int32_t sound_test_live_buffers()
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_live_buffers;
}

SoundBuffer* sound_test_buffer()
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_buffer;
}

void sound_test_set_cursor(uint32_t position)
{
    std::lock_guard<std::mutex> guard(test_lock);
    if (test_buffer)
        test_buffer->cursor.store(position % test_buffer->size, std::memory_order_release);
}

uint32_t sound_test_advance(uint32_t bytes)
{
    std::lock_guard<std::mutex> guard(test_lock);
    if (!test_buffer)
        return 0;
    const size_t start = test_played.size();
    test_played.resize(start + bytes);
    const uint32_t played = sound_buffer_output(test_buffer, test_played.data() + start, bytes);
    test_played.resize(start + played);
    return played;
}

std::vector<uint8_t> sound_test_played()
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_played;
}

std::vector<uint8_t> sound_test_ring()
{
    std::lock_guard<std::mutex> guard(test_lock);
    if (!test_buffer)
        return {};
    // Ring bytes behind the cursor may be being written: the caller reads the ring
    // only while no streaming thread runs.
    return std::vector<uint8_t>(test_buffer->ring, test_buffer->ring + test_buffer->size);
}

std::vector<uint8_t> sound_test_ring_from(uint32_t position)
{
    std::vector<uint8_t> ring = sound_test_ring();
    if (!ring.empty())
        std::rotate(ring.begin(), ring.begin() + position % ring.size(), ring.end());
    return ring;
}

uint32_t sound_test_calls(SoundOperation op)
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_calls[op];
}

bool sound_test_wait_calls(SoundOperation op, uint32_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(test_lock);
    return test_called.wait_for(guard, timeout, [&] { return test_calls[op] >= count; });
}

std::vector<SoundTestUnlock> sound_test_unlocks()
{
    std::lock_guard<std::mutex> guard(test_lock);
    return test_unlocks;
}
