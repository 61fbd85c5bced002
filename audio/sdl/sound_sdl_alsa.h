// The ALSA library's own error lines ("ALSA lib pcm.c:...: Unknown PCM default")
// kept off standard error: when SDL cannot open a device through ALSA, SDL's
// error text, which the programs print, already says why.
#pragma once

// Gives the ALSA library, where it is installed, an error handler that prints
// nothing. Main thread, before SDL's audio starts; only the first call acts.
void sound_sdl_alsa_quiet();
