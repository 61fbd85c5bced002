// The emulation run; what it records, and why so coarsely, is in sid_emulation.h.
#include "lib/import/sid_emulation.h"

#include "lib/import/sid_header.h"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidInfo.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>
#include <sidplayfp/builders/resid.h>
#include <sidplayfp/sidplayfp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Sample rate of the discarded sound. Low, as nothing listens; play() still runs
// one whole slice per call.
constexpr unsigned DISCARD_RATE = 8000;

// The library reports each register as last written, but a register it never saw
// written holds whatever its memory held (left over from an earlier machine in the
// same process, or a sanitizer's fill pattern). So the tune runs behind a few bytes
// of our own that first write 0, the chip's power-on value, to $D400..$D417 and then
// jump to the tune's init with the song number still in A. $D418 is left alone: the
// library's own driver sets the volume before init, and some tunes rely on it.
// The stub goes right after the tune's data, or right before it when the data
// reaches the top of memory.
constexpr uint8_t CLEAR_STUB[] = {
    0x48,             // PHA           keep the song number
    0xA9, 0x00,       // LDA #0
    0xA2, 0x17,       // LDX #$17
    0x9D, 0x00, 0xD4, // loop: STA $D400,X
    0xCA,             // DEX
    0x10, 0xFA,       // BPL loop
    0x68,             // PLA
    0x4C, 0x00, 0x00, // JMP init (filled in)
};

// The file with CLEAR_STUB as its init; *placed false and the file as it is when
// there is no room.
std::vector<uint8_t> tune_with_clear_stub(const uint8_t* bytes, size_t size, bool* placed)
{
    std::vector<uint8_t> out(bytes, bytes + size);
    *placed = false;
    SidHeader h;
    if (sid_header_parse(bytes, size, &h) != SID_HEADER_OK)
        return out;
    const size_t n = sizeof CLEAR_STUB;
    std::vector<uint8_t> stub(CLEAR_STUB, CLEAR_STUB + n);
    stub[n - 2] = uint8_t(h.init_address);
    stub[n - 1] = uint8_t(h.init_address >> 8);
    const bool embedded = h.data_offset + 2 <= size && (bytes[8] | bytes[9]) == 0;
    const size_t data_at = h.data_offset + (embedded ? 2 : 0);
    unsigned stub_address = 0;
    if (h.load_address + h.data_bytes + n <= 0x10000) {
        stub_address = h.load_address + h.data_bytes;
        out.insert(out.end(), stub.begin(), stub.end());
    } else if (h.load_address >= 0x0800 + n) {
        stub_address = unsigned(h.load_address - n);
        out.insert(out.begin() + long(data_at), stub.begin(), stub.end());
        if (embedded) {
            out[h.data_offset] = uint8_t(stub_address);
            out[h.data_offset + 1] = uint8_t(stub_address >> 8);
        } else {
            out[8] = uint8_t(stub_address >> 8);
            out[9] = uint8_t(stub_address);
        }
    } else {
        return out;
    }
    out[10] = uint8_t(stub_address >> 8);
    out[11] = uint8_t(stub_address);
    *placed = true;
    return out;
}

// Volume changes that count as samples played through the volume register.
constexpr int VOLUME_SAMPLES = 16;

// The library keeps state shared between its instances while a tune is loaded and
// while its objects are taken down (runs on several threads lost their chip writes
// without this lock); the play loop itself runs in parallel.
std::mutex setup_lock;

// One emulated computer; made and taken down under setup_lock.
struct Machine {
    std::unique_ptr<SidTune> tune;
    std::unique_ptr<ReSIDBuilder> builder;
    std::unique_ptr<sidplayfp> engine;
    bool cleared = false; // the stub clears the registers before the tune's init
    ~Machine()
    {
        std::lock_guard<std::mutex> hold(setup_lock);
        engine.reset();
        builder.reset();
        tune.reset();
    }
};

bool machine_open(const SidEmulationInput& input, SidEmulation* run, Machine* m)
{
    std::lock_guard<std::mutex> hold(setup_lock);
    const std::vector<uint8_t> bytes = tune_with_clear_stub(input.bytes, input.size, &m->cleared);
    m->tune = std::make_unique<SidTune>(bytes.data(), uint_least32_t(bytes.size()));
    if (!m->tune->getStatus()) {
        run->error = std::string("the emulation refused the tune: ") + m->tune->statusString();
        return false;
    }
    if (m->tune->selectSong(input.song) == 0 || !m->tune->getInfo()) {
        run->error = "the emulation cannot select the song";
        return false;
    }
    const SidTuneInfo* info = m->tune->getInfo();
    run->sid_chips = info->sidChips() > 0 ? info->sidChips() : 1;
    m->builder = std::make_unique<ReSIDBuilder>("import");
    m->builder->create(unsigned(run->sid_chips));
    if (!m->builder->getStatus()) {
        run->error = std::string("the chip emulation failed: ") + m->builder->error();
        return false;
    }
    m->engine = std::make_unique<sidplayfp>();
    SidConfig config = m->engine->config();
    config.frequency = DISCARD_RATE;
    config.playback = SidConfig::MONO;
    config.defaultC64Model = input.ntsc ? SidConfig::NTSC : SidConfig::PAL;
    config.forceC64Model = true;
    config.defaultSidModel = SidConfig::MOS6581;
    config.forceSidModel = true;
    config.powerOnDelay = 0;
    config.samplingMethod = SidConfig::INTERPOLATE;
    config.fastSampling = true;
    config.sidEmulation = m->builder.get();
    if (!m->engine->config(config)) {
        run->error = std::string("the emulation refused its setup: ") + m->engine->error();
        return false;
    }
    if (!m->engine->load(m->tune.get())) {
        run->error = std::string("the emulation refused the tune: ") + m->engine->error();
        return false;
    }
    return true;
}

// The chip emulation's shared tables, which the library builds on the first chip a
// process creates: some 0.3 s of CPU that no stop can break into. Once per process,
// on a thread of its own, which a stop leaves to finish while the caller gives up.
enum TablesState { TABLES_NONE, TABLES_BUILDING, TABLES_BUILT };
std::mutex tables_lock;
std::condition_variable tables_built_signal;
TablesState tables_state = TABLES_NONE;

void tables_build()
{
    try {
        ReSIDBuilder builder("prepare");
        builder.create(1);
    } catch (...) {
        // A failure here shows again, with its reason, in the first real run.
    }
    std::lock_guard<std::mutex> hold(tables_lock);
    tables_state = TABLES_BUILT;
    tables_built_signal.notify_all();
}

// Waits until the tables are built, asking stop every millisecond; false when it
// says to give up. Without a stop to ask they are built on the caller's thread.
bool tables_wait(ImportStop* stop)
{
    std::unique_lock<std::mutex> hold(tables_lock);
    if (tables_state == TABLES_BUILT)
        return true;
    if (!stop || !stop->asked) {
        hold.unlock();
        sid_emulation_prepare();
        return true;
    }
    if (tables_state == TABLES_NONE) {
        tables_state = TABLES_BUILDING;
        try {
            std::thread(tables_build).detach();
        } catch (const std::system_error&) {
            hold.unlock();
            tables_build(); // no thread to be had: built here, deaf to the stop meanwhile
            return true;
        }
    }
    while (!tables_built_signal.wait_for(hold, std::chrono::milliseconds(1),
                                         [] { return tables_state == TABLES_BUILT; })) {
        hold.unlock();
        const bool stopped = import_stop_check(stop);
        hold.lock();
        if (stopped)
            return false;
    }
    return true;
}

bool run_slices(const SidEmulationInput& input, SidEmulation* run)
{
    if (!tables_wait(input.stop)) {
        run->given_up = true;
        run->error = "the import was stopped";
        return false;
    }
    Machine machine;
    if (!machine_open(input, run, &machine))
        return false;
    sidplayfp& engine = *machine.engine;
    run->clock = input.ntsc ? NTSC_CLOCK : PAL_CLOCK;
    const int64_t end_cycle = int64_t(input.seconds * run->clock);
    const int64_t silence_cycle = int64_t(input.silence_limit * run->clock);
    short discard[64];
    uint8_t regs[32];
    // Where the stub could not be placed: what the library reports before the first
    // slice is its memory's content; a register counts as written once it differs,
    // and reads 0 until then.
    uint8_t unwritten[32];
    if (!engine.getSidStatus(0, unwritten)) {
        run->error = "the chip emulation gave no registers";
        return false;
    }
    bool written[25];
    for (bool& w : written)
        w = machine.cleared;
    int volume_changes = 0;
    run->slices.reserve(size_t(end_cycle / 4500 + 16));
    for (;;) {
        if (run->slices.size() % IMPORT_STOP_SLICES == 0 && import_stop_check(input.stop)) {
            run->given_up = true;
            run->error = "the import was stopped";
            return false;
        }
        if (input.slices_added && !run->slices.empty() && run->slices.size() % IMPORT_STOP_SLICES == 0)
            input.slices_added(*run);
        engine.play(discard, 1);
        if (!engine.isPlaying()) {
            run->stopped = true;
            run->error = std::string("the emulation stopped: ") + engine.error();
            break;
        }
        if (!engine.getSidStatus(0, regs)) {
            run->error = "the chip emulation gave no registers";
            return false;
        }
        SidSlice slice;
        // timeMs truncates: the middle of the millisecond is the best estimate.
        slice.end_cycle = int64_t((double(engine.timeMs()) + 0.5) * run->clock / 1000.0);
        for (int r = 0; r < 25; ++r) {
            written[r] = written[r] || regs[r] != unwritten[r];
            slice.regs[r] = written[r] ? regs[r] : 0;
        }
        run->slices.push_back(slice);
        if (!run->sounded) {
            for (int v = 0; v < 3; ++v)
                run->sounded = run->sounded || (slice.regs[7 * v + 4] & 1);
            if (run->slices.size() > 1 && ((run->slices[run->slices.size() - 2].regs[24] ^ slice.regs[24]) & 0x0F))
                volume_changes += 1;
            run->sounded = run->sounded || volume_changes >= VOLUME_SAMPLES;
        }
        if (slice.end_cycle >= end_cycle)
            break;
        if (!run->sounded && slice.end_cycle >= silence_cycle)
            break;
    }
    if (!run->sounded) {
        const double seconds = std::min(input.seconds, input.silence_limit);
        char text[120];
        std::snprintf(text, sizeof text, "no sound: the tune started no note in %.0f s", seconds);
        run->error = run->stopped ? run->error + "; " + text : text;
        return false;
    }
    return true;
}

} // namespace

bool sid_emulation_run(const SidEmulationInput& input, SidEmulation* run)
{
    *run = SidEmulation();
    try {
        return run_slices(input, run);
    } catch (const std::exception& e) {
        run->error = std::string("the emulation failed: ") + e.what();
    } catch (...) {
        run->error = "the emulation failed";
    }
    run->slices.clear();
    return false;
}

void sid_emulation_prepare()
{
    std::unique_lock<std::mutex> hold(tables_lock);
    if (tables_state == TABLES_NONE) {
        tables_state = TABLES_BUILDING;
        hold.unlock();
        tables_build();
        return;
    }
    tables_built_signal.wait(hold, [] { return tables_state == TABLES_BUILT; });
}

std::string sid_emulation_library_text()
{
    sidplayfp machine;
    const SidInfo& info = machine.info();
    return std::string(info.name()) + " " + info.version();
}

void sid_emulation_prepare_start()
{
    std::lock_guard<std::mutex> hold(tables_lock);
    if (tables_state != TABLES_NONE)
        return;
    tables_state = TABLES_BUILDING;
    try {
        std::thread(tables_build).detach();
    } catch (const std::system_error&) {
        tables_state = TABLES_NONE; // no thread: the first run builds them itself
    }
}
