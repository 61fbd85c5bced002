/* The C interface of libtarnwell, from C99: damaged input refused with a code and
 * a reason, what a tune holds, renders compared sample for sample with
 * tarnwell-play --render of the same tune and options, seeks compared with a render
 * from the start, and opens and renders on several threads at once.
 *
 * usage: test_capi TARNWELL_PLAY WORK_DIR [SID_DIR], run in the source folder
 * (it reads examples/). SID_DIR holds the .sid fixtures of sid_fixture_write (songs.sid); without it the
 * .sid cases are left out. Prints one line per failed check and exits 1 after any. */
#include <tarnwell/tarnwell.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* Counts failed checks for the whole run. CHECK and reference_render raise it, and main turns it
   into the exit status. It is a plain int, which works because the worker threads do not use
   CHECK: they hand their results back to test_threads, which checks them on the main thread. */
static int failures = 0;
/* Set by main before the first test runs; reference_render puts it into a shell command. */
static const char* play_program;
/* A folder that must exist already and be writable: reference_render has reference.wav written
   there and test_damaged_input writes cut.zsid. */
static const char* work_dir;

/* The condition is evaluated once, so it may hold calls that change state, such as an open or a
   seek. The message's arguments are evaluated after a failure, so they can show what the call has
   just written. A failed check does not stop the test: code that goes on to use a tune or a buffer
   needs its own guard. The do/while makes it one statement, usable as the body of an if or a for. */
#define CHECK(condition, ...)                                                   \
    do {                                                                        \
        if (!(condition)) {                                                     \
            fprintf(stderr, "FAIL %s:%d: ", __FILE__, __LINE__);                \
            fprintf(stderr, __VA_ARGS__);                                       \
            fputc('\n', stderr);                                                \
            ++failures;                                                         \
        }                                                                       \
    } while (0)

/* A heap buffer and the count of bytes used in it. Whoever receives one from file_bytes or
   zsid_file_make frees data. */
typedef struct bytes {
    unsigned char* data;
    size_t size;
} bytes;

/* Reads a whole file into memory. A file that cannot be opened gives NULL and size 0, without a
   message, so the caller checks the size; an empty file gives size 0 as well. */
static bytes file_bytes(const char* path)
{
    bytes b = {NULL, 0};
    FILE* file = fopen(path, "rb");
    if (!file)
        return b;
    size_t capacity = 1 << 16;
    b.data = malloc(capacity);
    size_t got;
    while (b.data && (got = fread(b.data + b.size, 1, capacity - b.size, file)) > 0) {
        b.size += got;
        /* Grown as soon as it is full, so that fread is not asked for 0 bytes: that would return 0
           and look like the end of the file. A file of exactly 65536 bytes fills the first buffer,
           the buffer doubles to 131072, and the next read finds the real end. */
        if (b.size == capacity) {
            capacity *= 2;
            b.data = realloc(b.data, capacity);
        }
    }
    fclose(file);
    return b;
}

/* Ends the process when the file cannot be written, because the checks after it would say nothing
   about the library. Exit code 2 keeps this apart from 1, which stands for failed checks. */
static void write_bytes(const char* path, const void* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (!file || fwrite(data, 1, size, file) != size) {
        fprintf(stderr, "test_capi: cannot write %s\n", path);
        exit(2);
    }
    fclose(file);
}

/* Stores v with the low byte first whatever the machine's own byte order. Negative values arrive
   converted to uint32_t, so a loop frame of -1 becomes four bytes of 0xff. */
static void le32_put(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

/* ---- zsid files made here: the container around an image deflated with zlib ---- */

typedef struct image_layout {
    /* Four bytes are copied from here, without the terminator. */
    const char* magic;
    int version;
    int32_t frames;      /* frame count in the header */
    int32_t data_frames; /* frames of column data actually present */
    int32_t loop_frame;
    /* The tests fix what two of these bits do: with 0x02 and a timer of 0 a tune plays at 50
       frames a second, while 0x00 with a timer of 0 is refused. 0x01 is reported as has_samples. */
    int flags;
    /* Stored as 16 bits, low byte first. */
    int timer;
    const char* strings; /* title, composer, copyright, each NUL-terminated */
    /* Bytes copied from strings, counted with the NULs. Passing one less than sizeof leaves out
       the last terminator, which is how the case of a string without its end is made. */
    size_t strings_size;
} image_layout;

/* A zsid file of that layout: all-zero columns (silent voices, no sample triggers). */
static bytes zsid_file_make(const image_layout* layout)
{
    /* The header takes 21 bytes: magic 4, version 2, data offset 4, frames 4, loop frame 4, flags
       1, timer 2. The strings follow directly, then the columns. With the 6 bytes of PLAIN_STRINGS
       the columns begin at 27. */
    const size_t data_offset = 21 + layout->strings_size;
    /* 32 bytes a frame, sized by data_frames and not by the header's count, so an image can
       promise more than it holds. With 10 frames declared and 7 present it is 27 + 224 = 251
       bytes, where the header calls for 347. */
    const size_t image_size = data_offset + 32 * (size_t)layout->data_frames;
    /* calloc's zeros are the column data; nothing is written after the strings. */
    unsigned char* image = calloc(1, image_size);
    memcpy(image, layout->magic, 4);
    image[4] = (unsigned char)layout->version;
    image[5] = (unsigned char)(layout->version >> 8);
    le32_put(image + 6, (uint32_t)data_offset);
    le32_put(image + 10, (uint32_t)layout->frames);
    le32_put(image + 14, (uint32_t)layout->loop_frame);
    image[18] = (unsigned char)layout->flags;
    image[19] = (unsigned char)layout->timer;
    image[20] = (unsigned char)(layout->timer >> 8);
    memcpy(image + 21, layout->strings, layout->strings_size);
    bytes file;
    /* Goes into compress as the room available and comes out as the bytes used, so file.size may
       be set only after the call. */
    uLongf packed = compressBound((uLong)image_size);
    file.data = malloc(4 + packed);
    /* The container begins with the size of the inflated image in 4 bytes, and the zlib stream
       follows. The damaged cases for a size of 0 and a size one too large change just this field. */
    le32_put(file.data, (uint32_t)image_size);
    if (compress(file.data + 4, &packed, image, (uLong)image_size) != Z_OK) {
        fprintf(stderr, "test_capi: zlib refused the fixture\n");
        exit(2);
    }
    file.size = 4 + packed;
    free(image);
    return file;
}

/* The literal's own terminator ends the third string, so sizeof gives 6 bytes and three complete
   strings. */
static const char PLAIN_STRINGS[] = "T\0C\0R";

/* A valid image of ten silent frames that loops to frame 0. A test takes this copy and changes the
   field it is about. */
static image_layout image_plain(void)
{
    image_layout layout = {"ZSID", 2, 10, 10, 0, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS};
    return layout;
}

/* ---- errors ---- */

static void test_damaged_input(void)
{
    const bytes demo = file_bytes("examples/demo.zsid");
    /* The cases below need this much: one overwrites bytes 100 to 499 and others pass on the first
       200 or 300 bytes. */
    CHECK(demo.size > 1000, "examples/demo.zsid is not there");
    unsigned char* work = malloc(demo.size);

    /* The size column is the length given to the library. The damage itself is done in the loop,
       chosen by the row's index, so a row inserted or moved means changing the index tests too.
       The table is not const because the last row's code depends on how the library was built. */
    struct damaged {
        const char* what;
        size_t size;             /* of the damaged input */
        tarnwell_error code;
        const char* message;     /* a part of the reason */
    } cases[] = {
        {"no bytes", 0, TARNWELL_ERROR_EMPTY, "empty"},
        {"three bytes", 3, TARNWELL_ERROR_NOT_A_TUNE, "not a zsid tune"},
        {"an image size of 0", demo.size, TARNWELL_ERROR_NOT_A_TUNE, "not a zsid tune"},
        {"the stream cut short", 200, TARNWELL_ERROR_DAMAGED, "ends before"},
        {"the stream's data overwritten", demo.size, TARNWELL_ERROR_DAMAGED, "damaged"},
        {"a declared size one byte more than the image", demo.size, TARNWELL_ERROR_DAMAGED, "ends before"},
        {"text", 26, TARNWELL_ERROR_NOT_A_TUNE, "not a zsid tune"},
        {"a PSID header alone", 10, TARNWELL_ERROR_SID_REFUSED, ""},
    };
    /* Each pass starts from an undamaged copy, so one row's damage does not reach the next. Rows
       0, 1 and 3 change no bytes: their shorter size is the damage. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        memcpy(work, demo.data, demo.size);
        if (i == 2)
            le32_put(work, 0);
        /* Starts well past the 4-byte size and the first bytes of the stream, so the input still
           looks like a tune and fails while it inflates. */
        if (i == 4)
            memset(work + 100, 0x55, 400);
        /* Reads the declared size back, low byte first, and adds one. The stream is whole but
           inflates to one byte less than promised. The top byte is cast before its shift, since
           0x80 or more shifted by 24 does not fit a signed int. */
        if (i == 5)
            le32_put(work, (uint32_t)(work[0] | work[1] << 8 | work[2] << 16 | (uint32_t)work[3] << 24) + 1);
        if (i == 6)
            memcpy(work, "abcdefghijklmnopqrstuvwxyz", 26);
        /* Exactly 10 bytes, the size in the row: enough to be recognised as a PSID file but far
           short of a complete header. */
        if (i == 7)
            memcpy(work, "PSID\0\x02\0\x7c\0\0", 10);
        /* Without the import the library cannot judge the file, so another code is due. The row's
           empty message accepts either reason. */
        if (i == 7 && !tarnwell_sid_import_available())
            cases[i].code = TARNWELL_ERROR_SID_UNAVAILABLE;
        /* A starting text that shows whether the call wrote a reason at all. The tune pointer
           below likewise starts as something other than NULL, so a refused open that leaves it
           alone is noticed; it is not dereferenced. */
        char message[200] = "untouched";
        tarnwell_tune* tune = (tarnwell_tune*)&message; /* must come back NULL */
        const tarnwell_error code = tarnwell_tune_open_memory(work, cases[i].size, NULL, &tune, message, sizeof message);
        CHECK(code == cases[i].code, "%s: code %d (%s), want %d", cases[i].what, (int)code, message,
              (int)cases[i].code);
        CHECK(tune == NULL, "%s: a tune came back", cases[i].what);
        /* The first two tests matter for the row with an empty message, because strstr finds an
           empty string in any text. */
        CHECK(message[0] != '\0' && strcmp(message, "untouched") != 0 && strstr(message, cases[i].message),
              "%s: message \"%s\", want one with \"%s\"", cases[i].what, message, cases[i].message);
    }

    /* Images that inflate but that the loader refuses, each for its own reason. */
    static const char LONG_STRING[] = "T\0C";
    /* Here the container is sound and the fault lies in the image, so zsid_file_make builds a file
       for each layout. Apart from the last, each row differs from image_plain in what it is named
       for; "no frames" also leaves out the column data. */
    struct image_case {
        const char* what;
        image_layout layout;
        tarnwell_error code;
        const char* message;
    } images[] = {
        {"another magic", {"ZSIX", 2, 10, 10, 0, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_NOT_A_TUNE, "not a zsid tune"},
        {"version 1", {"ZSID", 1, 10, 10, 0, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_DAMAGED, "version"},
        {"no frames", {"ZSID", 2, 0, 0, 0, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_DAMAGED, "frame count"},
        {"columns past the end", {"ZSID", 2, 10, 7, 0, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_DAMAGED, "frame data"},
        {"a negative loop frame", {"ZSID", 2, 10, 10, -1, 0x02, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_DAMAGED, "loop frame"},
        {"a timer of 0", {"ZSID", 2, 10, 10, 0, 0x00, 0, PLAIN_STRINGS, sizeof PLAIN_STRINGS},
         TARNWELL_ERROR_DAMAGED, "timer"},
        {"a string without its end", {"ZSID", 2, 0, 0, 0, 0x02, 0, LONG_STRING, sizeof LONG_STRING - 1},
         TARNWELL_ERROR_DAMAGED, "past the end"},
    };
    for (size_t i = 0; i < sizeof images / sizeof images[0]; ++i) {
        bytes file = zsid_file_make(&images[i].layout);
        char message[200] = "";
        tarnwell_tune* tune = NULL;
        const tarnwell_error code = tarnwell_tune_open_memory(file.data, file.size, NULL, &tune, message, sizeof message);
        /* The message starts empty and the wanted parts are not, so a refusal without a reason
           fails here too. */
        CHECK(code == images[i].code && tune == NULL && strstr(message, images[i].message),
              "%s: code %d, message \"%s\"; want %d with \"%s\"", images[i].what, (int)code, message,
              (int)images[i].code, images[i].message);
        /* NULL when the open was refused as expected; otherwise this releases the tune that should
           not have opened. */
        tarnwell_tune_close(tune);
        free(file.data);
    }

    /* Files: the system's reason, a folder, a damaged file on disk; arguments. */
    char message[200];
    tarnwell_tune* tune = NULL;
    CHECK(tarnwell_tune_open_file("no/such/tune.zsid", NULL, &tune, message, sizeof message) == TARNWELL_ERROR_READ &&
              strstr(message, "No such file"), "a missing file: \"%s\"", message);
    CHECK(tarnwell_tune_open_file("examples", NULL, &tune, message, sizeof message) == TARNWELL_ERROR_READ &&
              strstr(message, "directory"), "a folder: \"%s\"", message);
    char path[4096];
    snprintf(path, sizeof path, "%s/cut.zsid", work_dir);
    write_bytes(path, demo.data, 300);
    CHECK(tarnwell_tune_open_file(path, NULL, &tune, message, sizeof message) == TARNWELL_ERROR_DAMAGED &&
              tune == NULL, "a file cut short: \"%s\"", message);
    /* A message buffer too small: cut short, still terminated, no character split. */
    char small[8];
    /* Filled with x so that leftover bytes show. A length of 7 then means the text reaches the
       seventh byte and the eighth holds the terminator. The failure message prints with %.8s,
       which stays inside the buffer when there is no terminator. */
    memset(small, 'x', sizeof small);
    CHECK(tarnwell_tune_open_memory(demo.data, 300, NULL, &tune, small, sizeof small) == TARNWELL_ERROR_DAMAGED &&
              strlen(small) == 7, "a short message buffer: \"%.8s\"", small);
    CHECK(tarnwell_tune_open_memory(demo.data, demo.size, NULL, NULL, NULL, 0) == TARNWELL_ERROR_ARGUMENT,
          "no place for the tune");
    /* NULL with a size of 10 is a wrong call, unlike the size of 0 in the first damaged row, which
       counts as empty input. */
    CHECK(tarnwell_tune_open_memory(NULL, 10, NULL, &tune, NULL, 0) == TARNWELL_ERROR_ARGUMENT, "no bytes");
    CHECK(tarnwell_tune_open_file(NULL, NULL, &tune, NULL, 0) == TARNWELL_ERROR_ARGUMENT, "no path");
    /* In order: song, seconds to record, Songlengths file. The negative length must be refused
       although the demo is a zsid tune, which is not recorded. */
    tarnwell_open_options open_options = {0, -1, NULL};
    CHECK(tarnwell_tune_open_memory(demo.data, demo.size, &open_options, &tune, NULL, 0) == TARNWELL_ERROR_ARGUMENT,
          "a negative recording length");
    /* Put back to 0, so that the Songlengths path is the one thing left to refuse. */
    open_options.seconds = 0;
    open_options.songlengths = "no/such/Songlengths.md5";
    CHECK(tarnwell_tune_open_memory(demo.data, demo.size, &open_options, &tune, message, sizeof message) ==
              TARNWELL_ERROR_READ && strstr(message, "Songlengths"), "a missing Songlengths file: \"%s\"", message);

    /* Every code has a sentence, unknown ones too. */
    for (int code = 0; code <= 12; ++code) {
        const char* text = tarnwell_error_message((tarnwell_error)code);
        CHECK(text && text[0], "no message for code %d", code);
    }

    /* Play options out of range, or a start past the end: refused, the play as it was. */
    CHECK(tarnwell_tune_open_memory(demo.data, demo.size, NULL, &tune, message, sizeof message) == TARNWELL_OK,
          "the demo does not open: %s", message);
    /* CHECK has only counted a failed open, so the calls below need this guard. */
    if (tune) {
        /* 700 samples go past the demo's first frame of 640 and stop 60 samples into the second,
           so the position to be kept lies inside a frame. first holds the beginning of the play
           under the default options and is compared again at the end of the block. */
        int16_t first[700], again[700];
        size_t got = 0;
        tarnwell_tune_render(tune, first, 700, &got);
        /* For loops, frames and seconds -1 means not given; 0 is the neutral value of fade, start
           and gain. A row sets what it needs for one refusal. */
        struct bad_options {
            const char* what;
            int64_t loops, frames;
            double seconds, fade, start, gain_db;
            tarnwell_error code;
        } bad[] = {
            {"two lengths", 1, 10, -1, 0, 0, 0, TARNWELL_ERROR_ARGUMENT},
            {"loops below -2", -3, -1, -1, 0, 0, 0, TARNWELL_ERROR_ARGUMENT},
            {"no frames", -1, 0, -1, 0, 0, 0, TARNWELL_ERROR_ARGUMENT},
            {"0 seconds", -1, -1, 0, 0, 0, 0, TARNWELL_ERROR_ARGUMENT},
            {"a fade for ever", TARNWELL_LOOPS_FOREVER, -1, -1, 2, 0, 0, TARNWELL_ERROR_ARGUMENT},
            {"a negative start", -1, -1, -1, 0, -1, 0, TARNWELL_ERROR_ARGUMENT},
            {"a gain above 48 dB", -1, -1, -1, 0, 0, 48.5, TARNWELL_ERROR_ARGUMENT},
            {"a start past one pass", -1, -1, -1, 0, 92.16, 0, TARNWELL_ERROR_START_PAST_END},
            {"a start past two passes", 1, -1, -1, 0, 177, 0, TARNWELL_ERROR_START_PAST_END},
            {"a fifth voice muted", -1, -1, -1, 0, 0, 0, TARNWELL_ERROR_ARGUMENT},
        };
        /* One pass of the demo is 4608 frames of 640 samples: 2949120 samples, or 92.16 s at 32000
           a second. A start at 92.16 is therefore exactly the end of the pass, and that is already
           refused. */
        for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
            tarnwell_play_options options = {bad[i].loops, bad[i].frames, bad[i].seconds,
                                             bad[i].fade, bad[i].start, bad[i].gain_db, 0};
            /* The table has no mute column, so this row is found by its name and both strings must
               stay the same. The four voices use bits 0 to 3; 16 is bit 4, the first one beyond
               them. */
            if (strcmp(bad[i].what, "a fifth voice muted") == 0)
                options.mute = 16;
            const tarnwell_error code = tarnwell_tune_start(tune, &options);
            CHECK(code == bad[i].code && tarnwell_tune_error(tune)[0], "%s: code %d (%s)", bad[i].what, (int)code,
                  tarnwell_tune_error(tune));
        }
        int64_t position = -1, length = 0;
        tarnwell_tune_position(tune, &position, &length);
        /* Still the 700 samples rendered before the loop, and the length of one pass: no refused
           start may rewind the play or change its options. */
        CHECK(position == 700 && length == 4608 * 640, "after refused starts: position %lld of %lld",
              (long long)position, (long long)length);
        /* One sample past the length is refused, but the length itself is a valid target:
           test_seek seeks there and expects 0 samples. */
        CHECK(tarnwell_tune_seek(tune, length + 1) == TARNWELL_ERROR_ARGUMENT && tarnwell_tune_seek(tune, -1) ==
              TARNWELL_ERROR_ARGUMENT, "a seek outside the play");
        /* got still holds the count of the render above, so the 0 shows that a refused call resets
           it. */
        CHECK(tarnwell_tune_render(tune, NULL, 5, &got) == TARNWELL_ERROR_ARGUMENT && got == 0, "no buffer");
        /* Memory running out inside: a seek of a play for ever to 2^45 samples (34
         * years) asks for a billion snapshots at once, far more memory than any
         * machine has. The library's std::bad_alloc comes out as a code, and the play
         * is left as it was. (The sanitizers end the process at such a request
         * instead of failing it: not there.) */
        if (!getenv("TARNWELL_SANITIZED")) {
            tarnwell_play_options forever;
            tarnwell_play_options_init(&forever);
            forever.loops = TARNWELL_LOOPS_FOREVER;
            /* A successful start rewinds, so the 700 samples rendered next bring the position to
               700 again for the check after the failed seek. */
            CHECK(tarnwell_tune_start(tune, &forever) == TARNWELL_OK, "a play for ever: %s", tarnwell_tune_error(tune));
            tarnwell_tune_render(tune, again, 700, &got);
            /* 2^45 samples at 32000 a second are about 1.1 billion seconds, and the demo has a
               snapshot for each second. */
            const tarnwell_error code = tarnwell_tune_seek(tune, (int64_t)1 << 45);
            CHECK(code == TARNWELL_ERROR_NO_MEMORY && strstr(tarnwell_tune_error(tune), "memory"),
                  "a seek past all memory: code %d (%s)", (int)code, tarnwell_tune_error(tune));
            tarnwell_tune_position(tune, &position, &length);
            /* A play for ever reports its length as -1. */
            CHECK(position == 700 && length == -1, "after the failed seek: position %lld of %lld",
                  (long long)position, (long long)length);
            /* Back to the default options, since first was rendered under them and the comparison
               below needs the same play. */
            tarnwell_play_options_init(&forever);
            tarnwell_tune_start(tune, &forever);
        }
        /* Moves the play on, so that the seek to 0 has to go back. The samples of this call are
           overwritten by the render after the seek. */
        tarnwell_tune_render(tune, again, 700, &got);
        tarnwell_tune_seek(tune, 0);
        tarnwell_tune_render(tune, again, 700, &got);
        CHECK(memcmp(first, again, sizeof first) == 0, "the play changed after refused calls");
        /* The refused calls above left a reason behind; the calls that worked since must have
           cleared it. */
        CHECK(tarnwell_tune_error(tune)[0] == '\0', "the last error stays after a call that worked");
        tarnwell_tune_close(tune);
    }
    CHECK(tarnwell_tune_render(NULL, NULL, 0, NULL) == TARNWELL_ERROR_ARGUMENT, "no tune to render");
    free(work);
    free(demo.data);
}

/* ---- what a tune holds ---- */

static void test_info(void)
{
    /* Windows-1252 title, UTF-8 composer, a control character kept; a loop frame
     * past the end (played as 0), a timer of 16381 chip cycles (533 samples), the
     * sample channel's flag. */
    static const char STRINGS[] = "Caf\xe9 \x80uro\0Zo\xc3\xab\0(c)\x1b";
    image_layout layout = {"ZSID", 2, 7, 7, 9, 0x01, 16381, STRINGS, sizeof STRINGS};
    bytes file = zsid_file_make(&layout);
    tarnwell_tune* tune = NULL;
    char message[200];
    CHECK(tarnwell_tune_open_memory(file.data, file.size, NULL, &tune, message, sizeof message) == TARNWELL_OK,
          "the info fixture: %s", message);
    /* Freed before the tune is asked for anything, so the open must have kept nothing that points
       into the caller's bytes. */
    free(file.data);
    tarnwell_info info;
    if (tune && tarnwell_tune_info(tune, &info) == TARNWELL_OK) {
        /* In Windows-1252 0xe9 is U+00E9 and 0x80 is U+20AC, which in UTF-8 are c3 a9 and e2 82
           ac. The composer is valid UTF-8 already and must come back unchanged, not converted a
           second time. */
        CHECK(strcmp(info.title, "Caf\xc3\xa9 \xe2\x82\xacuro") == 0, "title \"%s\"", info.title);
        CHECK(strcmp(info.composer, "Zo\xc3\xab") == 0, "composer \"%s\"", info.composer);
        CHECK(strcmp(info.copyright, "(c)\x1b") == 0, "copyright \"%s\"", info.copyright);
        CHECK(info.frames == 7 && info.loop_frame == 0 && info.samples_per_frame == 533 &&
                  info.pass_samples == 7 * 533 && info.has_samples == 1,
              "frames %d loop %d samples %d pass %lld samples %d", (int)info.frames, (int)info.loop_frame,
              (int)info.samples_per_frame, (long long)info.pass_samples, info.has_samples);
        /* 32000 / 533 = 60.0375: the rate follows from the whole number of samples in a frame. */
        CHECK(info.frame_rate > 60.037 && info.frame_rate < 60.038, "frame rate %f", info.frame_rate);
        CHECK(info.format == TARNWELL_FORMAT_ZSID && info.song == 1 && info.songs == 1 && info.import_lost[0] == 0,
              "format %d song %u of %u", (int)info.format, info.song, info.songs);
    }
    CHECK(tarnwell_tune_info(tune, NULL) == TARNWELL_ERROR_ARGUMENT, "no place for the info");
    tarnwell_tune_close(tune);
    /* Closing NULL must do nothing; thread_render and the loops over refused input rely on it. */
    tarnwell_tune_close(NULL);

    image_layout plain = image_plain();
    /* Inside the 10 frames, so it must be kept, unlike the 9 of 7 frames above, which is played as
       0. */
    plain.loop_frame = 4;
    file = zsid_file_make(&plain);
    tarnwell_tune_open_memory(file.data, file.size, NULL, &tune, NULL, 0);
    free(file.data);
    CHECK(tune && tarnwell_tune_info(tune, &info) == TARNWELL_OK && info.loop_frame == 4 &&
              info.samples_per_frame == 640 && info.frame_rate == 50.0 && info.has_samples == 0,
          "the plain fixture: loop %d, %d samples", (int)info.loop_frame, (int)info.samples_per_frame);
    tarnwell_tune_close(tune);
}

/* ---- renders against tarnwell-play --render ---- */

/* The samples of tarnwell-play --render with arguments args of tune (a path
 * under the source folder or absolute); count in *count. */
static int16_t* reference_render(const char* args, const char* tune, size_t* count)
{
    char wav[4096], command[12288];
    snprintf(wav, sizeof wav, "%s/reference.wav", work_dir);
    /* The paths are quoted for the shell. args goes in bare because it holds several options and
       may bring its own quotes, as lengths_args does. Successive calls use the same reference.wav,
       so the samples are read into memory before the next one. */
    snprintf(command, sizeof command, "'%s' -q --force --render '%s' %s '%s'", play_program, wav, args, tune);
    /* A player that fails counts as a failed check. The caller gets NULL and a count of 0 and must
       test for that before comparing. */
    if (system(command) != 0) {
        fprintf(stderr, "FAIL: %s\n", command);
        ++failures;
        *count = 0;
        return NULL;
    }
    /* The samples are taken to begin after a 44-byte WAV header, 2 bytes each. A file of 44 bytes
       or less gives a count of 0, so the subtraction cannot wrap around. */
    bytes b = file_bytes(wav);
    *count = b.size > 44 ? (b.size - 44) / 2 : 0;
    /* The 2 extra bytes keep the request above 0 for an empty render, where malloc could otherwise
       return NULL and look like a failed player. */
    int16_t* samples = malloc(*count * 2 + 2);
    /* Put together low byte first, independent of the machine: 34 12 becomes 0x1234, and ff ff
       becomes -1. */
    for (size_t i = 0; i < *count; ++i)
        samples[i] = (int16_t)(b.data[44 + 2 * i] | b.data[45 + 2 * i] << 8);
    free(b.data);
    return samples;
}

/* The whole play of tune under options, in calls of chunk samples (cycling through
 * chunks); count in *count. */
static int16_t* api_render(tarnwell_tune* tune, const size_t* chunks, size_t chunk_count, size_t* count)
{
    /* The play must have an end: the buffer is sized from this length, and a play for ever reports
       -1. */
    int64_t length = 0;
    tarnwell_tune_position(tune, NULL, &length);
    int16_t* samples = malloc((size_t)length * 2 + 4096 * 2);
    size_t done = 0, got = 0;
    for (size_t k = 0;; ++k) {
        /* The last call usually asks for more than the play has left, and with a chunk of 100000
           for more than the buffer has left. This relies on a render writing no more samples than
           it reports in got. */
        const size_t chunk = chunks[k % chunk_count];
        if (tarnwell_tune_render(tune, samples + done, chunk, &got) != TARNWELL_OK)
            break;
        done += got;
        /* Fewer samples than asked for mean the end. When the play ends exactly at the end of a
           chunk, the next call returns 0 and stops the loop. */
        if (got < chunk)
            break;
    }
    *count = done;
    return samples;
}

/* Begins with the library's defaults and then sets the listed fields, so a field that is not
   listed keeps its default. */
static tarnwell_play_options play_options_muted(int64_t loops, int64_t frames, double seconds, double fade,
                                                double start, double gain_db, unsigned mute)
{
    tarnwell_play_options options;
    tarnwell_play_options_init(&options);
    options.loops = loops;
    options.frames = frames;
    options.seconds = seconds;
    options.fade = fade;
    options.start = start;
    options.gain_db = gain_db;
    options.mute = mute;
    return options;
}

static tarnwell_play_options play_options(int64_t loops, int64_t frames, double seconds, double fade, double start,
                                          double gain_db)
{
    return play_options_muted(loops, frames, seconds, fade, start, gain_db, 0);
}

static void test_render(const char* sid_dir)
{
    char songs[4096], lengths[4096], lengths_args[4200];
    /* Without a SID folder these become paths that are not used, because the loop leaves out the
       .sid cases. */
    snprintf(songs, sizeof songs, "%s/songs.sid", sid_dir ? sid_dir : "");
    snprintf(lengths, sizeof lengths, "%s/lengths.md5", sid_dir ? sid_dir : "");
    snprintf(lengths_args, sizeof lengths_args, "--subtune 2 --songlengths '%s'", lengths);
    /* args and options must ask for the same play, once in the player's words and once in the
       library's: --start 1:02 is a start of 62. open is the song, the seconds to record and the
       Songlengths file; the first .sid case records 3 seconds, for a start at 1 and 2 seconds of
       play. */
    struct render_case {
        const char* tune;
        const char* args;
        tarnwell_play_options options;
        tarnwell_open_options open;
    } cases[] = {
        {"examples/demo.zsid", "", play_options(-1, -1, -1, 0, 0, 0), {0, 0, NULL}},
        {"examples/short60.zsid", "--loops 2 --fade 3.5", play_options(2, -1, -1, 3.5, 0, 0), {0, 0, NULL}},
        {"examples/demo.zsid", "--start 10.01 --seconds 5 --gain 6", play_options(-1, -1, 5, 0, 10.01, 6), {0, 0, NULL}},
        {"examples/short60.zsid", "--frames 333 --gain -20.5 --start 1:02", play_options(-1, 333, -1, 0, 62, -20.5),
         {0, 0, NULL}},
        {"examples/demo.zsid", "--start 80 --fade 20 --gain 30", play_options(-1, -1, -1, 20, 80, 30), {0, 0, NULL}},
        /* Voices left out, from a start that is restored from a snapshot. */
        {"examples/demo.zsid", "--mute 1,4 --start 4 --seconds 6",
         play_options_muted(-1, -1, 6, 0, 4, 0, TARNWELL_MUTE_VOICE1 | TARNWELL_MUTE_SAMPLES), {0, 0, NULL}},
        /* A .sid: song 2 of 3, recorded for the start and the seconds, as tarnwell-play records it. */
        {songs, "--subtune 2 --start 1 --seconds 2", play_options(-1, -1, 2, 0, 1, 0), {2, 3, NULL}},
        /* Recorded for the song's Songlengths entry: from the file named (2 s), from
         * DOCUMENTS/Songlengths.md5 above the tune when none is named (3 s). */
        {songs, lengths_args, play_options(-1, -1, -1, 0, 0, 0), {2, 0, lengths}},
        {songs, "--subtune 2", play_options(-1, -1, -1, 0, 0, 0), {2, 0, NULL}},
    };
    /* Runs parallel to cases, so a new case needs an entry at the same place. At 50 frames a
       second 3 s are 150 frames and 2 s are 100. */
    const int32_t want_frames[] = {0, 0, 0, 0, 0, 0, 150, 100, 150}; /* at least, for the .sid cases */
    /* Calls of every size: one sample, just under and over a frame, large. */
    const size_t chunks[] = {1, 639, 641, 4096, 3, 100000};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* ".zsid" does not contain ".sid", since a z follows the dot, so the examples do not
           match. */
        const int sid = strstr(cases[i].tune, ".sid") != NULL;
        if (sid && (!sid_dir || !tarnwell_sid_import_available()))
            continue;
        size_t want_count = 0, got_count = 0;
        int16_t* want = reference_render(cases[i].args, cases[i].tune, &want_count);
        tarnwell_tune* tune = NULL;
        char message[200];
        CHECK(tarnwell_tune_open_file(cases[i].tune, &cases[i].open, &tune, message, sizeof message) == TARNWELL_OK,
              "%s: %s", cases[i].tune, message);
        if (!tune || !want) {
            free(want);
            continue;
        }
        CHECK(tarnwell_tune_start(tune, &cases[i].options) == TARNWELL_OK, "%s %s: %s", cases[i].tune, cases[i].args,
              tarnwell_tune_error(tune));
        /* Cases begin at a different chunk in turn, and the count shrinks with the offset so that
           the cycle stays inside the array. Case 0 starts with 1 + 639 samples and so lands on the
           edge of a 640-sample frame; case 1 starts with 639 and stops one short of it. */
        int16_t* got = api_render(tune, chunks + i % 3, 6 - i % 3, &got_count);
        int64_t position = 0, length = 0;
        tarnwell_tune_position(tune, &position, &length);
        /* The samples delivered, the length the library announced, its final position and the
           player's file must all agree. */
        CHECK(got_count == want_count && (int64_t)got_count == length && position == length,
              "%s %s: %zu samples (length %lld), tarnwell-play wrote %zu", cases[i].tune, cases[i].args, got_count,
              (long long)length, want_count);
        /* Looks for the first difference instead of using memcmp, so that a failure names the
           sample where the two part. */
        size_t first = 0;
        while (first < got_count && first < want_count && got[first] == want[first])
            ++first;
        CHECK(first == want_count && first == got_count, "%s %s: sample %zu differs from tarnwell-play's",
              cases[i].tune, cases[i].args, first);
        if (sid) {
            tarnwell_info info;
            tarnwell_tune_info(tune, &info);
            /* The import ends a recording at a frame's end, a frame or two past the length. */
            CHECK(info.format == TARNWELL_FORMAT_SID && info.song == 2 && info.songs == 3 &&
                      info.frames >= want_frames[i] && info.frames < want_frames[i] + 10,
                  "%s %s: format %d, song %u of %u, %d frames, want %d", cases[i].tune, cases[i].args,
                  (int)info.format, info.song, info.songs, (int)info.frames, (int)want_frames[i]);
        }
        free(got);
        free(want);
        tarnwell_tune_close(tune);
    }
}

/* ---- seeks against the render from the start ---- */

static void test_seek(void)
{
    struct seek_case {
        const char* tune;
        tarnwell_play_options options;
    } cases[] = {
        /* 533 samples a frame, snapshots every 60 frames; a start, a fade, a gain. */
        {"examples/short60.zsid", play_options(1, -1, -1, 4, 3.3, 9)},
        {"examples/demo.zsid", play_options(-1, -1, -1, 0, 0, 0)},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        tarnwell_tune* tune = NULL;
        tarnwell_tune_open_file(cases[i].tune, NULL, &tune, NULL, 0);
        CHECK(tune != NULL, "%s does not open", cases[i].tune);
        if (!tune)
            continue;
        tarnwell_info info;
        tarnwell_tune_info(tune, &info);
        tarnwell_tune_start(tune, &cases[i].options);
        /* Calls of 1048576 samples, about 33 s each, make the reference for the seeks; test_render
           covers small chunks. */
        const size_t whole[] = {1 << 20};
        size_t count = 0;
        int16_t* straight = api_render(tune, whole, 1, &count);
        const int64_t n = (int64_t)count;
        const int64_t f = info.samples_per_frame;
        /* The integer division keeps whole frames: 32000 / 533 gives 60 frames, so 31980 samples
           for short60, and 50 frames of 640, so 32000, for the demo. */
        const int64_t second = (TARNWELL_SAMPLE_RATE / f) * f; /* samples between snapshots */
        /* Frame and snapshot edges, inside frames, the last sample and the end; back and forth. */
        const int64_t targets[] = {n / 2, 0, 1, f - 1, f, f + 1, second - 1, second, second + 1,
                                   3 * second + f / 2, n - 1, n, 7, n - f, second * 2 - 3};
        /* One sample more than the play has, because the render below asks for n + 1. */
        int16_t* rest = malloc((size_t)n * 2 + 2);
        for (size_t k = 0; k < sizeof targets / sizeof targets[0]; ++k) {
            const int64_t target = targets[k];
            CHECK(tarnwell_tune_seek(tune, target) == TARNWELL_OK, "%s: seek to %lld: %s", cases[i].tune,
                  (long long)target, tarnwell_tune_error(tune));
            /* Read before the render, which moves the position on. */
            int64_t position = -1;
            tarnwell_tune_position(tune, &position, NULL);
            size_t got = 0;
            /* Asks for one sample more than the whole play, so the render must stop by itself at n
               - target. A seek to n must give 0 samples. */
            tarnwell_tune_render(tune, rest, (size_t)n + 1, &got);
            CHECK(position == target && (int64_t)got == n - target, "%s: seek to %lld: position %lld, %zu samples",
                  cases[i].tune, (long long)target, (long long)position, got);
            /* Compared only when the counts agree; otherwise the check above has reported it and
               the two ranges would not match in length. */
            CHECK((int64_t)got != n - target || memcmp(rest, straight + target, got * 2) == 0,
                  "%s: after a seek to %lld the samples differ from the render from the start", cases[i].tune,
                  (long long)target);
        }
        /* A start again gives the same play. */
        tarnwell_tune_start(tune, &cases[i].options);
        size_t again = 0;
        /* The play stands at its end after the last target, so this start has to rewind it and
           bring back the fade, start and gain from the options. */
        tarnwell_tune_render(tune, rest, (size_t)n, &again);
        CHECK(again == count && memcmp(rest, straight, count * 2) == 0, "%s: a second start differs", cases[i].tune);
        free(rest);
        free(straight);
        tarnwell_tune_close(tune);
    }
}

/* ---- threads: tunes opened and rendered at the same time, the first opens of
 * the process among them ---- */

typedef struct thread_work {
    /* Shared by the threads, which only read it. test_threads keeps the bytes until they have been
       joined. */
    const bytes* file;
    /* One second at 32000 samples a second. */
    int16_t samples[32000];
    size_t count;
    tarnwell_error code;
} thread_work;

/* Records its result in its own thread_work and prints nothing. After a failed open the count
   stays at the 0 it started with, and the main thread reports the code. */
static void* thread_render(void* arg)
{
    thread_work* work = arg;
    tarnwell_tune* tune = NULL;
    work->code = tarnwell_tune_open_memory(work->file->data, work->file->size, NULL, &tune, NULL, 0);
    if (work->code == TARNWELL_OK) {
        /* Sample 64000 is second 2, so the samples can be compared with the player's --start 2
           --seconds 1. */
        tarnwell_tune_seek(tune, 64000);
        tarnwell_tune_render(tune, work->samples, 32000, &work->count);
    }
    tarnwell_tune_close(tune);
    return NULL;
}

static void test_threads(void)
{
    enum { THREADS = 4 };
    const bytes demo = file_bytes("examples/demo.zsid");
    /* Static, because the sample buffers take 256000 bytes together, which is much for a stack,
       and so that the counts start at 0. */
    static thread_work work[THREADS];
    pthread_t threads[THREADS];
    for (int i = 0; i < THREADS; ++i) {
        work[i].file = &demo;
        CHECK(pthread_create(&threads[i], NULL, thread_render, &work[i]) == 0, "no thread");
    }
    /* The threads are joined before their results are read and before demo.data is freed. */
    for (int i = 0; i < THREADS; ++i)
        pthread_join(threads[i], NULL);
    /* Comparing with thread 0 shows that the threads agree with each other. The reference below is
       then compared with thread 0 alone, which settles it for the rest. */
    for (int i = 0; i < THREADS; ++i)
        CHECK(work[i].code == TARNWELL_OK && work[i].count == 32000 &&
                  memcmp(work[i].samples, work[0].samples, sizeof work[i].samples) == 0,
              "thread %d: code %d, %zu samples, equal to thread 0's: %d", i, (int)work[i].code, work[i].count,
              memcmp(work[i].samples, work[0].samples, sizeof work[i].samples) == 0);
    size_t count = 0;
    int16_t* want = reference_render("--start 2 --seconds 1", "examples/demo.zsid", &count);
    /* want and the count are tested first, so that memcmp does not run on a missing or short
       reference. */
    CHECK(want && count == 32000 && memcmp(want, work[0].samples, sizeof work[0].samples) == 0,
          "the threads' second 2 differs from tarnwell-play's");
    free(want);
    free(demo.data);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: test_capi TARNWELL_PLAY WORK_DIR [SID_DIR]\n");
        return 2;
    }
    play_program = argv[1];
    work_dir = argv[2];
    /* First, so that the threads' opens are the process's first: they build the
     * engine's tables between them. */
    test_threads();
    test_damaged_input();
    test_info();
    /* Without the third argument test_render gets NULL and leaves out its .sid cases. */
    test_render(argc > 3 ? argv[3] : NULL);
    test_seek();
    if (failures)
        fprintf(stderr, "%d check%s failed\n", failures, failures == 1 ? "" : "s");
    /* 1 for any number of failures: the count itself could come out as 0, because an exit status
       keeps just its low 8 bits and 256 would read as success. */
    return failures ? 1 : 0;
}
