#include "support/sounding_tune.h"

ZsidTune sounding_tune(int frame_count)
{
    ZsidTune tune;
    tune.title = "Streaming Test";
    tune.composer = "Tarnwell Tests";
    tune.copyright = "2026 Tarnwell";
    tune.loop_frame = frame_count / 2;
    tune.frames.resize(size_t(frame_count));
    for (int k = 0; k < frame_count; ++k) {
        ZsidFrame& f = tune.frames[size_t(k)];
        // Control: waveform in bits 4..7 (sawtooth 0x20, pulse 0x40, triangle 0x10),
        // gate in bit 0. Attack 0, decay 9, sustain 10, release 0.
        const uint8_t waveforms[3] = {0x21, 0x41, 0x11};
        for (int v = 0; v < 3; ++v) {
            ZsidVoiceFrame& voice = f.voices[v];
            voice.control = waveforms[v];
            voice.frequency = uint16_t(1200 + 700 * v + 53 * k);
            voice.pulse = uint16_t(((0x80 + 24 * k) & 0xFF) << 4); // width in bits 4..11
            voice.attack_decay = 0x09;
            voice.sustain_release = 0xA0;
        }
        f.cutoff = uint16_t(300 + 7 * k % 1500);
        f.mode = 0x10;    // low-pass
        f.routing = 0x01; // voice 1 through the filter
    }
    return tune;
}
