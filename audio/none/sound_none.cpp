// The Windows build's sound output until its DirectSound layer (audio/dsound)
// exists: no device can be opened, so the players say so and exit, and the
// renderer, which needs no device, works as everywhere.
#include "audio/sound_impl.h"

namespace {

int32_t sound_none_device_open(SoundDevice*)
{
    sound_api_set_error("this build has no sound output");
    return SOUND_NO_DRIVER;
}

void sound_none_device_close(SoundDevice*) {}

void sound_none_buffer_attach(SoundBuffer* buffer)
{
    buffer->device->buffer = buffer;
}

void sound_none_buffer_detach(SoundBuffer* buffer)
{
    buffer->device->buffer = nullptr;
}

} // namespace

const SoundImpl sound_system_impl = {
    sound_none_device_open, sound_none_device_close, sound_none_buffer_attach,
    sound_none_buffer_detach, nullptr, nullptr,
};
