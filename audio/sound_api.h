// The sound layer: a device object and a looping sound buffer, operation for
// operation the calls that the sound device, the streaming thread and playback
// control make, with 0 meaning success (on Windows a failure is DirectSound's own
// HRESULT; callers test only for 0).
//
// A buffer is a ring of bytes played in order at 64000 bytes per second (16-bit
// mono at SAMPLE_RATE), wrapping from its last byte to byte 0 for ever while it
// plays. The play cursor is the byte offset being played now; the space behind it,
// up to the bytes still queued, is where a writer locks and writes.
//
// Two implementations, picked at run time for the devices created afterwards: the
// platform's own, the default (on Linux SDL2, whose audio callback is the sound
// hardware; on Windows DirectSound itself, each call going to the real object); and
// the test buffer of sound_test_buffer.h, whose cursor the test moves by hand.
//
// Threads: the main thread creates, configures, plays, stops and releases; the
// streaming thread reads the play cursor and locks and unlocks; the SDL audio
// thread reads the ring and advances the cursor. Play and Stop may be called while
// the streaming thread locks and unlocks.
#pragma once

#include <cstdint>

// Result codes of the operations below.
enum SoundResult : int32_t {
    SOUND_OK = 0,
    SOUND_FAILED = 1,        // a failure without a more exact code (also the test buffer's default)
    SOUND_NO_DRIVER = 2,     // no audio device could be opened
    SOUND_INVALID_PARAM = 3, // an argument out of range or a description of the wrong size
    SOUND_BAD_FORMAT = 4,    // a sound format other than 16-bit mono PCM at SAMPLE_RATE
    SOUND_NO_MEMORY = 5,     // the ring could not be allocated
    SOUND_ALLOCATED = 6,     // the device already has its one buffer
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSBCAPS_STICKYFOCUS = 0x4000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBPLAY_LOOPING = 1;
constexpr uint32_t DSBSTATUS_PLAYING = 1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 2;
constexpr uint32_t DSBSTATUS_LOOPING = 4;
constexpr uint32_t SOUND_BUFFER_DESC_BYTES = 36; // dwSize of the description below

// The sound format of a buffer.
struct SoundFormat {
    uint16_t wFormatTag;      // WAVE_FORMAT_PCM
    uint16_t nChannels;       // 1
    uint32_t nSamplesPerSec;  // SAMPLE_RATE
    uint32_t nAvgBytesPerSec; // 64000
    uint16_t nBlockAlign;     // 2 bytes per sample frame
    uint16_t wBitsPerSample;  // 16
    uint16_t cbSize;          // 0: no extra format bytes
};

struct SoundGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// The buffer description in its 36-byte form (dwSize names that form; the record
// itself holds a native pointer).
struct SoundBufferDesc {
    uint32_t dwSize;              // SOUND_BUFFER_DESC_BYTES
    uint32_t dwFlags;             // DSBCAPS_* bits; none of them changes the stand-in's behaviour
    uint32_t dwBufferBytes;       // ring size in bytes, even, 4 to 2^28
    uint32_t dwReserved;          // 0
    const SoundFormat* lpwfxFormat;
    SoundGuid guid3DAlgorithm;    // all zero: no 3D algorithm
};

struct SoundDevice; // the device object: one audio output, holds at most one buffer
struct SoundBuffer; // the looping buffer

// Picks the implementation for devices created from now on (main thread).
void sound_api_use_system();
void sound_api_use_test_buffer();

// The platform's own output for a banner: its library and the version linked
// ("SDL 2.26.5"; "DirectSound" on Windows), and the driver that library uses for
// the device open now ("pulseaudio", "alsa"; "" when none is open, and on Windows,
// where DirectSound is the driver). Main thread.
const char* sound_api_library_text();
const char* sound_api_driver_text();

// Why the last sound_device_create failed, for terminal tools ("" when unknown).
const char* sound_api_error_text();

// Creates a device object on the default output. *device_out is null on failure.
int32_t sound_device_create(SoundDevice** device_out);
// The ring implementations accept any window (they have no focus rules); level
// must be 1 to 4. DirectSound takes the window for its focus rules, the desktop
// window when window is null (a program without a window).
int32_t sound_device_set_cooperative_level(SoundDevice* device, void* window, uint32_t level);
// Creates the device's looping buffer, silent and stopped with its cursor at 0.
// *buffer_out is null on failure. The buffer holds a reference to its device.
int32_t sound_device_create_buffer(SoundDevice* device, const SoundBufferDesc* desc,
                                   SoundBuffer** buffer_out);
uint32_t sound_device_add_ref(SoundDevice* device);
// Returns the references left; at 0 the device is closed and freed.
uint32_t sound_device_release(SoundDevice* device);

// Plays from the current cursor on; flags must hold DSBPLAY_LOOPING (the stand-in
// plays only looping). reserved and priority must be 0.
int32_t sound_buffer_play(SoundBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags);
// Halts playing; the cursor stays where it is.
int32_t sound_buffer_stop(SoundBuffer* buffer);
// The play cursor, 0 to size - 1, into *play_cursor; the write cursor, the end of
// the span the output may be reading now, into *write_cursor. Either may be null.
int32_t sound_buffer_get_current_position(SoundBuffer* buffer, uint32_t* play_cursor,
                                          uint32_t* write_cursor);
// Hands out bytes from offset on as one region, or as two when the span passes the
// end of the ring (the second from byte 0). offset < size, 0 < bytes <= size.
int32_t sound_buffer_lock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes,
                          void** region1, uint32_t* bytes1, void** region2, uint32_t* bytes2,
                          uint32_t flags);
// Commits both regions exactly as sound_buffer_lock handed them out.
int32_t sound_buffer_unlock(SoundBuffer* buffer, void* region1, uint32_t bytes1, void* region2,
                            uint32_t bytes2);
// DSBSTATUS_* bits into *status: PLAYING and LOOPING while it plays, BUFFERLOST
// once the audio output behind it has gone (a sound server that died, a device
// unplugged): from then on its cursor stands and nothing it holds is heard. Any
// thread; cheap enough to call on every pass of a main loop.
int32_t sound_buffer_get_status(SoundBuffer* buffer, uint32_t* status);
uint32_t sound_buffer_add_ref(SoundBuffer* buffer);
// Returns the references left; at 0 the buffer leaves its device and is freed.
uint32_t sound_buffer_release(SoundBuffer* buffer);
