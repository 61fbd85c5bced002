// The chip engine: one loaded tune and everything needed to render it.
//
// A SidEngine holds the inflated tune image, three SidVoice records, one cursor
// (an image offset) into every column of the frame data, and the state that the
// filter and the sample channel carry from frame to frame. engine_render_frame
// turns one frame of register values into samples_per_frame signed 16-bit samples
// at SAMPLE_RATE; the cursors then move to the next frame, and after the last frame
// back to the loop frame, so a tune plays for ever.
//
// Rendering is integer only and allocates nothing: every buffer is sized once at
// load from samples_per_frame. The lookup tables it reads live in tables.h.
#pragma once

#include <cstdint>

constexpr int32_t SAMPLE_RATE = 32000;          // output samples per second
constexpr int32_t CHIP_CLOCK = 982750;          // chip cycles per second
constexpr int32_t FRAME_CYCLES_50HZ = 19655;    // CHIP_CLOCK / 50: one 50 Hz frame
constexpr int32_t PHASE_FACTOR = 7862;          // 256 * CHIP_CLOCK / SAMPLE_RATE
constexpr uint32_t SOUND_BUFFER_BYTES = 256000; // 4 s of 16-bit mono at SAMPLE_RATE

// Title, composer and copyright: NUL-terminated strings inside the tune image.
struct TuneInfo {
    const char* title;
    const char* composer;
    const char* copyright;
};

struct SidVoice {
    uint32_t phase;           // the chip's 24-bit accumulator in the top 24 bits; one period = 2^32
    uint32_t phase_step;      // phase advance per output sample: frequency * phase_factor
    uint32_t sync_phase;      // the voice's own running copy of its sync source's phase
    uint32_t sync_phase_prev; // sync_phase one sample earlier; a wrap shows as sync_phase < prev
    uint8_t sync_toggle;      // flips at each source wrap in the sync-and-ring triangle
    int16_t* output;          // samples_per_frame raw-then-scaled samples of the current frame
    int32_t control_cursor;   // image offset of this frame's control byte (1 byte per frame)
    int32_t frequency_cursor; // image offset of this frame's frequency word (2 bytes per frame)
    int32_t pulse_cursor;     // image offset of this frame's pulse word (2 bytes per frame)
    int32_t envelope_cursor;  // image offset of this frame's envelope bytes (2 bytes per frame)
    int32_t frequency;        // this frame's 16-bit frequency value: f * CHIP_CLOCK / 2^24 Hz
    int16_t noise_value;      // current output of the noise waveform, -4096..4095
    SidVoice* sync_source;    // voice 1 <- voice 3, voice 2 <- voice 1, voice 3 <- voice 2
    uint8_t prev_attack_decay;
    uint8_t prev_sustain_release;
    uint8_t prev_control;     // after voice_render: this frame's control byte
    int32_t envelope_state;   // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    int32_t delay_count;      // output samples left during which the envelope holds its level
    uint32_t envelope_counter;// 18 fraction bits: the level (attack) or a decay_curve position
    int32_t envelope_step;    // counter increment per output sample, an entry of envelope_steps
    uint8_t* levels;          // samples_per_frame envelope levels 0..255 of the current frame
    int32_t last_level;       // level of the previous frame's last sample, 0..255
    int16_t last_sample;      // raw oscillator value that ended the last fully rendered frame
    int32_t sustain_level;    // sustain nibble * 17
    int32_t prev_sustain_level;
    uint8_t sustain_raised;   // sustain rose while sustaining: the decay then runs to 0
};

struct SidEngine {
    int32_t frame_count;        // N, from the header
    int32_t data_offset;        // D: image offset of the frame data
    int32_t loop_frame;         // frame that follows frame N - 1
    int32_t current_frame;      // the frame the next engine_render_frame renders
    int32_t sample_cursor;      // image offset of this frame's sample command (7 bytes per frame)
    int32_t sample_data_offset; // D + 32N: image offset of the packed 4-bit samples
    int32_t samples_per_frame;  // 640 for a 50 Hz tune
    int32_t phase_factor;       // PHASE_FACTOR
    SidVoice voices[3];         // voices 1, 2, 3
    uint8_t* image;             // the inflated tune image (owned)
    int16_t* frame_buffer;      // samples_per_frame samples, returned by engine_render_frame (owned)
    int32_t filter_cursor;      // image offset of this frame's filter entry (4 bytes per frame)
    int32_t delay_table[16];    // envelope start delays in output samples
    int32_t sample_period;      // sample channel: time per nibble, 1/256 chip cycles
    int32_t sample_phase;       // sample channel: time accumulator, 1/256 chip cycles
    int32_t sample_pos;         // sample channel: index of the current byte in the sample data
    int32_t sample_end;         // sample channel: end byte index, exclusive
    int32_t sample_value;       // sample channel: current signed level
    int32_t sample_byte;        // sample channel: last fetched data byte, 0..255
    uint8_t sample_fetch;       // sample channel: 1 when the next step fetches a new byte
    uint8_t sample_ended;       // sample channel: 1 once the sample has played its last byte
    int32_t sample_soft;        // sample channel: 1 half level (shift 8), 0 full level (shift 9)
    TuneInfo tune_info;
    uint8_t has_samples;        // header flag bit 0
    int16_t filter_history[4];  // x[n-1], x[n-2], y[n-1], y[n-2] of the filters
    // Not part of the chip: the bookkeeping that keeps every read inside the image.
    uint32_t image_size;        // bytes in image
    uint32_t noise_state;       // pseudo-random generator of the noise waveform, 1 at load
    // Not part of the chip either: the listener's mutes (ENGINE_MUTE_*), 0 at load.
    // A muted voice still runs (its phase drives sync and ring, its noise the
    // shared generator); only its samples are left out of the filter input and of
    // the sum after the filter. A muted sample channel still steps through its
    // sample; only its level is not added.
    uint8_t mute;
};

// Bits of SidEngine::mute: voice v (0..2) is bit v, the sample channel bit 3.
constexpr uint8_t ENGINE_MUTE_VOICE1 = 1;
constexpr uint8_t ENGINE_MUTE_SAMPLES = 8;
constexpr uint8_t ENGINE_MUTE_ALL = 15;

// Record lifecycle and cursors (engine.cpp).
SidEngine* engine_alloc();
void engine_free(SidEngine* engine);
void engine_seek(SidEngine* engine, int32_t start_frame);
const TuneInfo* engine_tune_info(const SidEngine* engine);
void voice_init(SidVoice* voice, int32_t samples_per_frame);
void voice_set_sync_source(SidVoice* voice, SidVoice* source);
int16_t* voice_output(SidVoice* voice);

// One frame (render.cpp): the engine must be loaded.
int16_t* engine_render_frame(SidEngine* engine);

// Voices (voice.cpp: oscillator; envelope.cpp: envelope generator).
void voice_update_frequency(SidEngine* engine, SidVoice* voice);
void voice_render(SidEngine* engine, SidVoice* voice, int32_t count);

// Filters (filter.cpp): in place over samples[start .. start + count - 1].
void filter_lowpass(SidEngine* engine, int16_t* samples, int32_t start, int32_t count,
                    int32_t cutoff, uint8_t asymmetric);
void filter_bandpass(SidEngine* engine, int16_t* samples, int32_t start, int32_t count,
                     int32_t cutoff);

// Sample channel (sample_channel.cpp): steps 4 and 10 of a frame.
void sample_channel_trigger(SidEngine* engine);
void sample_channel_mix(SidEngine* engine);
