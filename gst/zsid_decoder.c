/* zsiddec. The sink pad gathers the whole file; at its end (EOS from upstream) the
 * tune is opened from memory and a task on the source pad renders it in buffers of
 * BUFFER_SAMPLES, time-stamped from the play's sample index. A seek puts the play
 * at the sample that holds the asked time and starts the segment there, so what
 * follows a seek is, bit for bit, what a play from the start gives from there.
 *
 * Threads: the sink pad's chain and events run on upstream's streaming thread, the
 * task on the source pad's, seeks and queries on any application thread. The tune
 * is one libtarnwell handle, whose calls must not overlap: tune_lock holds every
 * call on it. The file's bytes belong to the sink side until the tune is open. */
#include "zsid_decoder.h"

#include <gst/audio/audio.h>
#include <tarnwell/tarnwell.h>

/* 128 ms of sound a buffer: small enough for a quick seek, large enough that the
 * cost of a buffer is nothing beside its render. */
#define BUFFER_SAMPLES 4096

/* The largest zsid file: the 4-byte image size and the zlib stream of the largest
 * image (256 MiB) at its worst, as the project's reader allows. */
#define FILE_LIMIT 268517401u

enum { PROP_0, PROP_LOOPS };

struct _ZsidDecoder {
    GstElement parent;
    GstPad* sink;
    GstPad* src;

    GByteArray* file;  /* the bytes so far, until the tune is open */
    GMutex tune_lock;
    tarnwell_tune* tune; /* NULL until the file has been read and opened */
    gint loops;          /* the property, under the object lock */

    /* The source side, under the source pad's stream lock. */
    GstSegment segment;
    gint64 stop_sample;     /* the segment's end as a play index; -1: the play's end */
    gboolean stream_started; /* upstream's stream-start went on, or ours did */
    gboolean caps_sent;
    gboolean tags_sent;
    gboolean segment_pending;
    guint32 segment_seqnum;
};

G_DEFINE_TYPE(ZsidDecoder, zsid_decoder, GST_TYPE_ELEMENT)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(ZSID_CAPS));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(S16) ", layout = (string) interleaved, "
                    "rate = (int) 32000, channels = (int) 1"));

static GstClockTime sample_time(gint64 sample)
{
    return gst_util_uint64_scale_int((guint64)sample, GST_SECOND, TARNWELL_SAMPLE_RATE);
}

/* The sample that holds time t: the last one that starts at or before it. */
static gint64 time_sample(GstClockTime t)
{
    return (gint64)gst_util_uint64_scale_int(t, TARNWELL_SAMPLE_RATE, GST_SECOND);
}

/* The play's length in samples (-1: for ever) and the next sample's index. */
static gboolean play_position(ZsidDecoder* self, gint64* position, gint64* length)
{
    int64_t at = 0, total = -1;
    g_mutex_lock(&self->tune_lock);
    gboolean open = self->tune && tarnwell_tune_position(self->tune, &at, &total) == TARNWELL_OK;
    g_mutex_unlock(&self->tune_lock);
    if (position)
        *position = at;
    if (length)
        *length = total;
    return open;
}

static void tags_push(ZsidDecoder* self)
{
    tarnwell_info info;
    g_mutex_lock(&self->tune_lock);
    tarnwell_error got = tarnwell_tune_info(self->tune, &info);
    GstTagList* tags = gst_tag_list_new(GST_TAG_AUDIO_CODEC, "zsid", NULL);
    if (got == TARNWELL_OK) {
        if (info.title[0])
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, info.title, NULL);
        if (info.composer[0])
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_ARTIST, info.composer, NULL);
        if (info.copyright[0])
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_COPYRIGHT, info.copyright, NULL);
    }
    g_mutex_unlock(&self->tune_lock);
    gst_pad_push_event(self->src, gst_event_new_tag(tags));
}

/* The sticky events that must come before the first buffer, in their order. */
static void events_push(ZsidDecoder* self)
{
    if (!self->stream_started) {
        gchar* id = gst_pad_create_stream_id(self->src, GST_ELEMENT_CAST(self), NULL);
        gst_pad_push_event(self->src, gst_event_new_stream_start(id));
        g_free(id);
        self->stream_started = TRUE;
    }
    if (!self->caps_sent) {
        GstCaps* caps = gst_pad_get_pad_template_caps(self->src);
        gst_pad_push_event(self->src, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        self->caps_sent = TRUE;
    }
    if (!self->tags_sent) {
        tags_push(self);
        self->tags_sent = TRUE;
    }
    if (self->segment_pending) {
        GstEvent* event = gst_event_new_segment(&self->segment);
        if (self->segment_seqnum != GST_SEQNUM_INVALID)
            gst_event_set_seqnum(event, self->segment_seqnum);
        gst_pad_push_event(self->src, event);
        self->segment_pending = FALSE;
    }
}

/* The end of the segment: EOS, or segment-done for a segment seek. */
static void end_push(ZsidDecoder* self, gint64 position)
{
    if (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
        GstClockTime at = sample_time(position);
        gst_element_post_message(GST_ELEMENT_CAST(self),
                                 gst_message_new_segment_done(GST_OBJECT_CAST(self), GST_FORMAT_TIME, at));
        gst_pad_push_event(self->src, gst_event_new_segment_done(GST_FORMAT_TIME, at));
    } else {
        GstEvent* eos = gst_event_new_eos();
        if (self->segment_seqnum != GST_SEQNUM_INVALID)
            gst_event_set_seqnum(eos, self->segment_seqnum);
        gst_pad_push_event(self->src, eos);
    }
}

static void loop(gpointer user_data)
{
    ZsidDecoder* self = ZSID_DECODER(user_data);
    events_push(self);

    gint64 position = 0, length = -1;
    play_position(self, &position, &length);
    gint64 want = BUFFER_SAMPLES;
    if (self->stop_sample >= 0)
        want = MIN(want, self->stop_sample - position);
    if (want <= 0) {
        gst_pad_pause_task(self->src);
        end_push(self, position);
        return;
    }
    GstBuffer* buffer = gst_buffer_new_allocate(NULL, (gsize)want * sizeof(int16_t), NULL);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer)
            gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Out of memory for a buffer of sound."), (NULL));
        gst_pad_pause_task(self->src);
        gst_pad_push_event(self->src, gst_event_new_eos());
        return;
    }
    size_t rendered = 0;
    g_mutex_lock(&self->tune_lock);
    tarnwell_error got = tarnwell_tune_render(self->tune, (int16_t*)map.data, (size_t)want, &rendered);
    const gchar* why = got == TARNWELL_OK ? NULL : tarnwell_tune_error(self->tune);
    gchar* reason = why ? g_strdup(why) : NULL;
    g_mutex_unlock(&self->tune_lock);
    gst_buffer_unmap(buffer, &map);
    if (got != TARNWELL_OK) {
        gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("The zsid tune cannot be rendered: %s", reason), (NULL));
        g_free(reason);
        gst_pad_pause_task(self->src);
        gst_pad_push_event(self->src, gst_event_new_eos());
        return;
    }
    if (rendered == 0) {
        gst_buffer_unref(buffer);
        gst_pad_pause_task(self->src);
        end_push(self, position);
        return;
    }
    gst_buffer_set_size(buffer, rendered * sizeof(int16_t));
    GST_BUFFER_PTS(buffer) = sample_time(position);
    GST_BUFFER_DURATION(buffer) = sample_time(position + (gint64)rendered) - GST_BUFFER_PTS(buffer);
    GST_BUFFER_OFFSET(buffer) = (guint64)position;
    GST_BUFFER_OFFSET_END(buffer) = (guint64)position + rendered;
    self->segment.position = sample_time(position + (gint64)rendered);

    GstFlowReturn flow = gst_pad_push(self->src, buffer);
    if (flow != GST_FLOW_OK) {
        gst_pad_pause_task(self->src);
        if (flow == GST_FLOW_EOS) {
            end_push(self, position + (gint64)rendered);
        } else if (flow == GST_FLOW_NOT_LINKED || flow < GST_FLOW_EOS) {
            GST_ELEMENT_FLOW_ERROR(self, flow);
            gst_pad_push_event(self->src, gst_event_new_eos());
        }
    }
}

/* On upstream's EOS: the whole file is here; open it and start the task. */
static gboolean tune_open(ZsidDecoder* self)
{
    tarnwell_play_options options;
    tarnwell_play_options_init(&options);
    GST_OBJECT_LOCK(self);
    options.loops = self->loops < 0 ? TARNWELL_LOOPS_FOREVER : self->loops;
    GST_OBJECT_UNLOCK(self);

    char message[256];
    tarnwell_tune* tune = NULL;
    tarnwell_error got = self->file->len == 0
                             ? TARNWELL_ERROR_EMPTY
                             : tarnwell_tune_open_memory(self->file->data, self->file->len, NULL, &tune,
                                                         message, sizeof message);
    if (got == TARNWELL_ERROR_EMPTY)
        g_strlcpy(message, tarnwell_error_message(got), sizeof message);
    g_byte_array_set_size(self->file, 0);
    if (got == TARNWELL_OK) {
        got = tarnwell_tune_start(tune, &options);
        if (got != TARNWELL_OK)
            g_strlcpy(message, tarnwell_tune_error(tune), sizeof message);
    }
    if (got != TARNWELL_OK) {
        tarnwell_tune_close(tune);
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("The zsid tune cannot be played: %s", message),
                          ("%s", tarnwell_error_message(got)));
        /* The end goes downstream too, so that sinks waiting to preroll let the
         * pipeline go on to the error instead of waiting for data for ever. */
        if (!self->stream_started) {
            gchar* id = gst_pad_create_stream_id(self->src, GST_ELEMENT_CAST(self), NULL);
            gst_pad_push_event(self->src, gst_event_new_stream_start(id));
            g_free(id);
            self->stream_started = TRUE;
        }
        gst_pad_push_event(self->src, gst_event_new_eos());
        return FALSE;
    }

    int64_t length = -1;
    tarnwell_tune_position(tune, NULL, &length);
    GST_PAD_STREAM_LOCK(self->src);
    g_mutex_lock(&self->tune_lock);
    self->tune = tune;
    g_mutex_unlock(&self->tune_lock);
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    self->segment.duration = length < 0 ? GST_CLOCK_TIME_NONE : sample_time(length);
    self->stop_sample = -1;
    self->segment_pending = TRUE;
    self->segment_seqnum = GST_SEQNUM_INVALID;
    gboolean started = gst_pad_start_task(self->src, loop, self, NULL);
    GST_PAD_STREAM_UNLOCK(self->src);
    return started;
}

static GstFlowReturn sink_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    (void)pad;
    ZsidDecoder* self = ZSID_DECODER(parent);
    GstFlowReturn flow = GST_FLOW_OK;
    if (self->tune) {
        flow = GST_FLOW_EOS; /* opened: nothing more is read */
    } else if (gst_buffer_get_size(buffer) > FILE_LIMIT - self->file->len) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE,
                          ("The zsid tune cannot be played: larger than any zsid tune can be (%u bytes).",
                           FILE_LIMIT),
                          (NULL));
        flow = GST_FLOW_ERROR;
    } else {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            g_byte_array_append(self->file, map.data, (guint)map.size);
            gst_buffer_unmap(buffer, &map);
        } else {
            flow = GST_FLOW_ERROR;
        }
    }
    gst_buffer_unref(buffer);
    return flow;
}

static gboolean sink_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    ZsidDecoder* self = ZSID_DECODER(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START:
        self->stream_started = TRUE;
        return gst_pad_event_default(pad, parent, event);
    case GST_EVENT_EOS:
        gst_event_unref(event);
        return self->tune ? TRUE : tune_open(self);
    case GST_EVENT_CAPS:     /* the output's caps are the decoder's own */
    case GST_EVENT_SEGMENT:  /* a segment in bytes of the file: the output has its own */
    case GST_EVENT_FLUSH_START:
    case GST_EVENT_FLUSH_STOP:
        gst_event_unref(event);
        return TRUE;
    default:
        return gst_pad_event_default(pad, parent, event);
    }
}

static gboolean seek_do(ZsidDecoder* self, GstEvent* event)
{
    gdouble rate;
    GstFormat format;
    GstSeekFlags flags;
    GstSeekType start_type, stop_type;
    gint64 start, stop;
    gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
    if (format != GST_FORMAT_TIME || rate <= 0.0 || !play_position(self, NULL, NULL))
        return FALSE;
    guint32 seqnum = gst_event_get_seqnum(event);
    gboolean flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
    if (flush) {
        GstEvent* flush_start = gst_event_new_flush_start();
        gst_event_set_seqnum(flush_start, seqnum);
        gst_pad_push_event(self->src, flush_start);
    } else {
        gst_pad_pause_task(self->src);
    }
    GST_PAD_STREAM_LOCK(self->src);

    gint64 length = -1;
    play_position(self, NULL, &length);
    GstSegment segment = self->segment;
    gboolean update;
    gboolean done = gst_segment_do_seek(&segment, rate, format, flags, start_type, (guint64)start, stop_type,
                                        (guint64)stop, &update);
    gint64 target = done ? time_sample(segment.position) : 0;
    if (done && length >= 0 && target > length)
        target = length;
    if (done) {
        g_mutex_lock(&self->tune_lock);
        done = tarnwell_tune_seek(self->tune, target) == TARNWELL_OK;
        g_mutex_unlock(&self->tune_lock);
    }
    if (done) {
        /* The segment starts where the sample at the target starts, so that no
         * sample of it is clipped as lying before the segment. */
        segment.start = segment.position = segment.time = sample_time(target);
        self->segment = segment;
        self->stop_sample = GST_CLOCK_TIME_IS_VALID(segment.stop) ? time_sample(segment.stop) : -1;
        self->segment_pending = TRUE;
        self->segment_seqnum = seqnum;
    }
    if (flush) {
        GstEvent* flush_stop = gst_event_new_flush_stop(TRUE);
        gst_event_set_seqnum(flush_stop, seqnum);
        gst_pad_push_event(self->src, flush_stop);
    }
    if (done && (flags & GST_SEEK_FLAG_SEGMENT))
        gst_element_post_message(GST_ELEMENT_CAST(self),
                                 gst_message_new_segment_start(GST_OBJECT_CAST(self), GST_FORMAT_TIME,
                                                               (gint64)segment.start));
    gst_pad_start_task(self->src, loop, self, NULL);
    GST_PAD_STREAM_UNLOCK(self->src);
    return done;
}

static gboolean src_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    ZsidDecoder* self = ZSID_DECODER(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        gboolean done = seek_do(self, event);
        gst_event_unref(event);
        return done;
    }
    /* Nothing upstream can act on the sound's events: the file is read whole. */
    if (GST_EVENT_TYPE(event) == GST_EVENT_QOS || GST_EVENT_TYPE(event) == GST_EVENT_LATENCY ||
        GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION) {
        gst_event_unref(event);
        return TRUE;
    }
    return gst_pad_event_default(pad, parent, event);
}

static gboolean src_query(GstPad* pad, GstObject* parent, GstQuery* query)
{
    ZsidDecoder* self = ZSID_DECODER(parent);
    GstFormat format;
    gint64 position = 0, length = -1;
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
        gst_query_parse_duration(query, &format, NULL);
        if (format != GST_FORMAT_TIME || !play_position(self, NULL, &length) || length < 0)
            return FALSE;
        gst_query_set_duration(query, GST_FORMAT_TIME, (gint64)sample_time(length));
        return TRUE;
    case GST_QUERY_POSITION:
        gst_query_parse_position(query, &format, NULL);
        if (format != GST_FORMAT_TIME || !play_position(self, &position, NULL))
            return FALSE;
        gst_query_set_position(query, GST_FORMAT_TIME, (gint64)sample_time(position));
        return TRUE;
    case GST_QUERY_SEEKING:
        gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
        if (format != GST_FORMAT_TIME)
            return FALSE;
        if (!play_position(self, NULL, &length)) {
            gst_query_set_seeking(query, GST_FORMAT_TIME, FALSE, 0, -1);
            return TRUE;
        }
        gst_query_set_seeking(query, GST_FORMAT_TIME, TRUE, 0, length < 0 ? -1 : (gint64)sample_time(length));
        return TRUE;
    default:
        return gst_pad_query_default(pad, parent, query);
    }
}

/* The task ends with the source pad: on its deactivation (PAUSED to READY). */
static gboolean src_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active)
{
    (void)parent;
    if (mode != GST_PAD_MODE_PUSH)
        return FALSE;
    return active ? TRUE : gst_pad_stop_task(pad);
}

static void tune_release(ZsidDecoder* self)
{
    g_mutex_lock(&self->tune_lock);
    tarnwell_tune_close(self->tune);
    self->tune = NULL;
    g_mutex_unlock(&self->tune_lock);
    g_byte_array_set_size(self->file, 0);
    self->stream_started = self->caps_sent = self->tags_sent = FALSE;
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition)
{
    ZsidDecoder* self = ZSID_DECODER(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED)
        tune_release(self);
    GstStateChangeReturn result = GST_ELEMENT_CLASS(zsid_decoder_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        tune_release(self);
    return result;
}

static void set_property(GObject* object, guint id, const GValue* value, GParamSpec* param)
{
    ZsidDecoder* self = ZSID_DECODER(object);
    if (id != PROP_LOOPS) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        return;
    }
    GST_OBJECT_LOCK(self);
    self->loops = g_value_get_int(value);
    GST_OBJECT_UNLOCK(self);
}

static void get_property(GObject* object, guint id, GValue* value, GParamSpec* param)
{
    ZsidDecoder* self = ZSID_DECODER(object);
    if (id != PROP_LOOPS) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        return;
    }
    GST_OBJECT_LOCK(self);
    g_value_set_int(value, self->loops);
    GST_OBJECT_UNLOCK(self);
}

static void finalize(GObject* object)
{
    ZsidDecoder* self = ZSID_DECODER(object);
    tarnwell_tune_close(self->tune);
    g_byte_array_unref(self->file);
    g_mutex_clear(&self->tune_lock);
    G_OBJECT_CLASS(zsid_decoder_parent_class)->finalize(object);
}

static void zsid_decoder_class_init(ZsidDecoderClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->finalize = finalize;
    g_object_class_install_property(
        object_class, PROP_LOOPS,
        g_param_spec_int("loops", "Loops",
                         "Passes of the tune's looped part after the first pass (-1: for ever)", -1, G_MAXINT, 0,
                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));
    element_class->change_state = change_state;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "zsid decoder", "Codec/Decoder/Audio",
                                          "Plays zsid chip-music tunes as 16-bit mono sound at 32000 Hz",
                                          "Tarnwell developers");
}

static void zsid_decoder_init(ZsidDecoder* self)
{
    self->file = g_byte_array_new();
    g_mutex_init(&self->tune_lock);
    self->loops = 0;
    self->stop_sample = -1;
    gst_segment_init(&self->segment, GST_FORMAT_TIME);

    self->sink = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(self->sink, sink_chain);
    gst_pad_set_event_function(self->sink, sink_event);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);

    self->src = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->src, src_event);
    gst_pad_set_query_function(self->src, src_query);
    gst_pad_set_activatemode_function(self->src, src_activate_mode);
    gst_pad_use_fixed_caps(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
}
