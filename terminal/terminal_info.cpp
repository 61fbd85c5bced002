/*
 * Prints what each tune holds, walking the FILEs with two cursors: the file index and the song
 * number. Each step opens a fresh TerminalTune; one that opens is printed as a block from its
 * timeline, its engine's strings and its song fields, and then closed. One that does not open gets
 * a line on stderr and makes the final status 1, but the walk goes on.
 */
#include "terminal/terminal_info.h"

#include "lib/play_core/terminal_tune.h"
#include "lib/engine/engine.h"
#include "platform/text_output.h"
#include "lib/tune/info_text.h"
#include "lib/tune/tune_text.h"

#include <cstdio>

int terminal_info_main(const PlayOptions& options)
{
    int status = 0;
    bool first = true;
    unsigned song = play_options_first_song(options);
    // No increment here: the body moves i itself, so that one file can be visited once for each
    // song.
    for (size_t i = 0; i < options.files.size();) {
        const std::string& path = options.files[i];
        TerminalTune tune;
        std::string why;
        const bool opened = terminal_tune_open_song(&tune, path.c_str(), play_options_sid_request(options, song), &why);
        // Tested before the result of the open, so the warning is shown for a tune that was
        // refused too.
        if (!tune.lengths_warning.empty())
            text_print(stderr, "tarnwell-play: warning: %s\n", tune_text_to_terminal(tune.lengths_warning).c_str());
        if (!opened) {
            text_print(stderr, "tarnwell-play: %s: %s\n", tune_text_to_terminal(path).c_str(),
                       tune_text_to_terminal(why).c_str());
            status = 1;
            // Under --all-subtunes a refused song is passed over for the next one.
            if (options.all_subtunes && song < tune.songs) {
                ++song;
            } else {
                // Also taken when the failed open left tune.songs at 0, so such a file is not
                // tried again for ever.
                ++i;
                song = play_options_first_song(options);
            }
            continue;
        }
        const TuneTimeline& timeline = tune.timeline;
        const TuneInfo* info = engine_tune_info(tune.engine);
        const int32_t n = timeline.frame_count;
        // A loop frame at or past the end loops to frame 0, so the looped part is the whole pass:
        // of 500 frames, loop frame 100 gives 400 and loop frame 500 gives 500.
        const int32_t loop_start = timeline.loop_frame < n ? timeline.loop_frame : 0;
        // Held in 64 bits so that the products with the 32-bit frame counts below are 64-bit too.
        const int64_t samples_per_frame = timeline.samples_per_frame;
        if (!first)
            text_print(stdout, "\n");
        first = false;
        text_print(stdout, "File:       %s\n", tune_text_to_terminal(path).c_str());
        if (tune.song)
            text_print(stdout, "Song:       %u of %u\n", tune.song, tune.songs);
        if (tune.song)
            text_print(stdout, "Lengths:    %s\n", tune_text_to_terminal(tune.length_source).c_str());
        if (!tune.lost.empty())
            text_print(stdout, "Not kept:   %s\n", tune.lost.c_str());
        text_print(stdout, "Title:      %s\n"
                   "Composer:   %s\n"
                   "Copyright:  %s\n"
                   "Frames:     %d\n"
                   "Loop frame: %d%s\n"
                   "Frame rate: %s\n"
                   "Length:     %s a pass, the looped part %s\n"
                   "Samples:    %s\n",
                   tune_text_to_terminal(info->title).c_str(), tune_text_to_terminal(info->composer).c_str(),
                   tune_text_to_terminal(info->copyright).c_str(), int(n), int(timeline.loop_frame),
                   timeline.loop_frame < n ? "" : " (past the end: loops to frame 0)",
                   info_rate_text(tune.engine).c_str(), info_length_text(n * samples_per_frame).c_str(),
                   info_length_text((n - loop_start) * samples_per_frame).c_str(),
                   tune.engine->has_samples ? "yes, a sample channel" : "no sample channel");
        // Counts on from the song that was opened: of 3 songs, 1 leads to 2 with i unchanged, and
        // after 3 the next file starts at its first song.
        const bool more_songs = options.all_subtunes && tune.song < tune.songs;
        song = more_songs ? tune.song + 1 : play_options_first_song(options);
        i += more_songs ? 0 : 1;
        // Closed only here because timeline refers into tune and info was taken from its engine.
        terminal_tune_close(&tune);
    }
    return status;
}
