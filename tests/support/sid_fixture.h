// Small .sid tunes of our own for the importer's tests: a PSID (or RSID) header
// built field by field, and 6502 programs assembled by hand, each byte commented.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SidFixture {
    bool rsid = false;
    uint16_t version = 2;
    uint16_t load = 0x1000;       // written in the header; 0 puts it before the data
    uint16_t init = 0x1000;
    uint16_t play = 0x1020;
    uint16_t songs = 1;
    uint16_t start_song = 1;
    uint32_t speed = 0;           // bit n: song n + 1 timed by CIA 1 timer A
    uint16_t flags = 0x14;        // PAL, 6581
    uint8_t second_sid = 0;       // version 3 and up: second chip's address byte
    std::string title = "Fixture";
    std::string author = "Tarnwell tests";
    std::string released = "2026 Tarnwell";
    std::vector<uint8_t> code;    // loaded at load
};

// The file's bytes.
std::vector<uint8_t> sid_fixture_build(const SidFixture& fixture);

// Programs, loaded at $1000: init at $1000, play at $1020, data from $1040.
// Each init also sets the volume to 15 and starts a sawtooth note on voice 1.

// Every call increments a counter at $10F0 and writes it to voice 1's frequency
// high byte ($D401): frame k of the tune holds k + 1, modulo 256.
std::vector<uint8_t> sid_program_counter();

// As sid_program_counter, but the note is held (sustain 15) and the counter has
// 16 bits, $10F0 low and $10F1 high, which go to voice 1's whole frequency ($D400
// low, $D401 high): a sawtooth that sounds and rises for ever, no two frames alike
// for 65536 calls, so no loop can replace a frame, and the import while playing
// has every frame it has made ready.
std::vector<uint8_t> sid_program_counter_16();

// As sid_program_counter, but init first sets CIA 1 timer A to cycles - 1.
std::vector<uint8_t> sid_program_counter_cia(uint16_t cycles);

// As sid_program_counter_cia, but each call writes voice 2's frequency high byte
// too, some 1280 cycles after the first write, as a longer player would: a call's
// writes then often fall into two of the emulation's slices.
std::vector<uint8_t> sid_program_counter_cia_spread(uint16_t cycles);

// The counter called from an interrupt handler of the tune's own (at $1080, through
// the $0314 vector) on CIA 1 timer A every cycles, for a header without a play
// address; init sets it up and returns.
std::vector<uint8_t> sid_program_counter_own_interrupt(uint16_t cycles);

// Counts up to 100 and stays there: the register stream is still from frame 99 on.
std::vector<uint8_t> sid_program_count_to_100();

// A song of 64 calls that repeats for ever, its last 16 calls one held value: frame
// k holds (k + 1) mod 64, or 48 where that is 48 or more, in voice 1's frequency
// high byte.
std::vector<uint8_t> sid_program_held_note();

// init copies 25 register values to $D400..$D418 in order; play does nothing.
std::vector<uint8_t> sid_program_registers(const uint8_t values[25]);

// Voice 1 sawtooth, attack 0, decay 9, sustain 0, release 0; the gate flips every
// 8 calls, so every release starts from a level the decay left high. The call count
// goes to the frequency's low byte, so that the registers do not repeat (and the
// import keeps every frame) for 256 calls.
std::vector<uint8_t> sid_program_gate_every_8();

// init and play return at once: the chip is never written.
std::vector<uint8_t> sid_program_silent();

// init never returns (JMP to itself) and writes nothing.
std::vector<uint8_t> sid_program_hang();
