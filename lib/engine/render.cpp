// Frame renderer and mixer: one frame of register values to samples_per_frame samples.
//
// Mirrors the chip's signal path: the three voices are rendered into their own
// buffers, the voices named by the routing bits (0..2) are summed into the frame and
// sent through the filter chosen by the mode byte's type bits (4..6), the other
// voices are added after it, and the sample channel, which is not part of the chip,
// comes last with its own clamp. There is no master volume. Every sum of voices is
// 16-bit two's complement and wraps (a loud mix overflows audibly rather than being
// limited); only the sample channel saturates. The filter column is read on every
// frame, filtered or not.
#include "lib/engine/engine.h"

namespace {

enum FilterKind : uint8_t { FILTER_NONE, FILTER_LOWPASS, FILTER_BANDPASS };

// Filter type (mode byte bits 4..6) to the filter that runs on the routed voices.
constexpr FilterKind filter_by_type[8] = {
    FILTER_NONE,     FILTER_LOWPASS, FILTER_BANDPASS, FILTER_LOWPASS,
    FILTER_BANDPASS, FILTER_NONE,    FILTER_BANDPASS, FILTER_LOWPASS,
};

// The asymmetric low-pass runs only for a single routed voice whose waveform bits
// (control byte bits 4..7) form 0..4: none, triangle, sawtooth, both, or pulse alone.
uint8_t voice_asymmetric(const SidVoice& voice)
{
    return (voice.prev_control & 0xF0) <= 0x40 ? 1 : 0;
}

} // namespace

int16_t* engine_render_frame(SidEngine* engine)
{
    // Filter entry: cutoff (16-bit little-endian), mode byte, routing byte.
    const uint8_t* filter_entry = engine->image + engine->filter_cursor;
    const int32_t cutoff_value = filter_entry[0] | filter_entry[1] << 8;
    const uint8_t mode = filter_entry[2];
    const uint8_t routing = filter_entry[3];
    engine->filter_cursor += 4;
    const int32_t cutoff = cutoff_value > 2047 ? 2047 : cutoff_value;

    // All three frequencies first: each voice reads its sync source's phase_step.
    for (SidVoice& voice : engine->voices)
        voice_update_frequency(engine, &voice);
    if (engine->has_samples == 1)
        sample_channel_trigger(engine);
    const int32_t count = engine->samples_per_frame;
    for (SidVoice& voice : engine->voices)
        voice_render(engine, &voice, count);
    const int16_t* v1 = voice_output(&engine->voices[0]);
    const int16_t* v2 = voice_output(&engine->voices[1]);
    const int16_t* v3 = voice_output(&engine->voices[2]);

    const int32_t r = routing & 7;
    const FilterKind kind = r != 0 ? filter_by_type[(mode >> 4) & 7] : FILTER_NONE;
    // A muted voice's bits are masked off wherever it would be added; with no
    // mute every mask is all ones and each sum is the chip's own.
    const int16_t k1 = (engine->mute & 1) ? 0 : -1;
    const int16_t k2 = (engine->mute & 2) ? 0 : -1;
    const int16_t k3 = (engine->mute & 4) ? 0 : -1;
    int16_t* out = engine->frame_buffer;
    if (kind == FILTER_NONE) {
        // Unrouted, or routed through a filter type that passes the voices unchanged:
        // either way the frame is the plain sum of the three voices.
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>((v1[i] & k1) + (v2[i] & k2) + (v3[i] & k3));
    } else {
        // The filter input: the routed voices' sum, with the others' bits masked off.
        // The routing alone picks the filter and its asymmetric flag, muted or not.
        const int16_t m1 = (r & 1) ? -1 : 0;
        const int16_t m2 = (r & 2) ? -1 : 0;
        const int16_t m3 = (r & 4) ? -1 : 0;
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>((v1[i] & m1 & k1) + (v2[i] & m2 & k2) + (v3[i] & m3 & k3));
        if (kind == FILTER_LOWPASS) {
            uint8_t asymmetric = 0;
            if (r == 1)
                asymmetric = voice_asymmetric(engine->voices[0]);
            else if (r == 2)
                asymmetric = voice_asymmetric(engine->voices[1]);
            else if (r == 4)
                asymmetric = voice_asymmetric(engine->voices[2]);
            filter_lowpass(engine, out, 0, count, cutoff, asymmetric);
        } else {
            filter_bandpass(engine, out, 0, count, cutoff);
        }
        // The voices that bypass the filter.
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(out[i] + (v1[i] & ~m1 & k1) + (v2[i] & ~m2 & k2) + (v3[i] & ~m3 & k3));
    }
    if (engine->has_samples == 1)
        sample_channel_mix(engine);

    engine->current_frame += 1;
    if (engine->current_frame >= engine->frame_count)
        engine_seek(engine, engine->loop_frame);
    return out;
}
