// tarnwell-play --info FILE...: what each tune holds, without playing it: the
// strings (tune_text.h), the frames and the loop frame, the frame rate, the length
// of one pass and of the looped part, and whether it has a sample channel; for a
// .sid tune, imported first (terminal_tune.h), also the song and what zsid cannot
// carry of it, and under --all-subtunes a block for each song.
#pragma once

#include "player/play_options.h"

// Prints a block per FILE on stdout, a line per failure on stderr; 0 when every
// FILE loaded, 1 otherwise.
int terminal_info_main(const PlayOptions& options);
