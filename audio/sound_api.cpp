// The sound layer's operations. For the ring implementations (SDL2, the test
// buffer) they are done here: reference counts, argument checks, the ring with its
// play cursor, and lock and unlock; the implementation supplies only the output. A
// native implementation (DirectSound) gets each call as it is (see sound_impl.h).
#include "audio/sound_impl.h"

#include "lib/engine/engine.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Read when a device is created, which stores it in its record; a buffer copies it from its
// device. Switching implementations therefore leaves existing objects on the one they were made
// with.
const SoundImpl* sound_impl_current = &sound_system_impl;
std::string sound_error_text;

// Together with the cap of 2^28 this keeps sums such as cursor plus chunk far below the 32-bit
// limit.
constexpr uint32_t SOUND_BUFFER_MIN_BYTES = 4;
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 1u << 28;

// Runs the implementation's optional hook before a ring operation. Callers return any result other
// than SOUND_OK at once, before they check arguments or change state, so a failure from the hook
// hides a bad argument.
int32_t sound_enter(const SoundImpl* impl, SoundOperation op)
{
    return impl->enter ? impl->enter(op) : SOUND_OK;
}

// The ring code counts in 2-byte mono samples at one fixed rate and converts nothing, so a
// differing rate, width or channel count is refused. cbSize is not looked at.
bool sound_format_supported(const SoundFormat* format)
{
    return format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels == 1 &&
           format->nSamplesPerSec == uint32_t(SAMPLE_RATE) &&
           format->nAvgBytesPerSec == uint32_t(SAMPLE_RATE) * 2 && format->nBlockAlign == 2 &&
           format->wBitsPerSample == 16;
}

} // namespace

void sound_api_use_system()
{
    sound_impl_current = &sound_system_impl;
}

void sound_api_use_test_buffer()
{
    sound_impl_current = &sound_test_impl;
}

// The pointer stays good until the text next changes, which the next device creation does; copy it
// to keep it longer.
const char* sound_api_error_text()
{
    return sound_error_text.c_str();
}

// Null becomes the empty text, since a std::string cannot be assigned from a null pointer.
void sound_api_set_error(const char* text)
{
    sound_error_text = text ? text : "";
}

int32_t sound_device_create(SoundDevice** device_out)
{
    *device_out = nullptr;
    // Cleared first, so a failure that sets no text, such as lack of memory, does not show the
    // reason of an earlier one.
    sound_error_text.clear();
    const SoundImpl* impl = sound_impl_current;
    if (impl->native)
        return impl->native->device_create(device_out);
    const int32_t entered = sound_enter(impl, SOUND_OP_DEVICE_CREATE);
    if (entered != SOUND_OK) {
        sound_api_set_error("the sound device was made to fail");
        return entered;
    }
    // The new record starts with one reference, the caller's.
    SoundDevice* device = new (std::nothrow) SoundDevice{impl, 1, nullptr, 0, 0, nullptr};
    if (!device)
        return SOUND_NO_MEMORY;
    const int32_t opened = impl->device_open(device);
    // Deleted directly rather than released: a release would call device_close on an output that
    // never opened, and SDL's open has already shut its subsystem down on failure.
    if (opened != SOUND_OK) {
        delete device;
        return opened;
    }
    *device_out = device;
    return SOUND_OK;
}

int32_t sound_device_set_cooperative_level(SoundDevice* device, void* window, uint32_t level)
{
    if (device->impl->native)
        return device->impl->native->device_set_cooperative_level(device, window, level);
    const int32_t entered = sound_enter(device->impl, SOUND_OP_SET_COOPERATIVE_LEVEL);
    if (entered != SOUND_OK)
        return entered;
    return level >= 1 && level <= 4 ? SOUND_OK : SOUND_INVALID_PARAM;
}

int32_t sound_device_create_buffer(SoundDevice* device, const SoundBufferDesc* desc,
                                   SoundBuffer** buffer_out)
{
    *buffer_out = nullptr;
    if (device->impl->native)
        return device->impl->native->device_create_buffer(device, desc, buffer_out);
    const int32_t entered = sound_enter(device->impl, SOUND_OP_CREATE_BUFFER);
    if (entered != SOUND_OK)
        return entered;
    if (!desc || desc->dwSize != SOUND_BUFFER_DESC_BYTES || !desc->lpwfxFormat)
        return SOUND_INVALID_PARAM;
    if (!sound_format_supported(desc->lpwfxFormat))
        return SOUND_BAD_FORMAT;
    const uint32_t size = desc->dwBufferBytes;
    // An odd size would split a 16-bit sample across the end of the ring.
    if (size < SOUND_BUFFER_MIN_BYTES || size > SOUND_BUFFER_MAX_BYTES || size % 2 != 0)
        return SOUND_INVALID_PARAM;
    // Set by attach and cleared by detach, so a second buffer is possible once the first has been
    // fully released.
    if (device->buffer)
        return SOUND_ALLOCATED;

    uint8_t* ring = static_cast<uint8_t*>(std::calloc(size, 1)); // a new buffer is silent
    SoundBuffer* buffer = ring ? new (std::nothrow) SoundBuffer{} : nullptr;
    // Covers both failures: with no ring the free gets null and does nothing, with no record it
    // returns the ring.
    if (!buffer) {
        std::free(ring);
        return SOUND_NO_MEMORY;
    }
    buffer->impl = device->impl;
    buffer->refs = 1;
    buffer->device = device;
    buffer->ring = ring;
    buffer->size = size;
    // Keeps the device open until the buffer goes, even if the caller releases the device first.
    device->refs++;
    // Comes after the fields are filled, because from here on the audio thread may find the buffer
    // through its device.
    device->impl->buffer_attach(buffer);
    *buffer_out = buffer;
    return SOUND_OK;
}

uint32_t sound_device_add_ref(SoundDevice* device)
{
    if (device->impl->native)
        return device->impl->native->device_add_ref(device);
    return ++device->refs;
}

uint32_t sound_device_release(SoundDevice* device)
{
    if (device->impl->native)
        return device->impl->native->device_release(device);
    const uint32_t left = --device->refs;
    if (left == 0) {
        device->impl->device_close(device);
        delete device;
    }
    return left;
}

int32_t sound_buffer_play(SoundBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_play(buffer, reserved, priority, flags);
    const int32_t entered = sound_enter(buffer->impl, SOUND_OP_PLAY);
    if (entered != SOUND_OK)
        return entered;
    if (reserved != 0 || priority != 0 || flags != DSBPLAY_LOOPING)
        return SOUND_INVALID_PARAM;
    // Set before the output starts, so the first callback already finds the buffer playing instead
    // of handing out silence.
    buffer->playing.store(true, std::memory_order_release);
    if (buffer->impl->buffer_playing)
        buffer->impl->buffer_playing(buffer, true);
    return SOUND_OK;
}

int32_t sound_buffer_stop(SoundBuffer* buffer)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_stop(buffer);
    const int32_t entered = sound_enter(buffer->impl, SOUND_OP_STOP);
    if (entered != SOUND_OK)
        return entered;
    // Cleared before the output is paused: a callback arriving in between gives silence and leaves
    // the cursor alone.
    buffer->playing.store(false, std::memory_order_release);
    if (buffer->impl->buffer_playing)
        buffer->impl->buffer_playing(buffer, false);
    return SOUND_OK;
}

int32_t sound_buffer_get_current_position(SoundBuffer* buffer, uint32_t* play_cursor,
                                          uint32_t* write_cursor)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_get_current_position(buffer, play_cursor, write_cursor);
    const int32_t entered = sound_enter(buffer->impl, SOUND_OP_GET_POSITION);
    if (entered != SOUND_OK)
        return entered;
    // Pairs with the release store in sound_buffer_output: whoever sees the new cursor knows the
    // bytes behind it have been copied out and may be overwritten.
    const uint32_t cursor = buffer->cursor.load(std::memory_order_acquire);
    if (play_cursor)
        *play_cursor = cursor;
    // One output period ahead, wrapped. With a ring of 32768 bytes, a period of 1024 and the
    // cursor at 32000, it is 33024 % 32768 = 256.
    if (write_cursor)
        *write_cursor = (cursor + buffer->device->period_bytes) % buffer->size;
    return SOUND_OK;
}

// Computes pointers into the ring and records nothing; it holds off neither the audio thread nor
// another lock. The caller must choose a span that is not about to be played.
int32_t sound_buffer_lock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1,
                          uint32_t* bytes1, void** region2, uint32_t* bytes2, uint32_t flags)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_lock(buffer, offset, bytes, region1, bytes1, region2,
                                                 bytes2, flags);
    const int32_t entered = sound_enter(buffer->impl, SOUND_OP_LOCK);
    if (entered != SOUND_OK)
        return entered;
    if (!region1 || !bytes1 || offset >= buffer->size || bytes == 0 || bytes > buffer->size ||
        flags != 0)
        return SOUND_INVALID_PARAM;
    const uint32_t to_end = buffer->size - offset;
    // A span that wraps needs somewhere to report its second part. In a ring of 1000 bytes, 300
    // bytes from offset 900 give 100 at offset 900 and 200 at byte 0; exactly 100 bytes give one
    // region, and null and 0 for the second.
    if (bytes > to_end && (!region2 || !bytes2))
        return SOUND_INVALID_PARAM;
    *region1 = buffer->ring + offset;
    *bytes1 = bytes < to_end ? bytes : to_end;
    if (region2)
        *region2 = bytes > to_end ? buffer->ring : nullptr;
    if (bytes2)
        *bytes2 = bytes > to_end ? bytes - to_end : 0;
    return SOUND_OK;
}

int32_t sound_buffer_unlock(SoundBuffer* buffer, void* region1, uint32_t bytes1, void* region2,
                            uint32_t bytes2)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_unlock(buffer, region1, bytes1, region2, bytes2);
    const int32_t entered = sound_enter(buffer->impl, SOUND_OP_UNLOCK);
    if (entered != SOUND_OK)
        return entered;
    // As lock keeps no record, only the geometry is checked: the first region must lie inside the
    // ring, and a second must start at byte 0, follow a first that ends exactly at the ring's end,
    // and not reach into it. Without a second region its length must be 0.
    const uint8_t* first = static_cast<const uint8_t*>(region1);
    const uint8_t* ring_end = buffer->ring + buffer->size;
    const bool first_ok = first >= buffer->ring && first < ring_end &&
                          bytes1 <= uint32_t(ring_end - first);
    const bool second_ok = region2 ? region2 == buffer->ring && first + bytes1 == ring_end &&
                                         bytes2 <= buffer->size - bytes1
                                   : bytes2 == 0;
    if (!first_ok || !second_ok)
        return SOUND_INVALID_PARAM;
    // Publishes the written samples: an audio thread whose acquire load sees this count also sees
    // the bytes stored before it. The number itself is not used there.
    buffer->commits.fetch_add(1, std::memory_order_release);
    if (buffer->impl->unlocked)
        buffer->impl->unlocked(buffer, region1, bytes1, region2, bytes2);
    return SOUND_OK;
}

int32_t sound_buffer_get_status(SoundBuffer* buffer, uint32_t* status)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_get_status(buffer, status);
    if (!status)
        return SOUND_INVALID_PARAM;
    *status = buffer->playing.load(std::memory_order_acquire) ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    // Added to the playing bits, not put in their place: losing the output does not clear the
    // playing flag, so a lost buffer can report 1 | 4 | 2 = 7.
    if (buffer->impl->output_lost && buffer->impl->output_lost(buffer->device))
        *status |= DSBSTATUS_BUFFERLOST;
    return SOUND_OK;
}

uint32_t sound_buffer_add_ref(SoundBuffer* buffer)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_add_ref(buffer);
    return ++buffer->refs;
}

uint32_t sound_buffer_release(SoundBuffer* buffer)
{
    if (buffer->impl->native)
        return buffer->impl->native->buffer_release(buffer);
    const uint32_t left = --buffer->refs;
    if (left == 0) {
        // Detached before the ring is freed, so the audio thread can no longer reach it. The
        // device pointer is saved before the record goes, and the device is released last, since
        // detach still needs it and this may be the reference that closes it.
        buffer->impl->buffer_detach(buffer);
        SoundDevice* device = buffer->device;
        std::free(buffer->ring);
        delete buffer;
        sound_device_release(device);
    }
    return left;
}

// Called by the output to take its next bytes. Returns either 0, with out untouched and the cursor
// unmoved, or the full count; the caller fills whatever is left with silence.
uint32_t sound_buffer_output(SoundBuffer* buffer, uint8_t* out, uint32_t bytes)
{
    if (!buffer->playing.load(std::memory_order_acquire))
        return 0;
    buffer->commits.load(std::memory_order_acquire);
    // Relaxed is enough here, as the cursor is advanced from the thread that runs this.
    uint32_t cursor = buffer->cursor.load(std::memory_order_relaxed);
    uint32_t left = bytes;
    // Copies up to the ring's end and goes on from byte 0, as often as needed. In a ring of 1000
    // bytes with the cursor at 900, a request for 2200 is copied as 100, 1000, 1000 and 100,
    // leaving the cursor at 100.
    while (left > 0) {
        const uint32_t to_end = buffer->size - cursor;
        const uint32_t chunk = left < to_end ? left : to_end;
        std::memcpy(out, buffer->ring + cursor, chunk);
        out += chunk;
        left -= chunk;
        cursor = (cursor + chunk) % buffer->size;
    }
    // Stored once, after all the copying, so a writer is never told that bytes are free while they
    // are still being read.
    buffer->cursor.store(cursor, std::memory_order_release);
    return bytes;
}
