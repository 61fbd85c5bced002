// The header of a .sid tune (PSID or RSID), read and checked by our own rules before
// the tune reaches the emulation, so that a refusal names the check that failed.
//
// Layout: every multi-byte field is big-endian. 0 magic "PSID" or "RSID", 4 version
// (1..4), 6 data offset (0x76 for version 1, 0x7C from version 2), 8 load address
// (0: the first two data bytes hold it, little-endian), 10 init address, 12 play
// address, 14 song count, 16 start song, 18 speed bits (bit n set: song n+1 is timed
// by CIA 1 timer A, else by the screen refresh), 22/54/86 three 32-byte strings
// (title, author, released; NUL-padded, a full 32 bytes has no NUL), and from version
// 2: 118 flags (bit 1: RSID needs BASIC; bits 2-3 clock 1 PAL, 2 NTSC, 3 both; bits
// 4-5 model of the first chip, 1 6581, 2 8580, 3 both), 120 relocation start page
// and page count, 122 and 123 the second and third chip's address (v3, v4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The largest .sid file: the longer header (0x7C bytes), the two bytes of an
// embedded load address, and 64 KiB of data loaded from address 0.
constexpr size_t SID_FILE_MAX_BYTES = 0x7C + 2 + 0x10000;

enum SidHeaderResult : int {
    SID_HEADER_OK = 0,
    SID_HEADER_NOT_SID,        // neither "PSID" nor "RSID"
    SID_HEADER_TRUNCATED,      // the file ends inside the header
    SID_HEADER_BAD_VERSION,    // version outside 1..4
    SID_HEADER_BAD_OFFSET,     // data offset is not the one the version has
    SID_HEADER_NO_DATA,        // no tune data after the header
    SID_HEADER_LOAD_PAST_END,  // load address plus data past the 64 KiB address space
    SID_HEADER_BAD_SONGS,      // song count 0 or above 256, or start song past it
    SID_HEADER_BAD_ADDRESS,    // init address outside the loaded data, or RSID rules
    SID_HEADER_BASIC,          // the tune is a BASIC program
};

struct SidHeader {
    bool rsid = false;
    unsigned version = 0;
    unsigned data_offset = 0;
    unsigned load_address = 0;   // the effective address, after reading it from the data
    unsigned data_bytes = 0;     // bytes of C64 memory image, without an embedded address
    unsigned init_address = 0;
    unsigned play_address = 0;
    unsigned songs = 0;
    unsigned start_song = 0;     // 1-based
    uint32_t speed = 0;
    unsigned flags = 0;
    std::string title;           // header bytes up to the first NUL, at most 32
    std::string author;
    std::string released;
    unsigned sid_chips = 1;      // chips the header names (second, third address)
};

// Reads and checks the header of a .sid file held in memory.
int sid_header_parse(const uint8_t* bytes, size_t size, SidHeader* header);

// A short sentence for a result, for the terminal tools.
const char* sid_header_result_text(int result);

// True when song (1-based) is timed by CIA 1 timer A or by an interrupt the tune sets
// up itself (RSID tunes, PSID tunes without a play address), so that the period of
// its calls must be measured; false when it is called on the screen refresh.
bool sid_header_song_timed_by_tune(const SidHeader& header, unsigned song);

// Clock bits of the flags: true when the tune asks for an NTSC machine only.
bool sid_header_is_ntsc(const SidHeader& header);

// True when the tune is made for the 8580 alone.
bool sid_header_is_8580(const SidHeader& header);
