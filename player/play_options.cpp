// tarnwell-play's option table (play_options.h).
#include "player/play_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// The option names and forms here are plain text, not built from OPTIONS, so an option added to
// the table has to be written in here and in PLAY_HELP by hand.
const char* const PLAY_USAGE =
    "usage: tarnwell-play [-q | -v] [PLAY] [LIST] [SID] FILE...\n"
    "       tarnwell-play --render OUT.wav|- [-q | -v] [PLAY] [--force] [SID] FILE\n"
    "       tarnwell-play --render -o DIR [-q | -v] [PLAY] [--force] [ORDER] [SID] FILE...\n"
    "       tarnwell-play --info [-v] [--seconds T] [ORDER] [SID] FILE...\n"
    "       tarnwell-play --version | --help\n"
    "PLAY:   [LENGTH] [--start T] [--gain DB] [--mute VOICES]\n"
    "LENGTH: [--frames N | --seconds T | --loops L | --loops inf] [--fade T]\n"
    "LIST:   [--shuffle [--seed N]] [--repeat]       ORDER: [--shuffle [--seed N]]\n"
    "SID:    [--subtune K | --all-subtunes] [--songlengths FILE]\n";

// The limits quoted in this text, such as -96 to 48 for the gain, are written out and must be
// changed together with the constants and checks they describe. The last shared piece ends in a
// space and not a line break, because the platform's own sentence about Ctrl+C goes on along the
// same line.
const char* const PLAY_HELP =
    "\n"
    "Plays zsid tunes and .sid tunes through the sound device, one after another,\n"
    "or writes them as WAV files (16-bit mono PCM at 32000 Hz).\n"
    "\n"
    "Each tune plays once through its frames, then the next FILE follows.\n"
    "  --loops L         play one pass and L more passes of the looped part\n"
    "  --loops inf       play for ever (until n, q or Ctrl+C); no --fade with it\n"
    "  --frames N        play N frames\n"
    "  --seconds T       play the whole frames that cover T\n"
    "  --start T         begin T into the tune; --frames and --seconds count from\n"
    "                    there; one pass and --loops end where they always end,\n"
    "                    and a start at or past that end is refused\n"
    "  --fade T          fade the last T out to silence\n"
    "  --gain DB         change the level by DB decibels (-96 to 48); samples that\n"
    "                    would leave 16 bits are held at the limit and counted (a\n"
    "                    line after the tune, or in the render's closing line)\n"
    "  --mute VOICES     leave voices out: 1, 2 and 3 the chip's voices, 4 the\n"
    "                    sample channel, with commas between (--mute 1,3); the\n"
    "                    others sound exactly as they sound with every voice on\n"
    "  -q, --quiet       print nothing but errors\n"
    "  -v, --verbose     also print the versions of the program and of the libraries\n"
    "                    it runs on, the sound driver once a device is open, the\n"
    "                    Songlengths file each .sid tune takes its length from, and\n"
    "                    the --shuffle seed\n"
    "Times T are seconds (90, 1.5), minutes and seconds (1:30) or hours, minutes\n"
    "and seconds (1:02:03). A value may also follow its option after \"=\"\n"
    "(--start=1:30); after -- every word is a FILE.\n"
    "\n"
    "A .sid tune (PSID or RSID, known by its first bytes, whatever its name) is\n"
    "first imported in memory, as zsid import converts it, and then played as that\n"
    "zsid tune: what is heard and written is what zsid import and this program make\n"
    "of it in two steps. The import records --start plus --seconds when --seconds\n"
    "is given, else the song's Songlengths entry, else 3 minutes (at most an hour);\n"
    "--frames and --loops count the frames of that recording. The player shows an\n"
    "Importing line while it runs (a few seconds for 3 minutes of tune).\n"
    "  --subtune K       begin with song K of each .sid tune (default: its start\n"
    "                    song)\n"
    "  --all-subtunes    every song of each .sid tune in turn, from song 1\n"
    "  --songlengths FILE  take the lengths from this Songlengths database (.md5);\n"
    "                    without it, from DOCUMENTS/Songlengths.md5 in the tune's\n"
    "                    folder or the nearest one above it, as collections keep it\n"
    "A build without .sid import (the Windows one) refuses .sid files.\n"
    "\n"
    "A FILE named NAME.m3u or NAME.m3u8 is a playlist: one tune a line, relative\n"
    "paths from the list's own folder; lines that begin with # and blank lines are\n"
    "skipped, and a list may name lists (one that leads back to itself is passed\n"
    "over). A list that cannot be read, and each entry that cannot be played, gets\n"
    "a line, and the others play.\n"
    "  --shuffle         play the files in a random order, each once\n"
    "  --seed N          draw that order from N (0 to 18446744073709551615): the\n"
    "                    same N gives the same order\n"
    "  --repeat          play the whole list again after its end (shuffled anew\n"
    "                    under --shuffle), until q or Ctrl+C; not with --render or\n"
    "                    --info, which need an end\n"
    "\n"
    "A FILE of - is read from standard input (which then brings no keys); a pipe,\n"
    "a FIFO or a device is read like a file, up to the largest zsid tune.\n"
    "Each FILE is read and checked before the sound device is opened for it: one\n"
    "that cannot be played gets a line with its name and the reason, even where\n"
    "there is no sound device, and the others play. The device opened for the\n"
    "first tune serves them all; when none can be opened, the player stops there.\n"
    "\n"
    "On a terminal a status line shows position and length, a progress bar, the\n"
    "frame, the loop count, the song of a .sid of several and the file of several,\n"
    "a gain other than 0 dB, the voices muted and the pause, within the terminal's\n"
    "width (the frame, the file, the song, the bar, the loops, the length, the gain\n"
    "and the voices give way in that order); elsewhere there is one line per tune\n"
    "and one per pause, seek or change of the gain or the voices. The keys while\n"
    "playing are listed below, and h lists them too: n goes to the next song of a\n"
    ".sid tune or else the next FILE, p to the song before or else the last song of\n"
    "the FILE before; the percentages, and End, are of the play's length (of one\n"
    "pass under --loops inf); the gain keys keep to -96 to 48 dB as --gain does;\n"
    "Esc is a quit when no other byte follows it within 0.1 s. Ctrl+C quits too.\n"
    "Keys typed together all count, in the tunes that follow n or p too, and the\n"
    "gain and the voices stay as set for the tunes that follow. Without keys a\n"
    ".sid plays one song, or every song under --all-subtunes.\n"
    "\n"
    "  --render OUT.wav  write FILE to OUT.wav, or to standard output with -; a\n"
    "                    closing line gives the length and the peak level\n"
    "  -o DIR            with --render: write each FILE to DIR/NAME.wav (song K of a\n"
    "                    .sid with several, under --subtune or --all-subtunes:\n"
    "                    DIR/NAME-K.wav)\n"
    "  --force           replace WAV files that exist\n"
    "  --info            print each FILE's strings, frames, loop frame, frame rate,\n"
    "                    length and sample channel (for a .sid also its song and\n"
    "                    what zsid cannot carry)\n"
    "  -V, --version     print the version\n"
    "  -h, --help        show this text\n"
    "\n"
    "Exit status: 0 done; 1 a FILE did not play, load or render, or the Songlengths\n"
    "file could not be read; 2 bad arguments; 3 no sound device could be opened\n"
    "(--render works without one). "
#ifdef _WIN32
    // A console has no signals to end a process by, and its settings are the
    // console's own: the exit status alone tells the stop.
    "Ctrl+C and Ctrl+Break stop it cleanly, a WAV being\n"
    "written removed, with the line \"Stopped (Interrupt)\" or \"Stopped (Ctrl+Break)\"\n"
    "and the exit status 130 or 149.\n";
#else
    "Ctrl+C and SIGTERM stop it cleanly, the terminal\n"
    "restored, and then end it by the signal: the shell's status is 128 plus its\n"
    "number (130, 143), and a loop stops.\n";
#endif

// PLAY_HELP speaks of the keys "listed below", so this list has to come after it when the help is
// printed. As a string of its own it can also be shown alone, as the h key's row promises.
const char* const PLAY_KEYS =
    "Keys:  left right                  10 s back, 10 s on\n"
    "       shift+left shift+right , .  1 s back, 1 s on\n"
    "       ctrl+left ctrl+right        1 minute back, 1 minute on\n"
    "       PgUp PgDn                   1 minute back, 1 minute on\n"
    "       Home End                    the start, the last 10 s\n"
    "       alt+0 .. alt+9              0 %, 10 % .. 90 % of the play\n"
    "       - / + = *                   1 dB down (- /), 1 dB up (+ = *)\n"
    "       1 2 3 4                     voice 1, 2, 3, the sample channel off or on\n"
    "       space                       pause, play on\n"
    "       n p                         next, previous song or file\n"
    "       h ?                         this list\n"
    "       q Esc                       quit\n";

namespace {

// The values index the seen array of play_options_parse, which has OPT_HELP + 1 places. They must
// therefore run on from 0 without gaps, and OPT_HELP must stay last: an id added after it would
// write past the array's end.
enum OptionId {
    OPT_RENDER, OPT_OUT_DIR, OPT_FRAMES, OPT_SECONDS, OPT_LOOPS, OPT_FADE, OPT_START,
    OPT_GAIN, OPT_FORCE, OPT_QUIET, OPT_SUBTUNE, OPT_ALL_SUBTUNES, OPT_SONGLENGTHS, OPT_MUTE, OPT_SHUFFLE,
    OPT_SEED, OPT_REPEAT, OPT_VERBOSE, OPT_INFO, OPT_VERSION, OPT_HELP,
};

// One row of the table that drives the parse. The name is the spelling that messages from
// option_take use, whichever spelling was typed.
struct PlayOption {
    const char* name;
    const char* alias; // a second spelling, or null
    // When true and the word holds no "=", the parse takes the following word as the value. When
    // false, a value after "=" is an error.
    bool takes_value;
    OptionId id;
};

// Every option of the program.
constexpr PlayOption OPTIONS[] = {
    {"--render", nullptr, true, OPT_RENDER},   {"-o", nullptr, true, OPT_OUT_DIR},
    {"--frames", nullptr, true, OPT_FRAMES},   {"--seconds", nullptr, true, OPT_SECONDS},
    {"--loops", nullptr, true, OPT_LOOPS},     {"--fade", nullptr, true, OPT_FADE},
    {"--start", nullptr, true, OPT_START},     {"--gain", nullptr, true, OPT_GAIN},
    {"--force", nullptr, false, OPT_FORCE},    {"-q", "--quiet", false, OPT_QUIET},
    {"--subtune", nullptr, true, OPT_SUBTUNE}, {"--all-subtunes", nullptr, false, OPT_ALL_SUBTUNES},
    {"--songlengths", nullptr, true, OPT_SONGLENGTHS}, {"--mute", nullptr, true, OPT_MUTE},
    {"--shuffle", nullptr, false, OPT_SHUFFLE}, {"--seed", nullptr, true, OPT_SEED},
    {"--repeat", nullptr, false, OPT_REPEAT},   {"-v", "--verbose", false, OPT_VERBOSE},
    {"--info", nullptr, false, OPT_INFO},      {"--version", "-V", false, OPT_VERSION},
    {"--help", "-h", false, OPT_HELP},
};

// Compares whole words, so neither shortened names nor joined letters are known: "--quiet" finds
// the "-q" row, while "-qv" finds nothing. The result points into the constant table and stays
// valid; null means an unknown option.
const PlayOption* option_find(const char* arg)
{
    for (const PlayOption& option : OPTIONS)
        if (std::strcmp(arg, option.name) == 0 || (option.alias && std::strcmp(arg, option.alias) == 0))
            return &option;
    return nullptr;
}

std::string quoted(const char* text)
{
    return std::string("\"") + text + '"';
}

// A whole number of decimal digits from minimum to INT32_MAX.
bool count_parse(const char* text, int64_t minimum, int64_t* count)
{
    // Empty text would pass the digit loop below untouched and then be read as 0, so it is refused
    // first.
    if (!*text)
        return false;
    // strtoll itself would accept leading spaces and a sign and would stop quietly at the first
    // letter. This loop leaves it nothing but digits, so "+5" and "5x" are refused.
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would spoil a good number.
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // Two limits work together: 2147483648 fits a long long and is stopped by the INT32_MAX test,
    // while a number of thirty digits is clamped by strtoll and shows only as ERANGE. The output
    // is left as it was on failure.
    if (errno == ERANGE || value < minimum || value > INT32_MAX)
        return false;
    *count = value;
    return true;
}

// A seed: a whole number of decimal digits from 0 to UINT64_MAX.
bool seed_parse(const char* text, uint64_t* seed)
{
    if (!*text)
        return false;
    // The digit test matters more here than in count_parse: strtoull accepts a minus sign and
    // wraps the number, so "-1" would become the largest seed without an error.
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    // The full range of 64 bits is allowed, so no value can stand for overflow.
    // 18446744073709551615 is a valid seed, and one more gives the same result from strtoull but
    // with ERANGE set.
    if (errno == ERANGE)
        return false;
    *seed = uint64_t(value);
    return true;
}

// A signed decimal number of decibels within the gain's range.
bool gain_parse(const char* text, double* gain_db)
{
    // The sign is taken off here and the rest is read as a plain decimal number by the parser for
    // times. For "-6.5" the digits are "6.5", the value is 6.5 and the result -6.5.
    const bool negative = *text == '-';
    const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
    double value = 0;
    // Times may be written M:SS, so without the colon test "0:30" would pass as 30 dB.
    if (std::strchr(digits, ':') || !play_time_parse(digits, &value))
        return false;
    // The sign goes back on before the range test because the range is not symmetric: -60 is
    // allowed and 60 is not.
    value = negative ? -value : value;
    if (value < PLAY_MIN_GAIN_DB || value > PLAY_MAX_GAIN_DB)
        return false;
    *gain_db = value;
    return true;
}

// "1,3": voices 1 to 3 and 4, the sample channel, as bits 0..3 (each once at most).
bool mute_parse(const char* text, uint8_t* mute)
{
    uint8_t bits = 0;
    // Each turn stands on a voice digit and looks one character ahead for the comma or the end.
    // For "1,3" the first turn sets bit 0, the step of 2 passes the comma, and the second sets bit
    // 2, which gives 5.
    for (const char* c = text;; c += 2) {
        // A comma at the end, as in "1,", brings the loop to the closing NUL, which is below '1'
        // and is refused here. The same test refuses empty text, and the bit test refuses "1,1".
        if (*c < '1' || *c > '4' || (bits & (1 << (*c - '1'))))
            return false;
        bits = uint8_t(bits | 1 << (*c - '1'));
        if (c[1] == '\0')
            break;
        if (c[1] != ',')
            return false;
    }
    *mute = bits;
    return true;
}

// One option's value into options; false with *error set.
bool option_take(const PlayOption& option, const char* value, PlayOptions* options, bool* seen,
                 std::string* error)
{
    const std::string name = option.name;
    // These options only set a flag to true, so giving one again changes nothing. The others carry
    // a value or choose the mode, and a second one is an error.
    const bool repeatable = option.id == OPT_QUIET || option.id == OPT_FORCE || option.id == OPT_ALL_SUBTUNES ||
                            option.id == OPT_SHUFFLE || option.id == OPT_REPEAT || option.id == OPT_VERBOSE;
    // The mark belongs to the id and not to the spelling, so "-V --version" counts as the same
    // option given twice.
    if (seen[option.id] && !repeatable) {
        *error = name + " given twice";
        return false;
    }
    seen[option.id] = true;
    PlayLength& length = options->length;
    switch (option.id) {
    case OPT_RENDER:
        // An empty value can come from "--render=" or from an empty word. It must not be stored,
        // because the later checks read an empty render_out as no output file named.
        if (!*value) {
            *error = "--render needs a file name";
            return false;
        }
        options->render_out = value;
        return true;
    case OPT_OUT_DIR:
        if (!*value) {
            *error = "-o needs a folder";
            return false;
        }
        options->out_dir = value;
        return true;
    case OPT_FRAMES:
        // The parser writes straight into the field and leaves it alone on failure. The minimum of
        // 1 keeps a given count clear of the negative value that means no --frames.
        if (count_parse(value, 1, &length.frames))
            return true;
        *error = "--frames needs a whole number from 1 to 2147483647, not " + quoted(value);
        return false;
    case OPT_LOOPS:
        // Compared before count_parse, which accepts digits alone and would refuse the word.
        if (std::strcmp(value, "inf") == 0) {
            length.loops = PLAY_LOOPS_FOREVER;
            return true;
        }
        // Zero is a real choice, one pass and no more, and it still counts as a given length when
        // the parse looks for options that exclude each other.
        if (count_parse(value, 0, &length.loops))
            return true;
        *error = "--loops needs a whole number from 0 to 2147483647 or inf, not " + quoted(value);
        return false;
    case OPT_SECONDS:
    case OPT_FADE:
    case OPT_START: {
        double seconds = 0;
        // A start of 0 is the tune's beginning and is allowed, while a play length or a fade of 0
        // is refused. All three options share the parser and the message, and the option's id
        // picks the field that is filled.
        const bool above_zero = option.id != OPT_START;
        if (!play_time_parse(value, &seconds) || (above_zero && seconds <= 0)) {
            *error = name + " needs a time " + (above_zero ? "above 0" : "from 0") +
                     " and at most 1000000 seconds (S, M:SS or H:MM:SS), not " + quoted(value);
            return false;
        }
        (option.id == OPT_SECONDS ? length.seconds : option.id == OPT_FADE ? length.fade : length.start) = seconds;
        return true;
    }
    case OPT_GAIN:
        if (gain_parse(value, &length.gain_db))
            return true;
        *error = "--gain needs a number of decibels from -96 to 48, not " + quoted(value);
        return false;
    case OPT_FORCE:
        options->force = true;
        return true;
    case OPT_QUIET:
        options->quiet = true;
        return true;
    case OPT_SUBTUNE: {
        int64_t song = 0;
        // count_parse allows numbers up to 2147483647, so the song limit is tested apart. The
        // minimum of 1 leaves 0 free to mean that no --subtune was given.
        if (count_parse(value, 1, &song) && song <= 65535) {
            options->subtune = unsigned(song);
            return true;
        }
        *error = "--subtune needs a song number from 1 to 65535, not " + quoted(value);
        return false;
    }
    case OPT_ALL_SUBTUNES:
        options->all_subtunes = true;
        return true;
    case OPT_SONGLENGTHS:
        if (!*value) {
            *error = "--songlengths needs a file name";
            return false;
        }
        options->songlengths = value;
        return true;
    case OPT_MUTE:
        if (mute_parse(value, &options->mute))
            return true;
        *error = "--mute needs voices 1 to 3 or 4 (the sample channel), each once, with commas "
                 "between (1,3), not " + quoted(value);
        return false;
    case OPT_SHUFFLE:
        options->shuffle = true;
        return true;
    case OPT_SEED:
        if (seed_parse(value, &options->seed)) {
            // Zero is a valid seed, so a flag of its own has to tell whether one was given.
            options->seed_given = true;
            return true;
        }
        *error = "--seed needs a whole number from 0 to 18446744073709551615, not " + quoted(value);
        return false;
    case OPT_REPEAT:
        options->repeat = true;
        return true;
    case OPT_VERBOSE:
        options->verbose = true;
        return true;
    case OPT_INFO:
        // --info, --version and --help write the same field, so the last of them on the command
        // line decides the mode.
        options->mode = PLAY_MODE_INFO;
        return true;
    case OPT_VERSION:
        options->mode = PLAY_MODE_VERSION;
        return true;
    case OPT_HELP:
        options->mode = PLAY_MODE_HELP;
        return true;
    }
    // Every OptionId has a case above that returns, so this line serves only to end the function
    // with a value. The switch has no default, which lets a compiler warn when a new id lacks its
    // case.
    return true;
}

} // namespace

// Works in two stages: the loop reads every word into *options, then the checks below look at the
// combinations, so the order of the options does not matter to them. *options must come in with
// its defaults, since the checks tell a given length from an absent one by them. On false it may
// already be partly filled.
bool play_options_parse(int argc, char** argv, PlayOptions* options, std::string* error)
{
    bool seen[OPT_HELP + 1] = {};
    bool files_only = false;
    // Kept apart from the mode until the checks, so that --render can be told from --info when
    // both are given, and --help or --version still wins over it.
    bool render = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" is a FILE, standard input, and not an option. After "--" even words like
        // "--help" land here.
        if (files_only || arg[0] != '-' || arg[1] == '\0') {
            options->files.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            files_only = true;
            continue;
        }
        // --name=value: the value in the same word.
        const char* equals = arg[1] == '-' ? std::strchr(arg, '=') : nullptr;
        // Only words that begin with two dashes are split, and at the first "=": "--start=1:30"
        // gives "--start" and "1:30", and "--songlengths=a=b.md5" keeps "a=b.md5" whole. "-o=DIR"
        // is looked up as it stands and is unknown.
        const std::string name = equals ? std::string(arg, size_t(equals - arg)) : std::string(arg);
        const PlayOption* option = option_find(name.c_str());
        if (!option) {
            *error = "unknown option " + name;
            return false;
        }
        const char* value = "";
        if (equals) {
            if (!option->takes_value) {
                *error = name + " takes no value";
                return false;
            }
            // This form never reaches the --render step further down, so the flag has to be set
            // here too.
            if (option->id == OPT_RENDER)
                render = true;
            if (!option_take(*option, equals + 1, options, seen, error))
                return false;
            continue;
        }
        if (option->id == OPT_RENDER) {
            // Only a -o directly after --render lets it go without a name; the next turn of the
            // loop then reads -o and its folder. Any other word that follows is taken as the
            // output name, so "--render -q" would write to a file named -q.
            render = true;
            // --render -o DIR: the files go to DIR, --render itself takes no name.
            if (i + 1 < argc && std::strcmp(argv[i + 1], "-o") == 0)
                continue;
        }
        if (option->takes_value) {
            if (i + 1 >= argc) {
                *error = std::string(option->name) + " needs a value";
                return false;
            }
            // The next word is taken whatever it begins with, which is what lets "--gain -6" and
            // "--render -" work. The step of i keeps it from being read again as an option or a
            // FILE.
            value = argv[++i];
        }
        if (!option_take(*option, value, options, seen, error))
            return false;
    }
    // Help and version need no FILE and skip the checks of combinations. The whole line has been
    // read by now, so an unknown option or a bad value has already failed.
    if (options->mode == PLAY_MODE_HELP || options->mode == PLAY_MODE_VERSION)
        return true;
    const PlayLength& length = options->length;
    // Adds up the three tests as 0 or 1: "--frames 100 --loops 0" gives 2 and is refused. Loops
    // are compared with -1, their value when not given, so PLAY_LOOPS_FOREVER must be some other
    // number to be counted.
    const int lengths = (length.frames >= 0) + (length.seconds >= 0) + (length.loops != -1);
    if (lengths > 1) {
        *error = "--frames, --seconds and --loops cannot be used together";
        return false;
    }
    if (length.loops == PLAY_LOOPS_FOREVER && length.fade > 0) {
        *error = "--fade needs an end, and --loops inf has none";
        return false;
    }
    if (options->quiet && options->verbose) {
        *error = "-q and -v cannot be used together";
        return false;
    }
    if (options->seed_given && !options->shuffle) {
        *error = "--seed goes with --shuffle";
        return false;
    }
    if (options->repeat && options->mode == PLAY_MODE_INFO) {
        *error = "--repeat and --info cannot be used together";
        return false;
    }
    // A zero mute means the option was not given, since mute_parse succeeds only with at least one
    // bit set.
    if (options->mute && options->mode == PLAY_MODE_INFO) {
        *error = "--mute goes with playing or --render, not --info";
        return false;
    }
    if (options->subtune && options->all_subtunes) {
        *error = "--subtune and --all-subtunes cannot be used together";
        return false;
    }
    if (render) {
        // Has to come before the mode is set to PLAY_MODE_RENDER just below, which would wipe out
        // the trace of --info.
        if (options->mode == PLAY_MODE_INFO) {
            *error = "--render and --info cannot be used together";
            return false;
        }
        options->mode = PLAY_MODE_RENDER;
        if (!options->out_dir.empty() && !options->render_out.empty()) {
            *error = "--render takes OUT.wav or -o DIR, not both";
            return false;
        }
        if (options->out_dir.empty() && options->render_out.empty()) {
            *error = "--render OUT.wav is missing";
            return false;
        }
        if (length.loops == PLAY_LOOPS_FOREVER) {
            *error = "--loops inf cannot be rendered";
            return false;
        }
        if (options->repeat) {
            *error = "--repeat has no end and cannot be rendered";
            return false;
        }
        // A single output file holds one song, so one chosen with --subtune is fine here. With a
        // folder, every song can have a file of its own.
        if (options->all_subtunes && options->out_dir.empty()) {
            *error = "--render OUT.wav takes one song; use -o DIR with --all-subtunes";
            return false;
        }
    } else if (!options->out_dir.empty()) {
        *error = "-o goes with --render";
        return false;
    }
    // Comes after the checks of combinations, so a line with both faults gets the message about
    // its options first.
    if (options->files.empty()) {
        *error = options->mode == PLAY_MODE_RENDER ? "no FILE to render" : "no FILE to play";
        return false;
    }
    // Counts the words as typed. A playlist is one word and passes here, however many files it
    // names.
    if (options->mode == PLAY_MODE_RENDER && options->out_dir.empty() && options->files.size() > 1) {
        *error = "--render OUT.wav takes one FILE; use -o DIR for several";
        return false;
    }
    return true;
}

// Builds the request for one song of a .sid file from the options. The song is passed in and not
// read from options.subtune, so the same options can serve several songs in turn.
TerminalSidRequest play_options_sid_request(const PlayOptions& options, unsigned song)
{
    TerminalSidRequest request;
    request.song = song;
    // --seconds counts from --start, so the recording has to reach the sum of the two: "--start 30
    // --seconds 60" asks for 90 seconds. Without --seconds the field keeps the request's own
    // default.
    if (options.length.seconds > 0)
        request.seconds = options.length.start + options.length.seconds;
    // play_options_parse stores the name given with --songlengths but does not set sid_lengths, so
    // the caller has to set it before this call for the request to carry it.
    request.lengths = options.sid_lengths;
    return request;
}

// Returns 0 when neither option was given, which stands for the tune's own start song and not for
// a song number. The parse refuses --subtune together with --all-subtunes, so the order of the
// test hides no choice.
unsigned play_options_first_song(const PlayOptions& options)
{
    return options.all_subtunes ? 1 : options.subtune;
}
