/* The tarnwell GStreamer plugin: the zsid decoder element and the zsid typefinder. */
#include "zsid_decoder.h"
#include "zsid_typefind.h"

#include <gst/gst.h>

static gboolean plugin_init(GstPlugin* plugin)
{
    return zsid_typefind_register(plugin) &&
           gst_element_register(plugin, "zsiddec", GST_RANK_PRIMARY, ZSID_TYPE_DECODER);
}

#define PACKAGE "tarnwell"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, tarnwell, "zsid chip-music tunes", plugin_init,
                  TARNWELL_VERSION, "MIT", "Tarnwell", "https://tarnwell.invalid/")
