/* A zsid file is a 32-bit little-endian image size, then one zlib stream whose
 * inflated image begins with the magic "ZSID". The size and the zlib header say
 * little on their own (the first bytes vary with the size), so the finder inflates
 * the start of the stream and looks for the magic: only then is it sure. */
#include "zsid_typefind.h"

#include "zsid_decoder.h"

#include <string.h>
#include <zlib.h>

/* The largest image a zsid file may declare (256 MiB), as the loader allows. */
#define IMAGE_LIMIT (256u * 1024u * 1024u)

/* A zlib header: deflate with a window of at most 32 KiB, no preset dictionary,
 * and the check bits that make the 16-bit header a multiple of 31. */
static gboolean zlib_header_check(const guint8* head)
{
    return (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && (head[1] & 0x20) == 0 &&
           ((head[0] << 8) | head[1]) % 31 == 0;
}

/* Inflates the start of the stream (size bytes at data) far enough for the magic. */
static gboolean magic_check(const guint8* data, guint size)
{
    guint8 image[4];
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return FALSE;
    stream.next_in = (Bytef*)data;
    stream.avail_in = size;
    stream.next_out = image;
    stream.avail_out = sizeof image;
    int result = inflate(&stream, Z_SYNC_FLUSH);
    gboolean found = (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) &&
                     stream.avail_out == 0 && memcmp(image, "ZSID", 4) == 0;
    inflateEnd(&stream);
    return found;
}

static void zsid_type_find(GstTypeFind* find, gpointer user_data)
{
    (void)user_data;
    const guint8* head = gst_type_find_peek(find, 0, 6);
    if (!head)
        return;
    guint32 image_size = GST_READ_UINT32_LE(head);
    if (image_size < 4 || image_size > IMAGE_LIMIT || !zlib_header_check(head + 4))
        return;
    /* A dynamic Huffman block's code tables come before its first byte: a few
     * hundred bytes at most. Take what the file has, up to 4 KiB. */
    static const guint tries[] = {4096, 1024, 256, 64, 16};
    guint64 length = gst_type_find_get_length(find);
    for (guint i = 0; i < G_N_ELEMENTS(tries); ++i) {
        guint want = tries[i];
        if (length > 4 && length - 4 < want)
            want = (guint)(length - 4);
        const guint8* stream = gst_type_find_peek(find, 4, want);
        if (stream) {
            if (magic_check(stream, want)) {
                GstCaps* caps = gst_caps_new_empty_simple(ZSID_CAPS);
                gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, caps);
                gst_caps_unref(caps);
            }
            return;
        }
    }
}

gboolean zsid_typefind_register(GstPlugin* plugin)
{
    GstCaps* caps = gst_caps_new_empty_simple(ZSID_CAPS);
    gboolean registered = gst_type_find_register(plugin, ZSID_CAPS, GST_RANK_PRIMARY, zsid_type_find,
                                                 "zsid", caps, NULL, NULL);
    gst_caps_unref(caps);
    return registered;
}
