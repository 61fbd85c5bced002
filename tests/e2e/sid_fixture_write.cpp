// Writes the importer's .sid test tunes (tests/support/sid_fixture.h) into a folder
// for the end-to-end test of `zsid import`, and prints each tune's MD5 as the
// Songlengths database keys it.
// usage: sid_fixture_write DIR
#include "support/sid_fixture.h"

#include <sidplayfp/SidTune.h>

#include <cstdio>
#include <string>

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sid_fixture_write DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    SidFixture counter;
    counter.code = sid_program_counter();
    SidFixture songs = counter;
    songs.songs = 3;
    songs.title = "Three songs";
    SidFixture silent;
    silent.code = sid_program_silent();
    SidFixture basic = counter;
    basic.rsid = true;
    basic.load = 0;
    basic.play = 0;
    basic.flags |= 2;
    SidFixture hang;
    hang.code = sid_program_hang();
    SidFixture resonant;
    const uint8_t regs[25] = {0, 0x10, 0, 0, 0x21, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0xF1, 0x1F};
    resonant.code = sid_program_registers(regs);
    // Gate flips with late releases; the registers repeat every 256 calls.
    SidFixture gates;
    gates.code = sid_program_gate_every_8();
    gates.title = "Gates";
    const struct {
        const char* name;
        const SidFixture& fixture;
    } tunes[] = {
        {"counter.sid", counter}, {"songs.sid", songs}, {"silent.sid", silent},
        {"basic.sid", basic},     {"resonant.sid", resonant}, {"hang.sid", hang},
        {"gates.sid", gates},
    };
    for (const auto& t : tunes) {
        const std::vector<uint8_t> bytes = sid_fixture_build(t.fixture);
        if (!write(dir + "/" + t.name, bytes)) {
            std::fprintf(stderr, "sid_fixture_write: cannot write %s/%s\n", dir.c_str(), t.name);
            return 1;
        }
        SidTune tune(bytes.data(), uint_least32_t(bytes.size()));
        std::printf("%s %s\n", t.name, tune.getStatus() ? tune.createMD5() : "-");
    }
    return 0;
}
