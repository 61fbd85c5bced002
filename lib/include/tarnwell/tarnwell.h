/* libtarnwell: zsid chip-music tunes (and .sid tunes, where the library was built
 * with the import) read, described and rendered as 16-bit mono PCM at 32000 Hz,
 * with the same engine and the same play options as Tarnwell's programs: what
 * tarnwell_tune_render gives is, sample for sample, what `tarnwell-play --render`
 * writes for the same tune and options.
 *
 * C99 and C++. Every function returns a tarnwell_error (TARNWELL_OK, 0, on
 * success) unless it says otherwise; nothing is thrown and nothing is printed. A
 * failed call changes nothing of the tune it was given. The process is never
 * ended, with one exception shared with the programs: the engine's waveform tables
 * (about 180 kB, built once by the first open) end it, with a line on standard
 * error, when their memory cannot be had.
 *
 * Threads: the library keeps no state of its own but the engine's lookup tables,
 * built once by the first open and read-only from then on. So
 *   - the open functions, tarnwell_error_message, tarnwell_version,
 *     tarnwell_sid_import_available and tarnwell_play_options_init may run on any
 *     thread, at the same time as each other and as calls on any tune;
 *   - the calls on one tarnwell_tune must not run at the same time: one thread at
 *     a time (any thread, and a tune may pass from one thread to another between
 *     calls, as a decoder's streaming thread and its application thread take turns);
 *   - calls on different tunes may run at the same time on different threads.
 * Nothing blocks except for reading a file and importing a .sid tune (seconds of
 * work for minutes of tune); rendering allocates nothing, a start or a seek at most
 * the snapshots up to its target (below). */
#ifndef TARNWELL_TARNWELL_H
#define TARNWELL_TARNWELL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(TARNWELL_BUILDING)
#    define TARNWELL_API __declspec(dllexport)
#  else
#    define TARNWELL_API __declspec(dllimport)
#  endif
#else
#  define TARNWELL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Output format, fixed: signed 16-bit samples in the machine's byte order, one
 * channel, this many a second. */
#define TARNWELL_SAMPLE_RATE 32000

/* ---- errors ---- */

typedef enum tarnwell_error {
    TARNWELL_OK = 0,
    TARNWELL_ERROR_ARGUMENT = 1,       /* a null pointer where one is needed, or an option out of its range */
    TARNWELL_ERROR_NO_MEMORY = 2,      /* an allocation failed */
    TARNWELL_ERROR_READ = 3,           /* the file cannot be opened or read, or is a directory */
    TARNWELL_ERROR_TOO_LARGE = 4,      /* larger than any zsid tune can be (268517401 bytes) */
    TARNWELL_ERROR_EMPTY = 5,          /* no bytes at all */
    TARNWELL_ERROR_NOT_A_TUNE = 6,     /* neither a zsid tune nor a .sid tune */
    TARNWELL_ERROR_DAMAGED = 7,        /* a zsid tune that does not load: its stream, header, strings or frames */
    TARNWELL_ERROR_SID_UNAVAILABLE = 8,/* a .sid tune, and this build has no .sid import */
    TARNWELL_ERROR_SID_REFUSED = 9,    /* a .sid tune or song the import refuses */
    TARNWELL_ERROR_START_PAST_END = 10,/* the play's start lies at or past its end */
    TARNWELL_ERROR_INTERNAL = 11       /* a fault inside the library; the tune is unchanged */
} tarnwell_error;

/* A short sentence for code (any value, also unknown ones): static, never null. */
TARNWELL_API const char* tarnwell_error_message(tarnwell_error code);

/* The library's version, the one every Tarnwell program prints ("0.2b"): static,
 * never null. */
TARNWELL_API const char* tarnwell_version(void);

/* 1 when this build opens .sid tunes (PSID and RSID), 0 when it refuses them with
 * TARNWELL_ERROR_SID_UNAVAILABLE (the Windows build). */
TARNWELL_API int tarnwell_sid_import_available(void);

/* ---- opening a tune ---- */

typedef struct tarnwell_tune tarnwell_tune;

/* How a .sid tune becomes a tune: it is imported (its program run on an emulated
 * computer and the sound chip's registers recorded, frame by frame) exactly as
 * `zsid import` and tarnwell-play import it. A zsid tune ignores these. */
typedef struct tarnwell_open_options {
    unsigned song;           /* the song, 1-based; 0: the tune's own start song */
    double seconds;          /* how long to record, from 0 on (more than 3600 s records
                                3600 s); 0: the song's entry in songlengths, else
                                180 s. tarnwell-play records its --start plus its
                                --seconds: pass their sum for the same tune. */
    const char* songlengths; /* path of a Songlengths database (.md5), or NULL: for a
                                file, the DOCUMENTS/Songlengths.md5 in its folder or
                                one above it, as tarnwell-play finds it; for memory,
                                none */
} tarnwell_open_options;

/* Opens a tune from size bytes at data, which the library copies (data may be
 * freed on return). A tune is known by its first bytes: "PSID" or "RSID" is a
 * .sid tune, anything else must be a zsid tune. options may be NULL (the start
 * song, its Songlengths length or 180 s). On success *tune is an open tune, its
 * play set up by tarnwell_play_options_init's defaults and at its first sample.
 * On failure *tune is NULL, and when message is not NULL the reason is written to
 * it as a NUL-terminated UTF-8 line of at most message_size bytes (cut short on a
 * character boundary): more than tarnwell_error_message says, such as the
 * loader's "the columns run past the end of the image" or the import's reason. */
TARNWELL_API tarnwell_error tarnwell_tune_open_memory(const void* data, size_t size,
                                                      const tarnwell_open_options* options,
                                                      tarnwell_tune** tune, char* message,
                                                      size_t message_size);

/* The same for the file at path, read whole (a pipe, a FIFO or a device is read
 * like a file, up to the largest zsid tune; the name "-" is a file of that name,
 * not standard input). */
TARNWELL_API tarnwell_error tarnwell_tune_open_file(const char* path, const tarnwell_open_options* options,
                                                    tarnwell_tune** tune, char* message,
                                                    size_t message_size);

/* Frees the tune and everything it holds; does nothing for NULL. */
TARNWELL_API void tarnwell_tune_close(tarnwell_tune* tune);

/* The reason for the last failed call on tune, as a UTF-8 line (the same text an
 * open would write to its message); "" after a call that succeeded. Valid until
 * the next call on tune. Never null; for a NULL tune a static text. */
TARNWELL_API const char* tarnwell_tune_error(const tarnwell_tune* tune);

/* ---- what a tune holds ---- */

typedef enum tarnwell_format {
    TARNWELL_FORMAT_ZSID = 0,
    TARNWELL_FORMAT_SID = 1 /* a .sid tune, imported when it was opened */
} tarnwell_format;

typedef struct tarnwell_info {
    /* The tune's strings as UTF-8: the bytes as they are when they are valid UTF-8,
     * else read as Windows-1252, as every Tarnwell program shows them. Control
     * characters are kept; escape them before printing them to a terminal. Valid
     * until the tune is closed. */
    const char* title;
    const char* composer;
    const char* copyright;
    int32_t frames;            /* frames in one pass of the tune, 1 or more */
    int32_t loop_frame;        /* the frame that follows the last one: 0 .. frames - 1 */
    int32_t samples_per_frame; /* 640 for a 50 Hz tune */
    double frame_rate;         /* frames a second: TARNWELL_SAMPLE_RATE / samples_per_frame */
    int64_t pass_samples;      /* samples in one pass: frames * samples_per_frame */
    int has_samples;           /* 1 when the tune uses its channel of 4-bit samples */
    tarnwell_format format;
    unsigned song;             /* the song opened, 1-based (1 for a zsid tune) */
    unsigned songs;            /* songs in the file (1 for a zsid tune) */
    const char* import_lost;   /* a .sid tune: what zsid cannot carry, comma-separated; "" if nothing */
} tarnwell_info;

/* Fills *info; the strings stay valid until the tune is closed. */
TARNWELL_API tarnwell_error tarnwell_tune_info(const tarnwell_tune* tune, tarnwell_info* info);

/* ---- the play: length, shaping and start ---- */

#define TARNWELL_LOOPS_FOREVER (-2)

/* How much of the tune a play gives and what happens to its samples, exactly as
 * tarnwell-play's options of the same names. The length: one pass of the tune
 * (every length field unset), or loops more passes of its looped part, or for ever
 * (TARNWELL_LOOPS_FOREVER), or frames frames, or the whole frames that cover
 * seconds; at most one of loops, frames and seconds is set. A play always ends
 * on a frame's end: its length is a whole number of frames. start begins the
 * play at the frame that holds that time (the frames before it rendered
 * silently, so the state there is the true one); frames and seconds count from
 * there, one pass and loops end where they always end. Then each sample is
 * multiplied by the gain (samples that leave 16 bits are held at the limit) and
 * the play's last fade seconds fall to silence in equal steps. mute leaves voices
 * out of the sound. */
typedef struct tarnwell_play_options {
    int64_t loops;  /* -1: not set; 0 .. 2147483647, or TARNWELL_LOOPS_FOREVER */
    int64_t frames; /* -1: not set; 1 .. 2147483647 */
    double seconds; /* negative: not set; above 0 and at most 1000000 */
    double fade;    /* 0 or negative: none; at most 1000000; not with TARNWELL_LOOPS_FOREVER */
    double start;   /* 0 .. 1000000 seconds into the tune */
    double gain_db; /* -96 .. 48 decibels; 0 leaves every sample as the engine made it */
    unsigned mute;  /* voices left out (--mute): TARNWELL_MUTE_VOICE1 .. 3 and
                       TARNWELL_MUTE_SAMPLES or'ed; 0 none */
} tarnwell_play_options;

/* A muted voice still runs (it still drives the sync and ring of the next, and the
 * noise generator they share); only its sound is left out. A muted sample channel
 * still steps through its sample. */
#define TARNWELL_MUTE_VOICE1 1u
#define TARNWELL_MUTE_VOICE2 2u
#define TARNWELL_MUTE_VOICE3 4u
#define TARNWELL_MUTE_SAMPLES 8u

/* One pass, from the start, at 0 dB, no fade, nothing muted: tarnwell-play's
 * defaults. */
TARNWELL_API void tarnwell_play_options_init(tarnwell_play_options* options);

/* Sets the tune's play to options and puts it at the play's first sample.
 * TARNWELL_ERROR_ARGUMENT for a value out of its range or two lengths at once,
 * TARNWELL_ERROR_START_PAST_END when start lies at or past the end of a one-pass
 * or loops play; either leaves the play as it was. Costs the render of the frames
 * up to start, less what earlier plays of the tune have already passed (the
 * snapshots below). */
TARNWELL_API tarnwell_error tarnwell_tune_start(tarnwell_tune* tune, const tarnwell_play_options* options);

/* Samples in the play (*length, -1 for one that never ends) and the index of the
 * next sample tarnwell_tune_render gives (*position, 0 at the play's first). Either
 * pointer may be NULL. */
TARNWELL_API tarnwell_error tarnwell_tune_position(const tarnwell_tune* tune, int64_t* position,
                                                   int64_t* length);

/* Renders the next count samples of the play into samples (count * 2 bytes) and
 * sets *rendered (which may be NULL) to the samples written: count, or fewer once
 * the play ends (0 at its end). Any count from 0 on; calls of any sizes give one
 * stream, the same as one large call. Allocates nothing. */
TARNWELL_API tarnwell_error tarnwell_tune_render(tarnwell_tune* tune, int16_t* samples, size_t count,
                                                 size_t* rendered);

/* Puts the play at sample position (0 .. its length; the length puts it at the
 * end): what renders from there is what a render from the play's first sample
 * gives from that sample on, bit for bit. The engine's state is restored from the
 * snapshot taken at the last whole second of the tune at or before the target
 * and rendered on from there (at most a second of frames); the snapshots are
 * taken once, by a second engine that renders ahead, so the first seek that far
 * costs the render of the frames up to there, and the snapshots about 2 MB an
 * hour of tune; later seeks cost at most a second of frames. */
TARNWELL_API tarnwell_error tarnwell_tune_seek(tarnwell_tune* tune, int64_t position);

#ifdef __cplusplus
}
#endif

#endif
