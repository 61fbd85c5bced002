// The sound stand-in over SDL2: the SDL audio callback plays the part of the sound
// hardware. Each device object opens the default SDL audio device at SAMPLE_RATE,
// signed 16-bit native-endian, mono, 512 samples (16 ms) per callback, with no
// format changes allowed (SDL converts if the hardware differs). The callback
// copies the device's buffer from its play cursor on and advances the cursor, so
// the cursor moves in steps of one callback.
//
// The SDL device runs only while its buffer plays: it is opened paused, and the
// buffer's Play and Stop start and pause it. Paused, SDL calls no callback (its
// own thread still hands the output silence at the device's pace) and the cursor
// stands exactly after the last byte a callback took, so Play goes on from the
// next one: nothing is lost or played twice. A callback that still comes with no
// buffer, or a stopped one, hands out silence and leaves the cursor.
#include "audio/sound_impl.h"

#include "audio/sdl/sound_sdl_alsa.h"

#include "lib/engine/engine.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr Uint16 SDL_CALLBACK_SAMPLES = 512;

// SDL audio thread, with the device's lock held: device->buffer cannot change.
void sound_sdl_callback(void* userdata, Uint8* stream, int len)
{
    SoundDevice* device = static_cast<SoundDevice*>(userdata);
    const uint32_t bytes = uint32_t(len);
    const uint32_t played = device->buffer ? sound_buffer_output(device->buffer, stream, bytes) : 0;
    std::memset(stream + played, 0, bytes - played);
}

int32_t sound_sdl_device_open(SoundDevice* device)
{
    // SDL would otherwise take SIGINT and SIGTERM for itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sound_sdl_alsa_quiet();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sound_api_set_error(SDL_GetError());
        return SOUND_NO_DRIVER;
    }
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = SDL_CALLBACK_SAMPLES;
    want.callback = sound_sdl_callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        sound_api_set_error(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return SOUND_NO_DRIVER;
    }
    device->output_id = id; // opened paused: it starts with its buffer's Play
    device->period_bytes = uint32_t(have.samples) * 2;
    return SOUND_OK;
}

void sound_sdl_device_close(SoundDevice* device)
{
    SDL_CloseAudioDevice(device->output_id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sound_sdl_buffer_attach(SoundBuffer* buffer)
{
    SDL_LockAudioDevice(buffer->device->output_id);
    buffer->device->buffer = buffer;
    SDL_UnlockAudioDevice(buffer->device->output_id);
}

void sound_sdl_buffer_detach(SoundBuffer* buffer)
{
    SDL_PauseAudioDevice(buffer->device->output_id, 1); // nothing left to play
    SDL_LockAudioDevice(buffer->device->output_id);
    buffer->device->buffer = nullptr;
    SDL_UnlockAudioDevice(buffer->device->output_id);
}

// Pausing takes the device's lock, so it returns once no callback runs, and none
// comes until the device is started again.
void sound_sdl_buffer_playing(SoundBuffer* buffer, bool playing)
{
    SDL_PauseAudioDevice(buffer->device->output_id, playing ? 0 : 1);
}

// SDL stops a device whose output has gone (SDL_AUDIODEVICEREMOVED is sent then):
// its status turns to stopped, and its thread no longer calls us. A paused device
// says paused, so stopped means lost.
bool sound_sdl_output_lost(SoundDevice* device)
{
    return SDL_GetAudioDeviceStatus(device->output_id) == SDL_AUDIO_STOPPED;
}

} // namespace

const SoundImpl sound_system_impl = {
    sound_sdl_device_open,   sound_sdl_device_close, sound_sdl_buffer_attach,
    sound_sdl_buffer_detach, nullptr,                sound_sdl_buffer_playing,
    nullptr,                 sound_sdl_output_lost,  nullptr,
};

const char* sound_api_library_text()
{
    static char text[32];
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::snprintf(text, sizeof text, "SDL %d.%d.%d", linked.major, linked.minor, linked.patch);
    return text;
}

const char* sound_api_driver_text()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}
