// The helper of BM_desktop_sid_first_sound (bench_desktop_sid.cpp): one Play of a
// 3-minute .sid in the desktop player's playback control, with the desktop's own
// loader (desktop/desktop_tune.h), in a process of its own, so that the emulation's
// shared tables are as a fresh player finds them.
//
// usage: tarnwell_sid_first_sound TABLES
//   TABLES 1: the tables built before Play, as the desktop player builds them in
//   the background from its start; 0: cold, Play builds them.
// The tune: the screen-refresh fixture of bench_sid_import.cpp, whose register
// writes change every call (the CIA one is silent to the end).
// Prints the milliseconds from Play to the tune's first sound: the first non-zero
// byte SDL's disk driver writes, which it writes as the device's callback takes it,
// less the tune's own silence before its first non-zero sample (the time from
// Play to its first frame handed to the device).
#include "audio/sound_api.h"
#include "desktop/desktop_tune.h"
#include "lib/engine/engine.h"
#include "lib/engine/tables.h"
#include "lib/play_core/terminal_sid.h"
#include "lib/tune/zsid.h"
#include "lib/import/sid_emulation.h"
#include "player/player.h"
#include "player/player_seam.h"
#include "support/sid_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

SidStream* loaded = nullptr;

int tune_load_desktop(const char* path, uint8_t** raw_out, SidEngine* engine, int* frame_count_out,
                      int* samples_per_frame_out, int* file_size_out)
{
    DesktopTune tune;
    return desktop_tune_load(path, DesktopTuneRequest{}, raw_out, engine, frame_count_out, samples_per_frame_out,
                             file_size_out, &tune, &loaded);
}

SidStream* loaded_take()
{
    SidStream* stream = loaded;
    loaded = nullptr;
    return stream;
}

// Waits until the file holds a non-zero byte; false after 30 s.
bool first_sound_wait(const std::string& path)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long offset = 0;
    std::vector<unsigned char> chunk(65536);
    while (std::chrono::steady_clock::now() < limit) {
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            std::fseek(file, offset, SEEK_SET);
            size_t got = 0;
            while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
                for (size_t k = 0; k < got; ++k)
                    if (chunk[k]) {
                        std::fclose(file);
                        return true;
                    }
                offset += long(got);
            }
            std::fclose(file);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// The tune's own silence before its first non-zero sample, in ms: its first
// seconds imported whole (the same first frames) and rendered, after the Play.
double silent_lead_ms(const std::vector<uint8_t>& sid)
{
    tables_init(); // the playback's were freed with it
    TerminalSidRequest request;
    request.seconds = 10;
    std::vector<uint8_t> zsid;
    TerminalSidTune tune;
    std::string why;
    SidEngine* engine = engine_alloc();
    int frames = 0;
    int samples = 0;
    double lead = -1;
    if (engine && terminal_sid_import(sid.data(), sid.size(), request, &zsid, &tune, &why) &&
        zsid_open(engine, zsid.data(), zsid.size(), &frames, &samples) == ZSID_OK) {
        for (int frame = 0; frame < frames && lead < 0; ++frame) {
            const int16_t* out = engine_render_frame(engine);
            for (int k = 0; k < samples; ++k)
                if (out[k]) {
                    lead = double(frame * samples + k) * 1000 / SAMPLE_RATE;
                    break;
                }
        }
    }
    engine_free(engine);
    tables_free();
    return lead;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwell_sid_first_sound TABLES\n");
        return 2;
    }
    const bool tables = std::atoi(argv[1]) != 0;
    const std::string stem = "/tmp/tarnwell-first-sound-" + std::to_string(getpid());
    const std::string tune_path = stem + ".sid";
    const std::string capture = stem + ".raw";
    SidFixture fixture;
    fixture.code = sid_program_gate_every_8();
    const std::vector<uint8_t> bytes = sid_fixture_build(fixture);
    FILE* out = std::fopen(tune_path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "tarnwell_sid_first_sound: cannot write %s\n", tune_path.c_str());
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    if (tables)
        sid_emulation_prepare();
    PlayerSeam seam = player_seam_default();
    seam.tune_load = tune_load_desktop;
    seam.tune_stream_take = loaded_take;
    player_seam_install(seam);

    const auto play = std::chrono::steady_clock::now();
    player_open(tune_path);
    const bool sounded = player_state == PLAYER_PLAYING && first_sound_wait(capture);
    const auto sound = std::chrono::steady_clock::now();
    player_release_at_exit();
    std::remove(tune_path.c_str());
    std::remove(capture.c_str());
    const double lead = sounded ? silent_lead_ms(bytes) : -1;
    if (lead < 0) {
        std::fprintf(stderr, "tarnwell_sid_first_sound: no sound\n");
        return 1;
    }
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(sound - play).count() - lead);
    return 0;
}
