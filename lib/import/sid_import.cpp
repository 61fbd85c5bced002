// The import pipeline; the mapping and the loop rule are described in sid_import.h.
#include "lib/import/sid_import.h"

#include "lib/import/envelope_delay.h"
#include "lib/import/frame_clock.h"
#include "lib/import/sid_emulation.h"
#include "lib/import/sid_header.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr double ENGINE_CLOCK = 982750.0; // the engine's chip cycles per second
constexpr double LOOP_MIN_SECONDS = 2.0;   // the least span of a repeat that counts as a loop

// Register offsets of the chip ($D400 + n).
constexpr int REG_CUTOFF_LO = 0x15;
constexpr int REG_CUTOFF_HI = 0x16;
constexpr int REG_ROUTING = 0x17;
constexpr int REG_MODE_VOLUME = 0x18;

// What zsid cannot carry, gathered over the whole run.
struct Losses {
    bool resonance = false;
    int volume_changes = 0;
    bool voice3_off = false;
    bool high_pass = false;
    bool notch = false;
    bool mixed_filter = false;
    bool combined_waves = false;
};

void losses_note_slice(Losses* l, const uint8_t* regs, const uint8_t* prev)
{
    l->resonance = l->resonance || (regs[REG_ROUTING] & 0xF0) != 0;
    if (prev && (regs[REG_MODE_VOLUME] & 0x0F) != (prev[REG_MODE_VOLUME] & 0x0F))
        l->volume_changes += 1;
    l->voice3_off = l->voice3_off || (regs[REG_MODE_VOLUME] & 0x80) != 0;
    if ((regs[REG_ROUTING] & 7) != 0) {
        const int type = (regs[REG_MODE_VOLUME] >> 4) & 7;
        l->notch = l->notch || type == 5;
        l->high_pass = l->high_pass || type == 4 || type == 6 || type == 7;
        l->mixed_filter = l->mixed_filter || type == 3;
    }
    for (int v = 0; v < 3; ++v) {
        const int control = regs[7 * v + 4];
        const int wave = control >> 4;
        // Pulse with triangle (5) is carried; other mixtures, with the test bit clear
        // and the gate or a release sounding, are not.
        if ((control & 0x08) == 0 && (control & 0x01) && wave != 0 && wave != 1 && wave != 2 &&
            wave != 4 && wave != 5 && wave != 8)
            l->combined_waves = true;
    }
}

std::string losses_text(const Losses& l, size_t slices, bool is_8580, int sid_chips)
{
    std::vector<std::string> items;
    if (l.resonance)
        items.push_back("resonance");
    if (l.volume_changes > int(slices / 8) && l.volume_changes > 100)
        items.push_back("volume (samples played through the volume register)");
    else if (l.volume_changes > 2)
        items.push_back("volume changes");
    if (l.voice3_off)
        items.push_back("voice 3 off");
    if (l.high_pass)
        items.push_back("high-pass filter");
    if (l.notch)
        items.push_back("notch filter");
    if (l.mixed_filter)
        items.push_back("low-pass with band-pass");
    if (l.combined_waves)
        items.push_back("combined waveforms");
    if (is_8580)
        items.push_back("8580 behaviour");
    if (sid_chips > 1)
        items.push_back(std::to_string(sid_chips - 1) + (sid_chips == 2 ? " further chip" : " further chips") +
                        " (only the first is imported)");
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

ZsidFrame frame_map(const uint8_t* regs, double clock)
{
    ZsidFrame f;
    for (int v = 0; v < 3; ++v) {
        const uint8_t* r = regs + 7 * v;
        const double freq = double(r[0] | r[1] << 8) * clock / ENGINE_CLOCK;
        f.voices[v].frequency = uint16_t(std::min(65535.0, std::floor(freq + 0.5)));
        f.voices[v].pulse = uint16_t((r[2] | r[3] << 8) & 0x0FF0);
        f.voices[v].control = r[4];
        f.voices[v].attack_decay = r[5];
        f.voices[v].sustain_release = r[6];
    }
    f.cutoff = uint16_t((regs[REG_CUTOFF_LO] & 7) | regs[REG_CUTOFF_HI] << 3);
    f.mode = regs[REG_MODE_VOLUME] & 0x70;
    f.routing = regs[REG_ROUTING] & 7;
    return f;
}

// The pulse word's width bits: the delay index and the restart flag beside them
// come from the envelope model, not from the chip's registers.
constexpr uint16_t PULSE_WIDTH_BITS = 0x0FF0;

// The registers of two frames agree (the envelope model's bits aside).
bool frame_equal(const ZsidFrame& a, const ZsidFrame& b)
{
    for (int v = 0; v < 3; ++v) {
        const ZsidVoiceFrame& x = a.voices[v];
        const ZsidVoiceFrame& y = b.voices[v];
        if (x.control != y.control || x.frequency != y.frequency ||
            (x.pulse & PULSE_WIDTH_BITS) != (y.pulse & PULSE_WIDTH_BITS) ||
            x.attack_decay != y.attack_decay || x.sustain_release != y.sustain_release)
            return false;
    }
    return a.cutoff == b.cutoff && a.mode == b.mode && a.routing == b.routing;
}

uint64_t frame_hash(const ZsidFrame& f)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t x) { h = (h ^ x) * 1099511628211ull; };
    for (const ZsidVoiceFrame& v : f.voices) {
        mix(v.control);
        mix(v.frequency);
        mix(v.pulse & PULSE_WIDTH_BITS);
        mix(v.attack_decay);
        mix(v.sustain_release);
    }
    mix(f.cutoff);
    mix(f.mode);
    mix(f.routing);
    return h;
}

// The earliest frame S, and for it the smallest period T, such that frame i equals
// frame i + T for every i from S to the end, with at least two whole periods and
// at least min_frames from S on. The earliest start, not the smallest period,
// decides: a song that repeats every T frames and is cut during a held note also
// "repeats" every frame over the held note's last frames, and looping that would
// hold the note for ever. min_frames keeps a held note at the cut of a song that
// does not repeat from passing for a loop: a few equal frames prove nothing.
//
// For every T at once: with the frames' hashes read backwards from the end, the
// Z-function at T is the number of frames that match their next period counting
// back from the end, so S = n - T - Z[T], and two periods are seen when Z[T] >= T.
// Linear in the frames, also for a long still ending, where every T up to its
// length repeats. The hashes only propose; each candidate is checked frame by frame.
// Asks stop every IMPORT_STOP_FRAMES frames of each pass; false once it says to
// give up.
bool loop_find(const std::vector<ZsidFrame>& frames, size_t min_frames, ImportStop* stop, int32_t* start,
               int32_t* period)
{
    const size_t n = frames.size();
    std::vector<uint64_t> back(n);
    for (size_t i = 0; i < n; ++i)
        back[i] = frame_hash(frames[n - 1 - i]);
    if (import_stop_check(stop))
        return false;
    std::vector<size_t> z(n, 0);
    for (size_t i = 1, l = 0, r = 0; i < n; ++i) {
        if (i % IMPORT_STOP_FRAMES == 0 && import_stop_check(stop))
            return false;
        if (i < r)
            z[i] = std::min(r - i, z[i - l]);
        while (i + z[i] < n && back[z[i]] == back[i + z[i]])
            ++z[i];
        if (i + z[i] > r) {
            l = i;
            r = i + z[i];
        }
    }
    struct Candidate {
        size_t start, period;
    };
    std::vector<Candidate> candidates;
    for (size_t t = 1; 2 * t <= n; ++t)
        if (z[t] >= t && t + z[t] >= min_frames)
            candidates.push_back({n - t - z[t], t});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.start != b.start ? a.start < b.start : a.period < b.period;
    });
    size_t compared = 0;
    for (const Candidate& c : candidates) {
        bool equal = true;
        for (size_t i = c.start; equal && i + c.period < n; ++i) {
            if (++compared % IMPORT_STOP_FRAMES == 0 && import_stop_check(stop))
                return false;
            equal = frame_equal(frames[i], frames[i + c.period]);
        }
        if (equal) {
            *start = int32_t(c.start);
            *period = int32_t(c.period);
            return true;
        }
    }
    return false;
}

// How far the frames made so far play as they are, whatever loop the search at the
// end finds. A loop from S with period T replaces the frames from S + T on with those
// of its first pass, whose envelope delays may differ; it needs frame j to equal
// frame j + T from S to the end. A frame H is certain once, for every T up to H, some
// frame k >= H already differs from frame k - T: no loop can then end at or before H.
// Equal hashes count as equal frames, which errs on the safe side. Periods are
// followed up to a bound that grows with the frames made, far beyond where playing
// stands while the emulation runs ahead of it.
struct LoopBound {
    std::vector<uint64_t> hashes;     // of every frame made
    std::vector<int64_t> last_break;  // [T]: the last frame k with frame k != frame k - T
    size_t certain = 0;               // frames certain so far
};

constexpr size_t LOOP_BOUND_BASE = 3000; // periods followed at least, frames
constexpr size_t LOOP_BOUND_SHARE = 16;  // and one in this many of the frames made

void loop_bound_add(LoopBound* b, const ZsidFrame& frame)
{
    const size_t k = b->hashes.size();
    b->hashes.push_back(frame_hash(frame));
    const size_t periods = std::min(k, LOOP_BOUND_BASE + k / LOOP_BOUND_SHARE);
    if (b->last_break.size() < periods + 1)
        b->last_break.resize(periods + 1, -1);
    const uint64_t h = b->hashes[k];
    const uint64_t* before = b->hashes.data() + k;
    int64_t* last = b->last_break.data();
    for (size_t t = 1; t <= periods; ++t)
        if (before[-ptrdiff_t(t)] != h)
            last[t] = int64_t(k);
}

size_t loop_bound_certain(LoopBound* b)
{
    int64_t least = INT64_MAX;
    size_t h = 0;
    for (size_t t = 1; t < b->last_break.size(); ++t) {
        least = std::min(least, b->last_break[t]);
        if (least < int64_t(t))
            break;
        h = t;
    }
    b->certain = std::max(b->certain, h);
    return b->certain;
}

// One import's conversion, frame by frame as the emulation's slices come: the
// clock from the first CLOCK_SECONDS, then each frame once every slice that can
// belong to it is in, its late envelope starts placed at once.
struct Conversion {
    const SidHeader* header = nullptr;
    const SidImportOptions* options = nullptr;
    ImportStop* stop = nullptr;
    SidImport* im = nullptr;
    bool clock_known = false;
    FrameClock clock;
    int64_t wanted = 0;      // frames to make
    bool ended = false;      // the emulation stopped early: no more frames
    std::vector<ZsidFrame> frames;
    Losses losses;
    uint8_t state[25] = {};
    size_t next = 0;         // the next slice to take
    EnvelopeDelays delays;
    LoopBound bound;
};

// The frame period and phase are taken from the slices of the first seconds alone,
// so that the first frames can be made, and played, while the emulation runs on.
constexpr double CLOCK_SECONDS = 6.0;

bool import_stopped(SidImport* im)
{
    im->stopped = true;
    im->error = "the import was stopped";
    return false;
}

// Makes every frame the slices so far complete (all of them once final: the
// emulation has ended); false when the stop asks to give up.
bool conversion_advance(Conversion* c, const SidEmulation& run, bool final)
{
    SidImport* im = c->im;
    if (!c->clock_known) {
        const int64_t limit = int64_t(CLOCK_SECONDS * run.clock);
        if (!final && (run.slices.empty() || run.slices.back().end_cycle <= limit))
            return true;
        SidEmulation prefix;
        prefix.clock = run.clock;
        size_t count = 0;
        while (count < run.slices.size() && run.slices[count].end_cycle <= limit)
            ++count;
        prefix.slices.assign(run.slices.begin(), run.slices.begin() + ptrdiff_t(count));
        const int64_t vbi = frame_clock_vbi_period(im->ntsc);
        c->clock = frame_clock_find(prefix, im->timed_by_tune ? 0 : vbi, im->ntsc, c->stop);
        if (import_stop_check(c->stop))
            return import_stopped(im);
        im->period = c->clock.period;
        im->period_found = c->clock.found;
        c->wanted = int64_t(std::ceil(c->options->seconds * run.clock / double(c->clock.period)));
        c->frames.reserve(size_t(c->wanted));
        c->bound.hashes.reserve(size_t(c->wanted));
        c->clock_known = true;
    }
    const FrameClock& clock = c->clock;
    const size_t made_before = c->frames.size();
    // Frames: frame k holds the registers of the last slice that ends at or before
    // boundary k + 1. Boundary 0 lies before the first call.
    for (int64_t k = int64_t(c->frames.size()); k < c->wanted && !c->ended; ++k) {
        const int64_t boundary = clock.first + (k + 1) * clock.period;
        if (c->next == run.slices.size()) {
            if (final)
                c->ended = true; // the emulation stopped early
            break;
        }
        if (!final && run.slices.back().end_cycle <= boundary)
            break; // later slices may still end before the boundary
        if (k % IMPORT_STOP_FRAMES == 0 && import_stop_check(c->stop))
            return import_stopped(im);
        EnvelopeFrame ef;
        ef.frame_cycle = clock.first + k * clock.period;
        ef.call_cycle = ef.frame_cycle;
        bool changed = false;
        for (int v = 0; v < 3; ++v)
            ef.gate_dropped[v] = false;
        uint8_t* state = c->state;
        const uint8_t gate_before[3] = {uint8_t(state[4] & 1), uint8_t(state[11] & 1), uint8_t(state[18] & 1)};
        while (c->next < run.slices.size() && run.slices[c->next].end_cycle <= boundary) {
            const size_t next = c->next;
            const uint8_t* regs = run.slices[next].regs;
            if (k == 0 && !changed && std::memcmp(regs, state, sizeof c->state) != 0) {
                // The init's writes, and the first call's with them, come once the
                // machine has started, off the grid of the later calls: they began
                // after the previous slice ended. The later calls keep the grid,
                // which times them to each other exactly.
                changed = true;
                const int64_t after = next > 0 ? run.slices[next - 1].end_cycle : 0;
                ef.call_cycle = std::max(ef.frame_cycle, after);
            }
            losses_note_slice(&c->losses, regs, next > 0 ? run.slices[next - 1].regs : nullptr);
            for (int v = 0; v < 3; ++v)
                if ((regs[7 * v + 4] & 1) == 0)
                    ef.gate_dropped[v] = true;
            std::memcpy(state, regs, sizeof c->state);
            ++c->next;
        }
        for (int v = 0; v < 3; ++v) {
            // A gate seen low inside a frame that begins and ends with it high: the
            // chip released and attacked again within the frame.
            ef.gate_dropped[v] = ef.gate_dropped[v] && gate_before[v] && (state[7 * v + 4] & 1);
        }
        std::memcpy(ef.regs, state, sizeof ef.regs);
        ZsidFrame frame = frame_map(state, run.clock);
        // The loop is found in the register stream alone (the delay bits aside): the
        // chip's late starts need not repeat with it (its rate counters keep their
        // phase across the repeat, and a period of frames is rarely a whole number
        // of the rates' periods), and the kept period carries those of its first pass.
        if (c->options->envelope_delays)
            envelope_delay_frame(&c->delays, ef, &frame);
        c->frames.push_back(frame);
        if (c->options->frames_made)
            loop_bound_add(&c->bound, frame);
    }
    if (c->options->frames_made && !final && c->frames.size() > made_before && run.sounded)
        c->options->frames_made(c->frames, std::min(c->frames.size(), loop_bound_certain(&c->bound)),
                                size_t(c->wanted));
    return true;
}

// The steps once the emulation has ended: the last frames, the loop and the tune.
bool conversion_finish(Conversion* c, const SidEmulation& run)
{
    SidImport* im = c->im;
    if (!conversion_advance(c, run, true))
        return false;
    std::vector<ZsidFrame>& frames = c->frames;
    if (frames.empty()) {
        im->error = "no sound: the emulation produced no frames";
        return false;
    }
    int32_t loop_start = 0;
    int32_t loop_period = 0;
    const size_t min_frames = size_t(std::ceil(LOOP_MIN_SECONDS * run.clock / double(c->clock.period)));
    if (import_stop_check(c->stop))
        return import_stopped(im);
    const bool looped = loop_find(frames, min_frames, c->stop, &loop_start, &loop_period);
    im->delayed_starts = c->delays.placed;
    if (import_stop_check(c->stop))
        return import_stopped(im);
    if (looped) {
        frames.resize(size_t(loop_start) + size_t(loop_period));
        im->looped = true;
        im->loop_period = loop_period;
        im->tune.loop_frame = loop_start;
    }

    const SidHeader& header = *c->header;
    im->lost = losses_text(c->losses, run.slices.size(), sid_header_is_8580(header),
                           std::max(run.sid_chips, int(header.sid_chips)));
    ZsidTune& tune = im->tune;
    tune.flags = 0; // the 50 Hz frame of 19655 engine cycles is never exact
    tune.timer = sid_import_timer(c->clock.period, im->ntsc);
    tune.title = header.title;
    tune.composer = header.author;
    tune.copyright = header.released;
    tune.frames = std::move(frames);
    if (c->options->progress)
        c->options->progress(1.0);
    return true;
}

void conversion_begin(Conversion* c, const SidHeader& header, const SidImportOptions& options, ImportStop* stop,
                      SidImport* im)
{
    c->header = &header;
    c->options = &options;
    c->stop = stop;
    c->im = im;
    im->songs = header.songs;
    im->song = options.song == 0 ? header.start_song : options.song;
    im->ntsc = sid_header_is_ntsc(header);
    im->timed_by_tune = sid_header_song_timed_by_tune(header, im->song);
}

bool import_run(const uint8_t* bytes, size_t size, const SidImportOptions& options, SidImport* im)
{
    SidHeader header;
    const int parsed = sid_header_parse(bytes, size, &header);
    if (parsed != SID_HEADER_OK) {
        im->error = sid_header_result_text(parsed);
        return false;
    }
    im->songs = header.songs;
    im->song = options.song == 0 ? header.start_song : options.song;
    if (im->song > header.songs) {
        im->error = "subtune " + std::to_string(im->song) + " out of range: the tune has " +
                    std::to_string(header.songs) + (header.songs == 1 ? " song" : " songs");
        return false;
    }
    if (!(options.seconds > 0)) {
        im->error = "the length must be above 0 seconds";
        return false;
    }
    im->ntsc = sid_header_is_ntsc(header);

    ImportStop stop{options.stop};
    Conversion conversion;
    conversion_begin(&conversion, header, options, &stop, im);
    SidEmulationInput input;
    input.bytes = bytes;
    input.size = size;
    input.song = im->song;
    input.ntsc = im->ntsc;
    // Room for the last frame's boundary, which may lie up to two periods late.
    input.seconds = options.seconds + 3.0 * 40000 / PAL_CLOCK;
    input.silence_limit = options.silence_limit;
    input.stop = &stop;
    // Frames are made as the slices come only for a caller that takes them so:
    // the result is the same either way.
    bool converting = true;
    if (options.frames_made)
        input.slices_added = [&](const SidEmulation& run) {
            if (converting && !conversion_advance(&conversion, run, false)) {
                converting = false;
                stop.stopped = true;
            }
        };
    SidEmulation run;
    if (!sid_emulation_run(input, &run)) {
        im->error = run.error;
        im->stopped = run.given_up;
        return false;
    }
    if (!converting)
        return import_stopped(im);
    if (options.progress)
        options.progress(0.8);
    return conversion_finish(&conversion, run);
}

} // namespace

bool sid_import_convert(const SidHeader& header, const SidEmulation& run, const SidImportOptions& options,
                        SidImport* im)
{
    ImportStop stop{options.stop};
    Conversion conversion;
    conversion_begin(&conversion, header, options, &stop, im);
    return conversion_finish(&conversion, run);
}

bool sid_import(const uint8_t* bytes, size_t size, const SidImportOptions& options, SidImport* import)
{
    *import = SidImport();
    try {
        return import_run(bytes, size, options, import);
    } catch (const std::exception& e) {
        import->error = std::string("the import failed: ") + e.what();
    } catch (...) {
        import->error = "the import failed";
    }
    return false;
}

uint16_t sid_import_timer(int64_t period, bool ntsc)
{
    const double clock = ntsc ? NTSC_CLOCK : PAL_CLOCK;
    return uint16_t(std::min(65535.0, std::floor(double(period) * ENGINE_CLOCK / clock + 0.5)));
}

bool sid_import_songs(const uint8_t* bytes, size_t size, unsigned* songs, unsigned* start_song, std::string* why)
{
    SidHeader header;
    const int parsed = sid_header_parse(bytes, size, &header);
    if (parsed != SID_HEADER_OK) {
        *why = sid_header_result_text(parsed);
        return false;
    }
    *songs = header.songs;
    *start_song = header.start_song;
    return true;
}
