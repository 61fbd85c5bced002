// make_demo_tunes: composes the example tunes committed in examples/.
//
//   make_demo_tunes [DIR]   writes DIR/demo.zsid and DIR/short60.zsid (DIR: examples)
//
// demo.zsid is a piece in A minor at 125 beats per minute, 50 Hz frames, a sixteenth
// note lasting 6 frames: intro, theme, a sync-lead bridge, a ring-modulated interlude,
// the theme again and a noise riser that leads back to the theme (the loop frame).
// Bass, arpeggiated chords and melody are played by the three voices, the drums by
// the sample channel from 4-bit samples synthesised here. Along the way it uses every
// waveform, sync, ring modulation, envelope start delays and the restart and clear
// flags, and low-pass and band-pass sweeps whose routing changes with the sections.
//
// short60.zsid is a short fanfare whose frame length is the timer value 16379 chip
// cycles (60 Hz), without the 50 Hz flag, and without samples.
//
// Everything is computed from fixed tables; the output is the same on every run.
#include "lib/tune/zsid_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double CHIP_CLOCK_HZ = 982750.0;
constexpr double PI = std::numbers::pi;

// Control bytes: waveform in the high nibble, then test, ring, sync, gate.
constexpr uint8_t GATE = 0x01;
constexpr uint8_t SYNC = 0x02;
constexpr uint8_t RING = 0x04;
constexpr uint8_t TRIANGLE = 0x10;
constexpr uint8_t SAWTOOTH = 0x20;
constexpr uint8_t PULSE = 0x40;
constexpr uint8_t PULSE_TRIANGLE = 0x50;
constexpr uint8_t NOISE = 0x80;

// Pulse word: delay index in bits 0-3, width in 4-11, envelope restart 12, clear 13.
constexpr uint16_t RESTART = 0x1000;
constexpr uint16_t CLEAR = 0x2000;

// Filter mode byte: type in bits 4-6.
constexpr uint8_t LOWPASS = 0x10;
constexpr uint8_t BANDPASS = 0x20;

// The frequency value of a MIDI note (69 = A4 = 440 Hz), plus cents of detune:
// f = value * CHIP_CLOCK / 2^24.
uint16_t note_frequency(double note)
{
    const double hz = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    return uint16_t(std::clamp(std::lround(hz * 16777216.0 / CHIP_CLOCK_HZ), 0L, 65535L));
}

// "C4" .. "B7", with "#" or "b": the MIDI note number; -1 for a rest ("-").
int note_parse(const std::string& name)
{
    if (name == "-")
        return -1;
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int note = semitones[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#')
        ++note, ++at;
    else if (name[at] == 'b')
        --note, ++at;
    return note + 12 * (std::stoi(name.substr(at)) + 1);
}

struct Note {
    int start;  // in steps (sixteenths)
    int length; // in steps
    int pitch;  // MIDI note
};

// "E5:4 A5:2 - :2 ...": notes with lengths in steps, from step start on.
std::vector<Note> phrase_parse(const std::string& text, int start)
{
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    int step = start;
    while (in >> token) {
        const size_t colon = token.find(':');
        const int pitch = note_parse(token.substr(0, colon));
        const int length = std::stoi(token.substr(colon + 1));
        if (pitch >= 0)
            notes.push_back({step, length, pitch});
        step += length;
    }
    return notes;
}

// One voice's register values over the whole tune, and which frames a part wrote;
// unwritten frames carry the last note on with the gate off, so releases ring out
// on the same waveform and pitch.
struct VoiceTrack {
    std::vector<ZsidVoiceFrame> frames;
    std::vector<bool> written;
    explicit VoiceTrack(size_t count) : frames(count), written(count, false) {}
    ZsidVoiceFrame& at(int frame)
    {
        written[size_t(frame)] = true;
        return frames[size_t(frame)];
    }
    void carry_forward()
    {
        for (size_t k = 1; k < frames.size(); ++k) {
            if (written[k])
                continue;
            ZsidVoiceFrame f = frames[k - 1];
            f.control &= uint8_t(~GATE);
            f.pulse &= 0x0FF0; // delays and flags act once, on the frame that carries them
            frames[k] = f;
        }
    }
};

struct Instrument {
    uint8_t waveform;
    uint8_t attack_decay;
    uint8_t sustain_release;
    int release_frames;     // gate off this many frames before the note ends
    double vibrato_depth;   // in semitones, reached after vibrato_delay frames
    int vibrato_delay;
    uint16_t width;         // pulse width 0..4080
    int width_sweep;        // width change per frame (pulse widths wrap inside 0x200..0xE00)
};

// A note on a voice: gate on from its first frame (with the envelope's start delay
// and flags there), vibrato once it has sounded a while, gate off near its end.
void note_play(VoiceTrack* track, const Instrument& instrument, int frame0, int frames, double pitch,
               uint16_t first_frame_flags, uint8_t extra_control = 0)
{
    for (int k = 0; k < frames; ++k) {
        ZsidVoiceFrame& f = track->at(frame0 + k);
        double vibrato = 0;
        if (instrument.vibrato_depth > 0 && k >= instrument.vibrato_delay) {
            const double grow = std::min(1.0, (k - instrument.vibrato_delay) / 25.0);
            vibrato = instrument.vibrato_depth * grow * std::sin(k * 2.0 * PI / 7.0);
        }
        f.frequency = note_frequency(pitch + vibrato);
        const bool gate = k < frames - instrument.release_frames;
        f.control = uint8_t(instrument.waveform | extra_control | (gate ? GATE : 0));
        int width = instrument.width + instrument.width_sweep * k;
        width = 0x200 + ((width - 0x200) % 0xC00 + 0xC00) % 0xC00;
        f.pulse = uint16_t((width & 0x0FF0) | (k == 0 ? first_frame_flags : 0));
        f.attack_decay = instrument.attack_decay;
        f.sustain_release = instrument.sustain_release;
    }
}

// ---- the sample channel's drums

// 4-bit samples, two to a byte, high nibble first; a nibble n plays as n - 8.
struct SampleBank {
    std::vector<uint8_t> data;
    struct Sample {
        uint16_t start, end, period;
    };
    uint32_t noise = 12345;

    double noise_next()
    {
        noise = noise * 1103515245u + 12345u;
        return double((noise >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }

    // Quantises values in -1..1 to nibbles and appends them, padded with silence to
    // whole bytes and ending in two silent nibbles.
    Sample add(const std::vector<double>& values, uint16_t period)
    {
        std::vector<uint8_t> nibbles;
        for (double v : values)
            nibbles.push_back(uint8_t(std::clamp(std::lround(8.0 + v * 7.49), 0L, 15L)));
        nibbles.push_back(8);
        nibbles.push_back(8);
        if (nibbles.size() % 2)
            nibbles.push_back(8);
        const uint16_t start = uint16_t(data.size());
        for (size_t i = 0; i < nibbles.size(); i += 2)
            data.push_back(uint8_t(nibbles[i] << 4 | nibbles[i + 1]));
        return {start, uint16_t(data.size()), period};
    }
};

struct Drums {
    SampleBank::Sample silence, kick, snare, hat, open_hat;
};

Drums drums_make(SampleBank* bank)
{
    Drums d;
    // Byte 0 is silence: frame 0 starts it at half level, so the channel's first
    // step (which plays a zero nibble) is as quiet as it can be.
    bank->data.push_back(0x88);
    d.silence = {0, 1, 30};
    const uint16_t low_period = 123;  // 7990 nibbles per second
    const uint16_t high_period = 62;  // 15851 nibbles per second
    const double low_rate = CHIP_CLOCK_HZ / low_period;
    const double high_rate = CHIP_CLOCK_HZ / high_period;

    std::vector<double> v;
    // Kick: a sine falling from 180 Hz to 48 Hz, with a short click.
    double phase = 0;
    for (int i = 0; i < int(0.20 * low_rate); ++i) {
        const double t = i / low_rate;
        phase += 2 * PI * (48 + 132 * std::exp(-t / 0.025)) / low_rate;
        v.push_back(std::exp(-t / 0.08) * std::sin(phase) + (t < 0.004 ? 0.4 * bank->noise_next() : 0));
    }
    d.kick = bank->add(v, low_period);
    // Snare: a 190 Hz body under a longer burst of noise.
    v.clear();
    for (int i = 0; i < int(0.22 * low_rate); ++i) {
        const double t = i / low_rate;
        v.push_back(0.55 * std::exp(-t / 0.035) * std::sin(2 * PI * 190 * t) +
                    0.75 * std::exp(-t / 0.06) * bank->noise_next());
    }
    d.snare = bank->add(v, low_period);
    // Hi-hats: noise through a first difference (a crude high-pass).
    for (int which = 0; which < 2; ++which) {
        v.clear();
        const double length = which ? 0.35 : 0.045;
        const double decay = which ? 0.11 : 0.012;
        double previous = 0;
        for (int i = 0; i < int(length * high_rate); ++i) {
            const double n = bank->noise_next();
            v.push_back(0.6 * std::exp(-i / high_rate / decay) * (n - previous));
            previous = n;
        }
        (which ? d.open_hat : d.hat) = bank->add(v, high_period);
    }
    return d;
}

void drum_hit(ZsidFrame* frame, const SampleBank::Sample& sample, bool full_level)
{
    frame->sample_command = full_level ? 255 : 246;
    frame->sample_start = sample.start;
    frame->sample_end = sample.end;
    frame->sample_period = sample.period;
}

// ---- the demo

constexpr int STEP = 6;          // frames per sixteenth
constexpr int BAR = 16 * STEP;   // 96 frames, 1.92 s

enum Section { INTRO, THEME, BRIDGE, INTERLUDE, THEME_AGAIN, RISER };
struct SectionSpan {
    Section section;
    int bars;
};
constexpr SectionSpan demo_form[] = {{INTRO, 4},      {THEME, 16},      {BRIDGE, 8},
                                     {INTERLUDE, 8},  {THEME_AGAIN, 8}, {RISER, 4}};

// Chords as MIDI roots and qualities, one per bar.
struct Chord {
    int root;   // MIDI note of the root in the bass octave
    bool minor;
};

const Chord chord_am{45, true}, chord_f{41, false}, chord_c{48, false}, chord_g{43, false},
    chord_em{40, true}, chord_dm{38, true}, chord_e{40, false};

Chord demo_chord(Section section, int bar)
{
    static const Chord theme[4] = {chord_am, chord_f, chord_c, chord_g};
    static const Chord bridge[8] = {chord_f, chord_g, chord_em, chord_am, chord_f, chord_g, chord_e, chord_e};
    static const Chord interlude[4] = {chord_dm, chord_am, chord_f, chord_e};
    switch (section) {
    case BRIDGE: return bridge[bar % 8];
    case INTERLUDE: return interlude[bar % 4];
    case RISER: return chord_am;
    default: return theme[bar % 4];
    }
}

const char* const theme_melody[2] = {
    "E5:4 A5:2 G5:2 E5:4 D5:2 C5:2  C5:6 A4:2 C5:4 D5:4  E5:4 G5:4 E5:2 D5:2 C5:4  D5:8 B4:4 G4:4 "
    "E5:4 A5:2 B5:2 C6:4 B5:2 A5:2  A5:6 G5:2 F5:4 E5:4  G5:4 E5:4 C5:2 D5:2 E5:4  D5:12 -:4",
    "E5:4 A5:2 G5:2 E5:4 D5:2 C5:2  C5:6 A4:2 C5:4 D5:4  E5:4 G5:4 E5:2 D5:2 C5:4  D5:8 E5:4 G5:4 "
    "A5:4 C6:2 B5:2 A5:4 G5:2 E5:2  F5:6 E5:2 D5:4 C5:4  E5:4 D5:4 C5:2 B4:2 C5:4  B4:8 D5:4 E5:4",
};
const char* const bridge_melody =
    "A5:8 C6:4 A5:4  B5:8 D6:4 B5:4  G5:6 B5:2 E6:8  C6:4 B5:4 A5:8 "
    "F5:4 A5:4 C6:4 F6:4  D6:8 B5:4 G5:4  G#5:8 B5:4 E6:4  E6:12 -:4";
const char* const interlude_melody =
    "F5:8 E5:4 D5:4  E5:12 C5:4  A5:8 G5:4 F5:4  G#5:8 E5:8 "
    "D6:8 C6:4 A5:4  C6:8 B5:4 A5:4  A5:6 B5:2 C6:8  B5:8 G#5:8";

// Chord tones above the root: root, third, fifth.
void chord_tones(const Chord& chord, int tones[3])
{
    tones[0] = chord.root;
    tones[1] = chord.root + (chord.minor ? 3 : 4);
    tones[2] = chord.root + 7;
}

ZsidTune demo_compose()
{
    int total_bars = 0;
    for (const SectionSpan& s : demo_form)
        total_bars += s.bars;
    const int total = total_bars * BAR;

    ZsidTune tune;
    tune.title = "Tarnwell Demo: Night Shift";
    tune.composer = "Tarnwell developers";
    tune.copyright = "2026 Tarnwell developers, free to share";
    tune.flags = 0x03; // samples, 50 Hz
    tune.frames.resize(size_t(total));

    SampleBank bank;
    const Drums drums = drums_make(&bank);
    VoiceTrack bass{size_t(total)}, chords{size_t(total)}, lead{size_t(total)};

    const Instrument bass_saw{SAWTOOTH, 0x08, 0xA6, 1, 0, 0, 0x800, 0};
    const Instrument bass_pulse{PULSE, 0x08, 0x96, 1, 0, 0, 0x600, 24};
    const Instrument arp_pulse{PULSE, 0x07, 0x00, 0, 0, 0, 0x400, 20};
    const Instrument arp_pulse_triangle{PULSE_TRIANGLE, 0x08, 0x00, 0, 0, 0, 0x300, 0};
    const Instrument lead_triangle{TRIANGLE, 0x18, 0xC9, 1, 0.25, 12, 0x800, 0};
    const Instrument lead_pulse_triangle{PULSE_TRIANGLE, 0x29, 0xA9, 1, 0.2, 14, 0x500, 0};
    const Instrument sync_lead{SAWTOOTH, 0x18, 0xC8, 1, 0.15, 16, 0x800, 0};
    const Instrument sync_source{SAWTOOTH, 0x00, 0x00, 1 << 20, 0.15, 16, 0x800, 0}; // never gated
    const Instrument bell{TRIANGLE, 0x0B, 0x0A, 0, 0, 0, 0x800, 0};
    const Instrument pad{TRIANGLE, 0x8A, 0x9B, 2, 0, 0, 0x800, 0};
    const Instrument riser{NOISE, 0xD0, 0xF4, 0, 0, 0, 0x800, 0};

    int bar0 = 0; // first bar of the section
    for (const SectionSpan& span : demo_form) {
        const Section section = span.section;
        for (int b = 0; b < span.bars; ++b) {
            const int bar = bar0 + b;
            const int f0 = bar * BAR;
            const Chord chord = demo_chord(section, b);
            int tones[3];
            chord_tones(chord, tones);

            // Bass: eighths between root and octave, a fifth as pickup; repeated notes
            // restart the envelope with the gate left on.
            if ((section != INTRO || b >= 2) && !(section == RISER && b < 3)) {
                const int pattern[8] = {0, 12, 0, 12, 0, 12, 7, 12};
                const bool pulse_bass = section == INTERLUDE || section == BRIDGE;
                for (int e = 0; e < 8; ++e) {
                    Instrument inst = pulse_bass ? bass_pulse : bass_saw;
                    inst.release_frames = e % 2; // odd eighths end with a frame of release
                    note_play(&bass, inst, f0 + e * 2 * STEP, 2 * STEP, chord.root + pattern[e],
                              e % 2 ? RESTART : 0);
                }
            }

            // Chords: plucked arpeggios, a new tone every two frames, each eighth
            // restarted from level 0 (restart + clear); the off-beat eighths come a
            // little late (start delay index 6, 400 samples).
            const bool arps = section == INTRO || section == THEME || section == THEME_AGAIN ||
                              (section == RISER && b < 2);
            if (arps) {
                const Instrument& inst = section == THEME_AGAIN ? arp_pulse_triangle : arp_pulse;
                for (int e = 0; e < 8; ++e) {
                    const int start = f0 + e * 2 * STEP;
                    for (int k = 0; k < 2 * STEP; k += 2) {
                        const int tone = tones[(k / 2 + e) % 3] + 24;
                        const uint16_t flags = k == 0 ? uint16_t(RESTART | CLEAR | (e % 2 ? 6 : 0)) : 0;
                        Instrument i = inst;
                        i.width = uint16_t(0x400 + 0x600 * (0.5 + 0.5 * std::sin((start + k) * 2 * PI / 384)));
                        note_play(&chords, i, start + k, 2, tone, flags);
                    }
                }
            }
            // Bridge: voice 2 is the silent sync source at the melody's pitch (below).
            // Interlude: ring-modulated bells, voice 2 ringed by the bass on voice 1.
            if (section == INTERLUDE) {
                for (int q = 0; q < 4; ++q) {
                    const int tone = tones[(q + b) % 3] + 36;
                    note_play(&chords, bell, f0 + q * 4 * STEP, 4 * STEP, tone, RESTART, RING);
                }
            }

            // Drums.
            for (int s = 0; s < 16; ++s) {
                ZsidFrame& frame = tune.frames[size_t(f0 + s * STEP)];
                const bool busy = section == THEME_AGAIN || section == BRIDGE;
                if (section == INTRO) {
                    if (b >= 2 && s % 2 == 0)
                        drum_hit(&frame, drums.hat, false);
                    if (b == 3 && s >= 12)
                        drum_hit(&frame, drums.snare, true);
                    continue;
                }
                if (section == RISER) {
                    if (b < 3 && s % 8 == 0)
                        drum_hit(&frame, drums.kick, true);
                    if (b == 3 && (s < 8 ? s % 2 == 0 : true))
                        drum_hit(&frame, drums.snare, s >= 8);
                    continue;
                }
                if (s == 0 || s == 8 || (busy && s == 10) || (s == 14 && b % 2 == 1))
                    drum_hit(&frame, drums.kick, true);
                else if (s == 4 || s == 12)
                    drum_hit(&frame, drums.snare, true);
                else if (s % 2 == 0)
                    drum_hit(&frame, b % 4 == 3 && s == 14 ? drums.open_hat : drums.hat, false);
                else if (busy)
                    drum_hit(&frame, drums.hat, false);
            }
        }

        // Melody and the filter, section by section.
        const int s0 = bar0 * 16; // first step of the section
        const int f0 = bar0 * BAR;
        const int frames = span.bars * BAR;
        switch (section) {
        case INTRO:
            // A pad of long triangle notes on the chords' thirds, its attack delayed
            // (index 9, 600 samples) behind the arpeggio's; the low-pass opens on the
            // arpeggio.
            for (int b = 0; b < span.bars; ++b) {
                int tones[3];
                chord_tones(demo_chord(section, b), tones);
                note_play(&lead, pad, f0 + b * BAR, BAR, tones[1] + 12, 9);
            }
            for (int k = 0; k < frames; ++k) {
                ZsidFrame& f = tune.frames[size_t(f0 + k)];
                f.routing = 0x02;
                f.mode = LOWPASS;
                f.cutoff = uint16_t(60 + 700.0 * k / frames + 40 * std::sin(k * 2 * PI / 48));
            }
            break;
        case THEME:
        case THEME_AGAIN: {
            for (int round = 0; round < span.bars / 8; ++round)
                for (const Note& n : phrase_parse(theme_melody[(round + (section == THEME_AGAIN)) % 2],
                                                  s0 + round * 128))
                    note_play(&lead, section == THEME ? lead_triangle : lead_pulse_triangle,
                              n.start * STEP, n.length * STEP, n.pitch, 0);
            // The low-pass on the bass opens with each note and closes again.
            for (int k = 0; k < frames; ++k) {
                ZsidFrame& f = tune.frames[size_t(f0 + k)];
                f.routing = 0x01;
                f.mode = LOWPASS;
                const int in_note = k % (2 * STEP);
                const double open = section == THEME ? 380 : 520;
                f.cutoff = uint16_t(160 + open * std::exp(-in_note / 4.0));
            }
            break;
        }
        case BRIDGE:
            // Sync lead: voice 2 runs at the melody's pitch with its gate off (silent,
            // its oscillator still turns); voice 3, synced to it, sweeps from a fifth to
            // two octaves above, so the pitch stays and the timbre moves.
            for (const Note& n : phrase_parse(bridge_melody, s0)) {
                const int start = n.start * STEP;
                const int length = n.length * STEP;
                note_play(&chords, sync_source, start, length, n.pitch, 0);
                note_play(&lead, sync_lead, start, length, n.pitch, 0, SYNC);
                for (int k = 0; k < length; ++k) {
                    const double sweep = 7 + 17 * (0.5 - 0.5 * std::cos(std::min(1.0, k / 36.0) * PI));
                    lead.frames[size_t(start + k)].frequency = note_frequency(n.pitch + sweep);
                }
            }
            for (int k = 0; k < frames; ++k) {
                ZsidFrame& f = tune.frames[size_t(f0 + k)];
                f.routing = 0x01;
                f.mode = LOWPASS;
                f.cutoff = uint16_t(260 + 200 * std::exp(-(k % (2 * STEP)) / 5.0));
            }
            break;
        case INTERLUDE:
            for (const Note& n : phrase_parse(interlude_melody, s0))
                note_play(&lead, lead_pulse_triangle, n.start * STEP, n.length * STEP, n.pitch - 12, 0);
            // Band-pass sweeps: bells and melody together, then the bells alone, then
            // the melody alone.
            for (int k = 0; k < frames; ++k) {
                ZsidFrame& f = tune.frames[size_t(f0 + k)];
                const int bar = k / BAR;
                f.routing = bar < 4 ? 0x06 : bar < 6 ? 0x02 : 0x04;
                f.mode = BANDPASS;
                f.cutoff = uint16_t(420 + 300 * std::sin(k * 2 * PI / (2 * BAR)));
            }
            break;
        case RISER:
            // Noise on voice 1, rising in pitch and through a band-pass that opens, over
            // an A held on the lead; the last bar is a snare roll back into the theme.
            for (int k = 0; k < 3 * BAR; ++k) {
                ZsidVoiceFrame& v = bass.at(f0 + k);
                v = ZsidVoiceFrame{};
                v.control = uint8_t(NOISE | GATE);
                v.frequency = uint16_t(3000 + 40000.0 * k / (3 * BAR));
                v.attack_decay = riser.attack_decay;
                v.sustain_release = riser.sustain_release;
                v.pulse = 0x0800;
            }
            note_play(&lead, lead_triangle, f0, 3 * BAR, 69, 0);
            for (int k = 0; k < frames; ++k) {
                ZsidFrame& f = tune.frames[size_t(f0 + k)];
                f.routing = 0x01;
                f.mode = k < 3 * BAR ? BANDPASS : LOWPASS;
                f.cutoff = uint16_t(k < 3 * BAR ? 250 + 650.0 * k / (3 * BAR) : 300);
            }
            break;
        }
        bar0 += span.bars;
    }
    bass.carry_forward();
    chords.carry_forward();
    lead.carry_forward();
    for (int k = 0; k < total; ++k) {
        ZsidFrame& f = tune.frames[size_t(k)];
        f.voices[0] = bass.frames[size_t(k)];
        f.voices[1] = chords.frames[size_t(k)];
        f.voices[2] = lead.frames[size_t(k)];
    }
    drum_hit(&tune.frames[0], drums.silence, false);
    tune.loop_frame = 4 * BAR; // the theme, after the intro
    tune.sample_data = bank.data;
    return tune;
}

// ---- the 60 Hz fanfare

ZsidTune short60_compose()
{
    constexpr int step = 7;        // frames per sixteenth at 60 Hz: about 129 beats per minute
    constexpr int bar = 16 * step; // 112 frames
    constexpr int bars = 8;
    ZsidTune tune;
    tune.title = "Tarnwell Fanfare at Sixty";
    tune.composer = "Tarnwell developers";
    tune.copyright = "2026 Tarnwell developers, free to share";
    tune.flags = 0x04;  // 60 Hz mark, frame length from the timer
    tune.timer = 16379; // CHIP_CLOCK / 60
    tune.frames.resize(size_t(bars * bar));
    VoiceTrack bass(tune.frames.size()), chords(tune.frames.size()), lead(tune.frames.size());

    const Chord progression[bars] = {chord_c, chord_g, chord_am, chord_f, chord_c, chord_g, chord_f, chord_c};
    const Instrument bass_inst{SAWTOOTH, 0x07, 0x95, 1, 0, 0, 0x800, 0};
    const Instrument arp_inst{PULSE, 0x08, 0x00, 0, 0, 0, 0x600, 16};
    const Instrument lead_inst{PULSE, 0x19, 0xA8, 2, 0.2, 14, 0x300, 8};
    for (int b = 0; b < bars; ++b) {
        int tones[3];
        chord_tones(progression[b], tones);
        for (int q = 0; q < 4; ++q)
            note_play(&bass, bass_inst, b * bar + q * 4 * step, 4 * step, tones[0] + (q % 2 ? 12 : 0), 0);
        for (int k = 0; k < bar; k += 2)
            note_play(&chords, arp_inst, b * bar + k, 2, tones[(k / 2) % 3] + 24,
                      k % (4 * step) == 0 ? uint16_t(RESTART | CLEAR) : 0);
    }
    const char* melody =
        "C5:4 E5:4 G5:8  B4:4 D5:4 G5:8  A5:4 G5:4 E5:4 C5:4  F5:12 A5:4 "
        "G5:4 E5:4 C6:8  B5:4 A5:4 G5:8  A5:4 F5:4 D5:4 B4:4  C5:16";
    for (const Note& n : phrase_parse(melody, 0))
        note_play(&lead, lead_inst, n.start * step, n.length * step, n.pitch, 0);
    bass.carry_forward();
    chords.carry_forward();
    lead.carry_forward();
    for (size_t k = 0; k < tune.frames.size(); ++k) {
        ZsidFrame& f = tune.frames[k];
        f.voices[0] = bass.frames[k];
        f.voices[1] = chords.frames[k];
        f.voices[2] = lead.frames[k];
        f.routing = 0x02; // the arpeggio through a slowly opening low-pass
        f.mode = LOWPASS;
        f.cutoff = uint16_t(200 + 500.0 * double(k) / double(tune.frames.size()));
    }
    return tune;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: make_demo_tunes [DIR]   writes DIR/demo.zsid and DIR/short60.zsid\n");
        return 2;
    }
    const std::string dir = argc == 2 ? argv[1] : "examples";
    const struct {
        const char* name;
        ZsidTune tune;
    } outputs[] = {{"demo.zsid", demo_compose()}, {"short60.zsid", short60_compose()}};
    for (const auto& out : outputs) {
        const std::string path = dir + "/" + out.name;
        if (!zsid_write(path.c_str(), out.tune)) {
            std::fprintf(stderr, "make_demo_tunes: %s: cannot write the file\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu frames\n", path.c_str(), out.tune.frames.size());
    }
    return 0;
}
