// The sound device of one playback: opens the device object and its looping
// buffer, starts the buffer at once (it plays silence until the streaming thread
// has written the tune's first frame at byte 4096), builds the engine tables and
// allocates the engine; closes all of it in reverse. Main thread only.
#include "audio/sound_device.h"

#include "audio/sound_api.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "platform/message_box.h"

#include <cstdlib>

void sound_buffer_desc_fill(SoundBufferDesc* desc, SoundFormat* format, uint32_t buffer_bytes)
{
    *format = SoundFormat{};
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = 1;
    format->nSamplesPerSec = SAMPLE_RATE;
    format->nAvgBytesPerSec = SAMPLE_RATE * 2;
    format->nBlockAlign = 2;
    format->wBitsPerSample = 16;
    *desc = SoundBufferDesc{};
    desc->dwSize = SOUND_BUFFER_DESC_BYTES;
    desc->dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS;
    desc->dwBufferBytes = buffer_bytes;
    desc->lpwfxFormat = format;
}

bool sound_open(SidEngine** engine_out, SoundDevice** device_out, SoundBuffer** buffer_out,
                uint32_t buffer_bytes, void* window)
{
    *engine_out = nullptr;
    *device_out = nullptr;
    *buffer_out = nullptr;

    SoundDevice* device = nullptr;
    if (sound_device_create(&device) != SOUND_OK) {
        message_box_show("Failed to create DirectSound object!");
        return false;
    }
    if (sound_device_set_cooperative_level(device, window, DSSCL_NORMAL) != SOUND_OK)
        message_box_show("Failed to set cooperative level!");

    SoundFormat format;
    SoundBufferDesc desc;
    sound_buffer_desc_fill(&desc, &format, buffer_bytes);
    SoundBuffer* buffer = nullptr;
    if (sound_device_create_buffer(device, &desc, &buffer) != SOUND_OK) {
        message_box_show("Failed to create DirectSound secondary buffer!");
        sound_device_release(device);
        return false;
    }
    *device_out = device;
    *buffer_out = buffer;

    if (sound_buffer_play(buffer, 0, 0, DSBPLAY_LOOPING) != SOUND_OK)
        message_box_show("Failed to start playing");

    tables_init();
    *engine_out = engine_alloc();
    if (!*engine_out) {
        // Without an engine there is nothing to load the tune into: undo the opening.
        message_box_show("Out of memory: the tune cannot be played.");
        sound_buffer_stop(buffer);
        sound_buffer_release(buffer);
        sound_device_release(device);
        tables_free();
        *device_out = nullptr;
        *buffer_out = nullptr;
        return false;
    }
    return true;
}

void sound_close(SidEngine* engine, SoundDevice* device, SoundBuffer* buffer, uint8_t* raw)
{
    sound_buffer_stop(buffer);
    if (sound_buffer_release(buffer) != 0)
        message_box_show("Failed to release DirectSound secondary buffer!");
    if (sound_device_release(device) != 0)
        message_box_show("Failed to release DirectSound object!");
    engine_free(engine);
    tables_free();
    std::free(raw);
}
