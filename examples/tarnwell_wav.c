/* A tune to a WAV file through libtarnwell: opens TUNE (a zsid tune, or a .sid
 * tune where the library has the import), prints what it holds, and writes one
 * pass of it (or SECONDS of it) to OUT.wav as 16-bit mono PCM at 32000 Hz, the
 * file `tarnwell-play --render OUT.wav [--seconds SECONDS] TUNE` writes.
 *
 *   cc tarnwell_wav.c $(pkg-config --cflags --libs tarnwell) -o tarnwell_wav
 *   ./tarnwell_wav TUNE OUT.wav [SECONDS] */
#include <tarnwell/tarnwell.h>

#include <stdio.h>
#include <stdlib.h>

/* Little-endian fields of the WAV header. */
static void le16(unsigned char* p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void le32(unsigned char* p, unsigned long v)
{
    le16(p, (unsigned)(v & 0xFFFF));
    le16(p + 2, (unsigned)(v >> 16));
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: tarnwell_wav TUNE OUT.wav [SECONDS]\n");
        return 2;
    }
    /* A .sid is recorded for SECONDS, as tarnwell-play records it; else for its
     * Songlengths entry or 3 minutes. */
    tarnwell_open_options open_options = {0, argc == 4 ? atof(argv[3]) : 0, NULL};
    char message[256];
    tarnwell_tune* tune = NULL;
    tarnwell_error code = tarnwell_tune_open_file(argv[1], &open_options, &tune, message, sizeof message);
    if (code != TARNWELL_OK) {
        fprintf(stderr, "tarnwell_wav: %s: %s\n", argv[1], message);
        return 1;
    }

    tarnwell_info info;
    tarnwell_tune_info(tune, &info);
    /* The strings may hold control characters: a real program escapes them. */
    printf("Title:      %s\nComposer:   %s\nCopyright:  %s\n", info.title, info.composer, info.copyright);
    printf("Frames:     %ld, looping to frame %ld\n", (long)info.frames, (long)info.loop_frame);
    printf("Frame rate: %.2f Hz (%ld samples a frame)\n", info.frame_rate, (long)info.samples_per_frame);
    printf("Samples:    %s\n", info.has_samples ? "yes, a sample channel" : "no sample channel");

    tarnwell_play_options options;
    tarnwell_play_options_init(&options);
    if (argc == 4)
        options.seconds = atof(argv[3]);
    code = tarnwell_tune_start(tune, &options);
    if (code != TARNWELL_OK) {
        fprintf(stderr, "tarnwell_wav: %s: %s\n", argv[1], tarnwell_tune_error(tune));
        tarnwell_tune_close(tune);
        return 1;
    }
    int64_t length = 0;
    tarnwell_tune_position(tune, NULL, &length);

    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        tarnwell_tune_close(tune);
        return 1;
    }
    const unsigned long data_bytes = (unsigned long)length * 2;
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    le32(header + 4, 36 + data_bytes);
    le32(header + 16, 16);                           /* format chunk size */
    le16(header + 20, 1);                            /* PCM */
    le16(header + 22, 1);                            /* one channel */
    le32(header + 24, TARNWELL_SAMPLE_RATE);
    le32(header + 28, TARNWELL_SAMPLE_RATE * 2);     /* bytes a second */
    le16(header + 32, 2);                            /* bytes a sample */
    le16(header + 34, 16);                           /* bits a sample */
    header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
    le32(header + 40, data_bytes);
    int ok = fwrite(header, 1, sizeof header, out) == sizeof header;

    int16_t samples[4096];
    unsigned char bytes[sizeof samples];
    size_t rendered = 0;
    while (ok && tarnwell_tune_render(tune, samples, 4096, &rendered) == TARNWELL_OK && rendered > 0) {
        for (size_t i = 0; i < rendered; ++i)
            le16(bytes + 2 * i, (unsigned)(uint16_t)samples[i]);
        ok = fwrite(bytes, 2, rendered, out) == rendered;
    }
    ok = fclose(out) == 0 && ok;
    tarnwell_tune_close(tune);
    if (!ok) {
        fprintf(stderr, "tarnwell_wav: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("Written:    %s, %.2f s\n", argv[2], (double)length / TARNWELL_SAMPLE_RATE);
    return 0;
}
