#include "support/busy_tune.h"

ZsidTune busy_tune(int frame_count)
{
    ZsidTune tune;
    tune.title = "Busy Test";
    tune.composer = "Tarnwell Tests";
    tune.copyright = "2026 Tarnwell";
    tune.flags = 0x03; // samples, 50 Hz
    tune.loop_frame = frame_count / 3;
    // 6000 bytes of a slow zigzag in nibbles, two nibbles per byte, high first.
    tune.sample_data.resize(6000);
    for (size_t i = 0; i < tune.sample_data.size(); ++i) {
        const int hi = int(i * 3 % 16);
        const int lo = int((i * 3 + 7) % 16);
        tune.sample_data[i] = uint8_t(hi << 4 | lo);
    }
    tune.frames.resize(size_t(frame_count));
    for (int k = 0; k < frame_count; ++k) {
        ZsidFrame& f = tune.frames[size_t(k)];
        // Control: waveform in bits 4..7, ring 0x04, sync 0x02, gate 0x01. The gate
        // drops for two frames in every 24 so that releases and attacks recur.
        const uint8_t gate = (k % 24) < 22 ? 0x01 : 0x00;
        const uint8_t voice2 = (k / 30) % 4 == 3 ? 0x80 : 0x20;            // noise spells
        const uint8_t voice3 = (k / 20) % 3 == 1 ? 0x14 : (k / 20) % 3 == 2 ? 0x12 : 0x10;
        const uint8_t waveforms[3] = {0x40, voice2, voice3};
        for (int v = 0; v < 3; ++v) {
            ZsidVoiceFrame& voice = f.voices[v];
            voice.control = uint8_t(waveforms[v] | gate);
            voice.frequency = uint16_t(900 + 1100 * v + 97 * (k % 64));
            voice.pulse = uint16_t(((0x40 + 9 * k) & 0xFF) << 4); // width in bits 4..11
            voice.attack_decay = uint8_t(0x10 * v + 0x08);
            voice.sustain_release = 0x95;
        }
        f.cutoff = uint16_t(100 + 37 * (k % 60));
        f.mode = (k / 16) % 2 ? 0x20 : 0x10; // band-pass, low-pass
        const uint8_t routings[4] = {0x01, 0x03, 0x07, 0x04};
        f.routing = routings[(k / 8) % 4];
        if (k % 40 == 0) {
            f.sample_command = (k / 40) % 2 ? 254 : 255;
            f.sample_start = uint16_t((k / 40) % 3 * 1000);
            f.sample_end = uint16_t(f.sample_start + 3000);
            f.sample_period = uint16_t(150 + 10 * (k / 40 % 5));
        }
    }
    return tune;
}

ZsidTune tune_voices_silence(ZsidTune tune, unsigned mute)
{
    for (ZsidFrame& frame : tune.frames)
        for (int v = 0; v < 3; ++v)
            if (mute & (1u << v)) {
                frame.voices[v].control &= 0xFE;   // no gate
                frame.voices[v].pulse &= 0x0FF0;   // the width alone: no delay, restart or clear
            }
    if (mute & 8) {
        tune.flags &= 0xFE;
        tune.sample_data.clear();
    }
    return tune;
}
