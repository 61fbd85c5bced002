// Hand-assembled 6502 programs and the PSID header around them.
#include "support/sid_fixture.h"

#include <cstring>

namespace {

void be16(std::vector<uint8_t>& v, size_t at, unsigned x)
{
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

void put(std::vector<uint8_t>& v, size_t at, const std::string& s)
{
    std::memcpy(v.data() + at, s.data(), s.size() < 32 ? s.size() : 32);
}

// A program image of 256 bytes with init and play copied to $1000 and $1020.
std::vector<uint8_t> program(const std::vector<uint8_t>& init, const std::vector<uint8_t>& play)
{
    std::vector<uint8_t> code(0x100, 0);
    std::memcpy(code.data(), init.data(), init.size());
    std::memcpy(code.data() + 0x20, play.data(), play.size());
    return code;
}

const std::vector<uint8_t> INIT_VOLUME = {
    0xA9, 0x0F,       // LDA #$0F
    0x8D, 0x18, 0xD4, // STA $D418     volume 15
    0xA9, 0x21,       // LDA #$21
    0x8D, 0x04, 0xD4, // STA $D404     voice 1: sawtooth, gate on
    0x60,             // RTS
};

const std::vector<uint8_t> PLAY_COUNTER = {
    0xEE, 0xF0, 0x10, // INC $10F0
    0xAD, 0xF0, 0x10, // LDA $10F0
    0x8D, 0x01, 0xD4, // STA $D401     voice 1 frequency, high byte
    0x60,             // RTS
};

} // namespace

std::vector<uint8_t> sid_fixture_build(const SidFixture& f)
{
    const size_t header = f.version == 1 ? 0x76 : 0x7C;
    std::vector<uint8_t> v(header, 0);
    std::memcpy(v.data(), f.rsid ? "RSID" : "PSID", 4);
    be16(v, 4, f.version);
    be16(v, 6, unsigned(header));
    be16(v, 8, f.load);
    be16(v, 10, f.init);
    be16(v, 12, f.play);
    be16(v, 14, f.songs);
    be16(v, 16, f.start_song);
    be16(v, 18, f.speed >> 16);
    be16(v, 20, f.speed & 0xFFFF);
    put(v, 22, f.title);
    put(v, 54, f.author);
    put(v, 86, f.released);
    if (f.version >= 2) {
        be16(v, 118, f.flags);
        v[122] = f.second_sid;
    }
    if (f.load == 0) {
        v.push_back(0x00); // the load address $1000, little-endian
        v.push_back(0x10);
    }
    v.insert(v.end(), f.code.begin(), f.code.end());
    return v;
}

std::vector<uint8_t> sid_program_counter() { return program(INIT_VOLUME, PLAY_COUNTER); }

std::vector<uint8_t> sid_program_counter_16()
{
    return program({
        0xA9, 0x0F,       // LDA #$0F
        0x8D, 0x18, 0xD4, // STA $D418     volume 15
        0xA9, 0xF0,       // LDA #$F0
        0x8D, 0x06, 0xD4, // STA $D406     voice 1: sustain 15, release 0
        0xA9, 0x21,       // LDA #$21
        0x8D, 0x04, 0xD4, // STA $D404     sawtooth, gate on
        0x60,             // RTS
    }, {
        0xEE, 0xF0, 0x10, // INC $10F0
        0xD0, 0x03,       // BNE low (+3)
        0xEE, 0xF1, 0x10, // INC $10F1     the carry into the high byte
        0xAD, 0xF0, 0x10, // low: LDA $10F0
        0x8D, 0x00, 0xD4, // STA $D400     voice 1 frequency, low byte
        0xAD, 0xF1, 0x10, // LDA $10F1
        0x8D, 0x01, 0xD4, // STA $D401     high byte
        0x60,             // RTS
    });
}

std::vector<uint8_t> sid_program_counter_cia(uint16_t cycles)
{
    const unsigned latch = cycles - 1u; // the timer counts latch .. 0: latch + 1 cycles
    std::vector<uint8_t> init = {
        0xA9, uint8_t(latch), // LDA #<latch
        0x8D, 0x04, 0xDC,     // STA $DC04   timer A latch, low byte
        0xA9, uint8_t(latch >> 8),
        0x8D, 0x05, 0xDC,     // STA $DC05   high byte
    };
    init.insert(init.end(), INIT_VOLUME.begin(), INIT_VOLUME.end());
    return program(init, PLAY_COUNTER);
}

std::vector<uint8_t> sid_program_counter_cia_spread(uint16_t cycles)
{
    std::vector<uint8_t> code = sid_program_counter_cia(cycles);
    const std::vector<uint8_t> play = {
        0xEE, 0xF0, 0x10, // INC $10F0
        0xAD, 0xF0, 0x10, // LDA $10F0
        0x8D, 0x01, 0xD4, // STA $D401     voice 1 frequency, high byte
        0xA2, 0x00,       // LDX #0
        0xCA,             // wait: DEX     256 rounds of 5 cycles
        0xD0, 0xFD,       // BNE wait (-3)
        0x8D, 0x08, 0xD4, // STA $D408     voice 2 frequency, high byte
        0x60,             // RTS
    };
    std::memcpy(code.data() + 0x20, play.data(), play.size());
    return code;
}

std::vector<uint8_t> sid_program_counter_own_interrupt(uint16_t cycles)
{
    const unsigned latch = cycles - 1u;
    std::vector<uint8_t> code = program({
        0x78,                 // SEI
        0xA9, uint8_t(latch), // LDA #<latch
        0x8D, 0x04, 0xDC,     // STA $DC04   timer A latch, low byte
        0xA9, uint8_t(latch >> 8),
        0x8D, 0x05, 0xDC,     // STA $DC05   high byte
        0xA9, 0x11,           // LDA #$11
        0x8D, 0x0E, 0xDC,     // STA $DC0E   timer A loaded and started
        0x4C, 0x40, 0x10,     // JMP $1040   the rest of init
    }, PLAY_COUNTER);
    const std::vector<uint8_t> setup = {
        0xA9, 0x7F, 0x8D, 0x0D, 0xDC, // LDA #$7F, STA $DC0D: CIA 1 interrupts off
        0xA9, 0x81, 0x8D, 0x0D, 0xDC, // LDA #$81, STA $DC0D: timer A's on
        0xAD, 0x0D, 0xDC,             // LDA $DC0D: a pending one cleared
        0xA9, 0x00, 0x8D, 0x1A, 0xD0, // LDA #0, STA $D01A: no raster interrupt
        0xA9, 0x80, 0x8D, 0x14, 0x03, // LDA #<$1080, STA $0314: the handler
        0xA9, 0x10, 0x8D, 0x15, 0x03, // LDA #>$1080, STA $0315
        0xA9, 0x0F, 0x8D, 0x18, 0xD4, // volume 15
        0xA9, 0x21, 0x8D, 0x04, 0xD4, // voice 1: sawtooth, gate on
        0x58,                         // CLI
        0x60,                         // RTS
    };
    const std::vector<uint8_t> handler = {
        0xAD, 0x0D, 0xDC, // LDA $DC0D     timer A acknowledged
        0x20, 0x20, 0x10, // JSR $1020     the counter
        0x68, 0xA8,       // PLA, TAY      the registers the interrupt entry saved
        0x68, 0xAA,       // PLA, TAX
        0x68,             // PLA
        0x40,             // RTI
    };
    std::memcpy(code.data() + 0x40, setup.data(), setup.size());
    std::memcpy(code.data() + 0x80, handler.data(), handler.size());
    return code;
}

std::vector<uint8_t> sid_program_count_to_100()
{
    return program(INIT_VOLUME, {
        0xAD, 0xF0, 0x10, // LDA $10F0
        0xC9, 0x64,       // CMP #100
        0xF0, 0x09,       // BEQ done (+9)
        0xEE, 0xF0, 0x10, // INC $10F0
        0xAD, 0xF0, 0x10, // LDA $10F0
        0x8D, 0x01, 0xD4, // STA $D401
        0x60,             // done: RTS
    });
}

std::vector<uint8_t> sid_program_held_note()
{
    return program(INIT_VOLUME, {
        0xEE, 0xF0, 0x10, // INC $10F0
        0xAD, 0xF0, 0x10, // LDA $10F0
        0x29, 0x3F,       // AND #$3F     64 calls a round
        0xC9, 0x30,       // CMP #$30
        0x90, 0x02,       // BCC write (+2)
        0xA9, 0x30,       // LDA #$30     calls 48-63 of the round hold one value
        0x8D, 0x01, 0xD4, // write: STA $D401
        0x60,             // RTS
    });
}

std::vector<uint8_t> sid_program_registers(const uint8_t values[25])
{
    std::vector<uint8_t> code = program({
        0xA2, 0x18,       // LDX #24
        0xBD, 0x40, 0x10, // loop: LDA $1040,X
        0x9D, 0x00, 0xD4, // STA $D400,X
        0xCA,             // DEX
        0x10, 0xF7,       // BPL loop (-9)
        0x60,             // RTS
    }, {0x60});
    std::memcpy(code.data() + 0x40, values, 25);
    return code;
}

std::vector<uint8_t> sid_program_gate_every_8()
{
    return program({
        0xA9, 0x0F, 0x8D, 0x18, 0xD4, // volume 15
        0xA9, 0x09, 0x8D, 0x05, 0xD4, // LDA #$09, STA $D405: attack 0, decay 9
        0xA9, 0x00, 0x8D, 0x06, 0xD4, // LDA #$00, STA $D406: sustain 0, release 0
        0xA9, 0x10, 0x8D, 0x01, 0xD4, // LDA #$10, STA $D401: a frequency
        0x60,
    }, {
        0xEE, 0xF0, 0x10, // INC $10F0
        0xAD, 0xF0, 0x10, // LDA $10F0
        0x8D, 0x00, 0xD4, // STA $D400     frequency low byte: no repeat within 256 calls
        0x29, 0x08,       // AND #$08
        0x4A, 0x4A, 0x4A, // LSR A (three times): 0 or 1
        0x09, 0x20,       // ORA #$20     sawtooth
        0x8D, 0x04, 0xD4, // STA $D404     control: gate from the counter
        0x60,
    });
}

std::vector<uint8_t> sid_program_silent() { return program({0x60}, {0x60}); }

std::vector<uint8_t> sid_program_hang() { return program({0x4C, 0x00, 0x10}, {0x60}); } // JMP $1000
