// The sound layer on Windows: DirectSound itself. A device record carries one
// IDirectSound on the default device, a buffer record one looping secondary
// IDirectSoundBuffer, and every operation is the object's own call, with its
// HRESULT as the result (0 is success) and its reference count from Release.
//
// The buffer is DirectSound's own ring: 16-bit mono PCM played at 64000 bytes per
// second, wrapping for ever while it plays. Its play cursor (read with
// DSBCAPS_GETCURRENTPOSITION2, the accurate one) moves in the mixer's steps: 10 ms
// (640 bytes) under Wine. Lock hands out the span as one region, or as two when it
// passes the ring's end; the second then starts at byte 0.
//
// The description our callers fill is the 36-byte layout with a 32-bit pointer;
// the call takes the platform's own DSBUFFERDESC, whose size on x64 is 40 (a
// dwSize of 36 is refused there with E_INVALIDARG), so it is translated here.
//
// Threads: as sound_api.h says. DirectSound allows Play and Stop on the main thread
// while the streaming thread reads the cursor and locks and unlocks.
#include "audio/sound_impl.h"

#include <new>

#include <windows.h>
#include <mmreg.h>
#include <dsound.h>

namespace {

IDirectSound* dsound_device(SoundDevice* device)
{
    return static_cast<IDirectSound*>(device->native);
}

IDirectSoundBuffer* dsound_buffer(SoundBuffer* buffer)
{
    return static_cast<IDirectSoundBuffer*>(buffer->native);
}

int32_t dsound_result(HRESULT result)
{
    return static_cast<int32_t>(result);
}

int32_t dsound_device_create(SoundDevice** device_out)
{
    *device_out = nullptr;
    IDirectSound* object = nullptr;
    // The default device, no aggregation. With no sound server Wine answers
    // E_INVALIDARG where Windows answers DSERR_NODRIVER: any failure counts.
    const HRESULT created = DirectSoundCreate(nullptr, &object, nullptr);
    if (created != DS_OK || !object) {
        char text[64];
        wsprintfA(text, "DirectSoundCreate failed with 0x%08lX", static_cast<unsigned long>(created));
        sound_api_set_error(text);
        return created != DS_OK ? dsound_result(created) : SOUND_NO_DRIVER;
    }
    SoundDevice* device = new (std::nothrow) SoundDevice{};
    if (!device) {
        object->Release();
        return SOUND_NO_MEMORY;
    }
    device->impl = &sound_system_impl;
    device->native = object;
    *device_out = device;
    return SOUND_OK;
}

// A program without a window of its own (the console player) names the desktop
// window, as DirectSound wants a real window for the focus rules.
int32_t dsound_device_set_cooperative_level(SoundDevice* device, void* window, uint32_t level)
{
    HWND focus = window ? static_cast<HWND>(window) : GetDesktopWindow();
    return dsound_result(dsound_device(device)->SetCooperativeLevel(focus, level));
}

int32_t dsound_device_create_buffer(SoundDevice* device, const SoundBufferDesc* desc,
                                    SoundBuffer** buffer_out)
{
    *buffer_out = nullptr;
    if (!desc || desc->dwSize != SOUND_BUFFER_DESC_BYTES || !desc->lpwfxFormat)
        return SOUND_INVALID_PARAM;
    const SoundFormat& ours = *desc->lpwfxFormat;
    WAVEFORMATEX format{};
    format.wFormatTag = ours.wFormatTag;
    format.nChannels = ours.nChannels;
    format.nSamplesPerSec = ours.nSamplesPerSec;
    format.nAvgBytesPerSec = ours.nAvgBytesPerSec;
    format.nBlockAlign = ours.nBlockAlign;
    format.wBitsPerSample = ours.wBitsPerSample;
    format.cbSize = ours.cbSize;
    DSBUFFERDESC platform_desc{};
    platform_desc.dwSize = sizeof(DSBUFFERDESC);
    platform_desc.dwFlags = desc->dwFlags;
    platform_desc.dwBufferBytes = desc->dwBufferBytes;
    platform_desc.dwReserved = desc->dwReserved;
    platform_desc.lpwfxFormat = &format;
    platform_desc.guid3DAlgorithm = GUID_NULL;

    SoundBuffer* buffer = new (std::nothrow) SoundBuffer{};
    if (!buffer)
        return SOUND_NO_MEMORY;
    IDirectSoundBuffer* object = nullptr;
    const HRESULT created = dsound_device(device)->CreateSoundBuffer(&platform_desc, &object, nullptr);
    if (created != DS_OK || !object) {
        delete buffer;
        return created != DS_OK ? dsound_result(created) : SOUND_FAILED;
    }
    buffer->impl = &sound_system_impl;
    buffer->device = device;
    buffer->size = desc->dwBufferBytes;
    buffer->native = object;
    *buffer_out = buffer;
    return SOUND_OK;
}

uint32_t dsound_device_add_ref(SoundDevice* device)
{
    return dsound_device(device)->AddRef();
}

uint32_t dsound_device_release(SoundDevice* device)
{
    const ULONG left = dsound_device(device)->Release();
    if (left == 0)
        delete device;
    return left;
}

int32_t dsound_buffer_play(SoundBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags)
{
    return dsound_result(dsound_buffer(buffer)->Play(reserved, priority, flags));
}

int32_t dsound_buffer_stop(SoundBuffer* buffer)
{
    return dsound_result(dsound_buffer(buffer)->Stop());
}

int32_t dsound_buffer_get_current_position(SoundBuffer* buffer, uint32_t* play_cursor,
                                           uint32_t* write_cursor)
{
    DWORD play = 0;
    DWORD write = 0;
    const HRESULT result = dsound_buffer(buffer)->GetCurrentPosition(play_cursor ? &play : nullptr,
                                                                     write_cursor ? &write : nullptr);
    if (result != DS_OK)
        return dsound_result(result);
    if (play_cursor)
        *play_cursor = play;
    if (write_cursor)
        *write_cursor = write;
    return SOUND_OK;
}

int32_t dsound_buffer_lock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1,
                           uint32_t* bytes1, void** region2, uint32_t* bytes2, uint32_t flags)
{
    DWORD length1 = 0;
    DWORD length2 = 0;
    void* second = nullptr;
    const HRESULT result = dsound_buffer(buffer)->Lock(offset, bytes, region1, &length1,
                                                       region2 ? &second : nullptr,
                                                       bytes2 ? &length2 : nullptr, flags);
    if (result != DS_OK)
        return dsound_result(result);
    *bytes1 = length1;
    if (region2)
        *region2 = second;
    if (bytes2)
        *bytes2 = length2;
    return SOUND_OK;
}

int32_t dsound_buffer_unlock(SoundBuffer* buffer, void* region1, uint32_t bytes1, void* region2,
                             uint32_t bytes2)
{
    return dsound_result(dsound_buffer(buffer)->Unlock(region1, bytes1, region2, bytes2));
}

uint32_t dsound_buffer_add_ref(SoundBuffer* buffer)
{
    return dsound_buffer(buffer)->AddRef();
}

uint32_t dsound_buffer_release(SoundBuffer* buffer)
{
    const ULONG left = dsound_buffer(buffer)->Release();
    if (left == 0)
        delete buffer;
    return left;
}

int32_t dsound_buffer_get_status(SoundBuffer* buffer, uint32_t* status)
{
    DWORD bits = 0;
    const HRESULT result = dsound_buffer(buffer)->GetStatus(&bits);
    if (result != DS_OK)
        return dsound_result(result);
    *status = bits;
    return SOUND_OK;
}

const SoundNative dsound_native = {
    dsound_device_create,       dsound_device_set_cooperative_level,
    dsound_device_create_buffer, dsound_device_add_ref,
    dsound_device_release,      dsound_buffer_play,
    dsound_buffer_stop,         dsound_buffer_get_current_position,
    dsound_buffer_lock,         dsound_buffer_unlock,
    dsound_buffer_add_ref,      dsound_buffer_release,
    dsound_buffer_get_status,
};

} // namespace

const SoundImpl sound_system_impl = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dsound_native,
};

const char* sound_api_library_text()
{
    return "DirectSound";
}

const char* sound_api_driver_text()
{
    return "";
}
