// The yardsticks of the desktop player's CPU figures.
//
// Without arguments: a program that does nothing but sleep 10 ms in a loop, the
// same sleep the player's main loop makes on every pass. What it costs is the floor
// any 10 ms polling loop pays on this machine: one timer wakeup and one return to
// user space per pass.
//
// With --sound: the same loop, and beside it a sound device opened as the player
// opens its own (32000 Hz, signed 16-bit, mono, 512 samples per callback) whose
// callback only hands out silence. That is the floor of any player that sleeps
// 10 ms per pass and streams through the sound library at that callback size: the
// library's callback thread wakes 62.5 times a second beside the loop's 100 passes.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void silence_callback(void*, Uint8* stream, int len)
{
    std::memset(stream, 0, size_t(len));
}

// Opens the default output device and starts it; false, with the library's reason
// on stderr, when there is none.
bool silent_device_open()
{
    // Without this the library turns SIGTERM into a quit event that nobody reads,
    // and the benchmark's end of the program would not end it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tarnwell_sleep_loop: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 32000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = silence_callback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        std::fprintf(stderr, "tarnwell_sleep_loop: %s\n", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(id, 0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sound") == 0 && !silent_device_open())
        return 1;
    const timespec pass = {0, 10'000'000}; // 10 ms
    for (;;)
        nanosleep(&pass, nullptr);
}
