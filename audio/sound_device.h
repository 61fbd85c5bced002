// The sound device of one playback: the device object, its looping buffer
// (16-bit mono PCM at SAMPLE_RATE, started at once), the engine tables and an empty
// SidEngine, opened together and released together.
//
// Both operations run on the main thread while no streaming thread exists.
#pragma once

#include <cstdint>

#include "audio/sound_api.h"

struct SidEngine;

// Fills format with 16-bit mono PCM at SAMPLE_RATE (2 bytes per sample, 64000
// bytes per second) and desc with the looping buffer's description of
// buffer_bytes: position reports that follow the play cursor, sound kept when the
// window loses the focus. desc points at format.
void sound_buffer_desc_fill(SoundBufferDesc* desc, SoundFormat* format, uint32_t buffer_bytes);

// Opens, in order: device, cooperative level (window), buffer of buffer_bytes,
// Play looping, tables_init, engine_alloc. True when the device and the buffer
// exist. A failed cooperative level or Play is reported and opening goes on; a
// failed device or buffer is reported, everything opened so far is released, the
// three outputs stay null and the result is false.
bool sound_open(SidEngine** engine_out, SoundDevice** device_out, SoundBuffer** buffer_out,
                uint32_t buffer_bytes, void* window);

// Stops and releases the buffer, releases the device (reporting a release that
// leaves references), frees the engine, the tables' heap parts and raw (malloc'd
// by the loader; may be null). Every step runs whatever an earlier one reported.
void sound_close(SidEngine* engine, SoundDevice* device, SoundBuffer* buffer, uint8_t* raw);
