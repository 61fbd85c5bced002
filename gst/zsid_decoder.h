/* zsiddec: a GStreamer decoder element for zsid tunes, on libtarnwell. It takes
 * the whole file (a zsid tune is one zlib stream, decoded at once), then plays the
 * tune as tarnwell-play does: 16-bit mono at 32000 Hz, one pass by default, with
 * accurate seeking in time through the library's snapshots. */
#ifndef TARNWELL_GST_ZSID_DECODER_H
#define TARNWELL_GST_ZSID_DECODER_H

#include <gst/gst.h>

G_BEGIN_DECLS

#define ZSID_TYPE_DECODER (zsid_decoder_get_type())
G_DECLARE_FINAL_TYPE(ZsidDecoder, zsid_decoder, ZSID, DECODER, GstElement)

/* The caps of a zsid file, as the typefinder names them. */
#define ZSID_CAPS "audio/x-zsid"

G_END_DECLS

#endif
