// The ALSA library is loaded here by its name, as SDL loads it, and only its error
// handler is set: one process holds one copy of the library, so the handler
// set here is the one SDL's calls meet. The library stays loaded to the end.
// Where it is missing nothing happens (SDL then has no ALSA either).
#include "audio/sdl/sound_sdl_alsa.h"

#include <dlfcn.h>

namespace {

// The library's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

extern "C" void alsa_error_ignore(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void sound_sdl_alsa_quiet()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    const auto set_handler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler)
        set_handler(alsa_error_ignore);
}
