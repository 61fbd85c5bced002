// Engine record and frame cursors.
//
// The frame data is stored column by column; with N frames and data offset D, voice v
// (1..3) owns the 7N bytes from D + 7N(v - 1): control (1 byte per frame), frequency,
// pulse and envelope (2 bytes each). The filter column (4 bytes) follows at D + 21N,
// then, in tunes with samples, the sample column (7 bytes) at D + 25N and the packed
// sample data at D + 32N. Between two frames every cursor points at the entry of
// current_frame in its column. The loader has checked that every column fits inside
// the image, so the cursor arithmetic below stays in range.
#include "lib/engine/engine.h"

#include <cstdlib>

SidEngine* engine_alloc()
{
    // calloc: the buffers start absent, so engine_free can tell what was allocated.
    return static_cast<SidEngine*>(std::calloc(1, sizeof(SidEngine)));
}

void engine_free(SidEngine* engine)
{
    if (!engine)
        return;
    if (engine->image)
        std::free(engine->image);
    std::free(engine->frame_buffer);
    for (SidVoice& voice : engine->voices) {
        std::free(voice.output);
        std::free(voice.levels);
    }
    std::free(engine);
}

void engine_seek(SidEngine* engine, int32_t start_frame)
{
    const int32_t n = engine->frame_count;
    const int32_t d = engine->data_offset;
    if (!(start_frame < n))
        start_frame = 0;
    engine->current_frame = start_frame;
    for (int32_t v = 0; v < 3; ++v) {
        SidVoice& voice = engine->voices[v];
        const int32_t block = d + 7 * n * v;
        voice.control_cursor = block + start_frame;
        voice.frequency_cursor = block + n + 2 * start_frame;
        voice.pulse_cursor = block + 3 * n + 2 * start_frame;
        voice.envelope_cursor = block + 5 * n + 2 * start_frame;
    }
    engine->filter_cursor = d + 21 * n + 4 * start_frame;
    if (engine->has_samples == 1) {
        engine->sample_cursor = d + 25 * n + 7 * start_frame;
        engine->sample_data_offset = d + 32 * n;
    }
}

const TuneInfo* engine_tune_info(const SidEngine* engine)
{
    return &engine->tune_info;
}

void voice_init(SidVoice* voice, int32_t samples_per_frame)
{
    const size_t count = samples_per_frame > 0 ? static_cast<size_t>(samples_per_frame) : 0;
    // One spare entry, so a frame of 0 samples still owns a buffer.
    voice->output = static_cast<int16_t*>(std::calloc(count + 1, sizeof(int16_t)));
    voice->levels = static_cast<uint8_t*>(std::calloc(count + 1, sizeof(uint8_t)));
    voice->sync_phase = 0;
    voice->sync_phase_prev = 0;
    voice->sync_toggle = 0;
    voice->prev_attack_decay = 0;
    voice->prev_sustain_release = 0;
    voice->prev_control = 0;
    voice->envelope_state = 0;
    voice->delay_count = 0;
    voice->envelope_counter = 0;
    voice->envelope_step = 0;
    voice->last_level = 0;
    voice->last_sample = 0;
    voice->sustain_level = 0;
    voice->sustain_raised = 0;
}

void voice_set_sync_source(SidVoice* voice, SidVoice* source)
{
    voice->sync_source = source;
}

int16_t* voice_output(SidVoice* voice)
{
    return voice->output;
}
