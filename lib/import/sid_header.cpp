// The .sid header checks; the layout is described in sid_header.h.
#include "lib/import/sid_header.h"

namespace {

// Joins two bytes high byte first, so 0x10, 0x03 gives 0x1003. It checks no bounds: the caller
// must have made sure both bytes exist.
unsigned be16(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

// Needs 32 readable bytes at p. The last string ends at 86 + 32 = 118 (0x76), the shorter header's
// length, so the parser's check of size against the data offset covers all three calls.
std::string header_string(const uint8_t* p)
{
    size_t n = 0;
    while (n < 32 && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A second or third chip's address byte names $Dxx0 in $D420..$D7F0 or $DE00..$DFF0
// when it is even; anything else means "no chip".
bool chip_address_valid(uint8_t page)
{
    // The byte is the middle two hex digits of the address: 0x42 means $D420, 0xFE means $DFE0.
    // Zero fails both ranges.
    return (page & 1) == 0 && ((page >= 0x42 && page <= 0x7F) || page >= 0xE0);
}

} // namespace

// Each check makes the reads and subtractions after it possible, so their order matters. On a
// refusal the header keeps whatever was filled in so far; use its fields only after SID_HEADER_OK.
int sid_header_parse(const uint8_t* bytes, size_t size, SidHeader* header)
{
    *header = SidHeader();
    if (size < 4)
        return SID_HEADER_TRUNCATED;
    const bool psid = bytes[0] == 'P' && bytes[1] == 'S' && bytes[2] == 'I' && bytes[3] == 'D';
    const bool rsid = bytes[0] == 'R' && bytes[1] == 'S' && bytes[2] == 'I' && bytes[3] == 'D';
    if (!psid && !rsid)
        return SID_HEADER_NOT_SID;
    if (size < 8)
        return SID_HEADER_TRUNCATED;
    header->rsid = rsid;
    header->version = be16(bytes + 4);
    if (header->version < 1 || header->version > 4 || (rsid && header->version < 2))
        return SID_HEADER_BAD_VERSION;
    header->data_offset = be16(bytes + 6);
    // With the offset pinned to the version, the size test below also proves that bytes 118 to 123
    // exist from version 2 on.
    if (header->data_offset != (header->version == 1 ? 0x76u : 0x7Cu))
        return SID_HEADER_BAD_OFFSET;
    if (size < header->data_offset)
        return SID_HEADER_TRUNCATED;
    header->load_address = be16(bytes + 8);
    header->init_address = be16(bytes + 10);
    header->play_address = be16(bytes + 12);
    header->songs = be16(bytes + 14);
    header->start_song = be16(bytes + 16);
    header->speed = uint32_t(bytes[18]) << 24 | uint32_t(bytes[19]) << 16 | uint32_t(bytes[20]) << 8 | bytes[21];
    header->title = header_string(bytes + 22);
    header->author = header_string(bytes + 54);
    header->released = header_string(bytes + 86);
    // A version 1 header ends at byte 118, where the tune's data begins, so flags stay 0 and the
    // chip count 1.
    if (header->version >= 2) {
        header->flags = be16(bytes + 118);
        if (header->version >= 3 && chip_address_valid(bytes[122]))
            header->sid_chips = 2;
        // A third chip counts only beside a valid second one at another address: 0x42 and 0x42
        // make two chips, 0x42 and 0x44 three.
        if (header->version >= 4 && header->sid_chips == 2 && chip_address_valid(bytes[123]) &&
            bytes[123] != bytes[122])
            header->sid_chips = 3;
    }
    size_t data_at = header->data_offset;
    if (header->load_address == 0) {
        if (size < data_at + 2)
            return SID_HEADER_NO_DATA;
        header->load_address = unsigned(bytes[data_at]) | unsigned(bytes[data_at + 1]) << 8;
        data_at += 2;
    } else if (rsid) {
        return SID_HEADER_BAD_ADDRESS; // an RSID tune keeps its load address in the data
    }
    if (size <= data_at)
        return SID_HEADER_NO_DATA;
    // The test above keeps the left side from wrapping below zero. Data may end exactly at the top
    // of memory: load address 0xFFFE takes two bytes, not three.
    if (size - data_at > 0x10000 - size_t(header->load_address))
        return SID_HEADER_LOAD_PAST_END;
    header->data_bytes = unsigned(size - data_at);
    if (header->songs == 0 || header->songs > 256)
        return SID_HEADER_BAD_SONGS;
    if (header->start_song == 0)
        header->start_song = 1; // the format's rule: 0 means the first song
    if (header->start_song > header->songs)
        return SID_HEADER_BAD_SONGS;
    if (rsid && (header->flags & 0x02))
        return SID_HEADER_BASIC;
    if (rsid && (header->play_address != 0 || header->speed != 0))
        return SID_HEADER_BAD_ADDRESS;
    // An RSID tune reaching this point had 0 in its load field, so this tests the address read
    // from the data.
    if (rsid && header->load_address < 0x07E8)
        return SID_HEADER_BAD_ADDRESS;
    const unsigned end = header->load_address + header->data_bytes; // exclusive, <= 0x10000
    if (header->init_address == 0)
        header->init_address = header->load_address; // the format's rule: 0 means the load address
    // With 0x200 bytes loaded at 0x1000, end is 0x1200: init 0x11FF passes and 0x1200 is refused.
    if (header->init_address < header->load_address || header->init_address >= end)
        return SID_HEADER_BAD_ADDRESS;
    return SID_HEADER_OK;
}

const char* sid_header_result_text(int result)
{
    switch (result) {
    case SID_HEADER_OK: return "a valid .sid header";
    case SID_HEADER_NOT_SID: return "not a .sid tune: it does not begin with PSID or RSID";
    case SID_HEADER_TRUNCATED: return "truncated header: the file ends inside it";
    case SID_HEADER_BAD_VERSION: return "inconsistent header: unknown version";
    case SID_HEADER_BAD_OFFSET: return "inconsistent header: the data offset does not match the version";
    case SID_HEADER_NO_DATA: return "data past the end: the file ends before the tune's data";
    case SID_HEADER_LOAD_PAST_END: return "load address past 64 KiB: the data does not fit in memory there";
    case SID_HEADER_BAD_SONGS: return "inconsistent header: song count or start song out of range";
    case SID_HEADER_BAD_ADDRESS: return "inconsistent header: init address outside the loaded data, or RSID fields set";
    case SID_HEADER_BASIC: return "a BASIC tune: it needs the computer's BASIC, which the import does not run";
    }
    return "unknown header result";
}

bool sid_header_song_timed_by_tune(const SidHeader& header, unsigned song)
{
    // An RSID tune, and a PSID tune without a play address, set up their own
    // interrupts, whose handler calls the player: the speed bits tell only what the
    // machine was prepared with, not the period of the calls.
    if (header.rsid || header.play_address == 0)
        return true;
    // Songs past 32 share the last bit, so song 33 reads bit 31 as song 32 does; the clamp also
    // keeps the shift within 32 bits.
    const unsigned bit = song >= 1 && song <= 32 ? song - 1 : 31;
    return (header.speed >> bit) & 1;
}

// Flags 0x08 give 2 and true; 0x0C gives 3, both clocks, and counts as false, as does an unset
// field.
bool sid_header_is_ntsc(const SidHeader& header) { return ((header.flags >> 2) & 3) == 2; }

bool sid_header_is_8580(const SidHeader& header) { return ((header.flags >> 4) & 3) == 2; }
