// Building zsid tunes: the register values of every frame, held as plain records,
// laid out as an image column by column and deflated into a file. Used by the tune
// tool, the importer and tests; playback reads only what they make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZsidVoiceFrame {
    uint8_t control = 0;          // gate, sync, ring, test, waveform in bits 4..7
    uint16_t frequency = 0;       // 16-bit frequency value
    uint16_t pulse = 0;           // delay index 0..3, width 4..11, restart 12, clear 13
    uint8_t attack_decay = 0;     // attack nibble high, decay nibble low
    uint8_t sustain_release = 0;  // sustain nibble high, release nibble low
};

struct ZsidFrame {
    ZsidVoiceFrame voices[3];
    uint16_t cutoff = 0;          // 0..2047 used, larger values act as 2047
    uint8_t mode = 0;             // filter type in bits 4..6
    uint8_t routing = 0;          // bits 0..2: voices 1..3 through the filter
    uint8_t sample_command = 0;   // 240..255 start a sample (255 full level)
    uint16_t sample_start = 0;    // byte index into the sample data
    uint16_t sample_end = 0;      // end byte index, exclusive
    uint16_t sample_period = 0;   // chip cycles per nibble
};

struct ZsidTune {
    uint16_t version = 2;
    int32_t loop_frame = 0;
    uint8_t flags = 0x02;         // bit 0 samples, 1 50 Hz, 2 60 Hz mark, 3 delays start later
    uint16_t timer = 0;           // frame length in chip cycles when flag bit 1 is clear
    std::string title;
    std::string composer;
    std::string copyright;
    std::vector<uint8_t> gap;     // bytes between the strings and the frame data
    std::vector<ZsidFrame> frames;
    std::vector<uint8_t> sample_data; // with flag bit 0: packed nibbles, high nibble first
};

// The inflated image: header, strings, gap, columns, sample data.
std::vector<uint8_t> zsid_image_build(const ZsidTune& tune);

// Writes frame k into an image of n frames laid out as zsid_image_build lays it out,
// its frame data from data_offset, with a sample column when samples is set.
void zsid_image_frame_put(uint8_t* image, size_t data_offset, size_t n, size_t k, const ZsidFrame& frame,
                          bool samples);

// Copies frames first .. end - 1 of every column from one image of n frames to
// another of the same layout (frame data from data_offset, a sample column when
// samples is set); no other byte of either is touched.
void zsid_image_frames_copy(uint8_t* to, const uint8_t* from, size_t data_offset, size_t n, size_t first,
                            size_t end, bool samples);

// A file's bytes: the image size, then image deflated as one zlib stream.
std::vector<uint8_t> zsid_file_build(const std::vector<uint8_t>& image);

// Writes tune to path; false when the file cannot be written.
bool zsid_write(const char* path, const ZsidTune& tune);

// Reads an image (as the loader inflates it) back into a tune. False when the image
// is not one this writer can represent: too short, strings or columns outside it, or
// a data offset inside the strings.
bool zsid_image_read(const uint8_t* image, size_t image_size, ZsidTune* tune);
