/* Knows a zsid file by its first bytes, so that decodebin and playbin find zsiddec. */
#ifndef TARNWELL_GST_ZSID_TYPEFIND_H
#define TARNWELL_GST_ZSID_TYPEFIND_H

#include <gst/gst.h>

G_BEGIN_DECLS

gboolean zsid_typefind_register(GstPlugin* plugin);

G_END_DECLS

#endif
