// Rendering through the GStreamer element: the demo tune (examples/demo.zsid, one
// pass, 92.16 s) through filesrc ! zsiddec ! fakesink, as fast as the pipeline
// runs (the sink does not wait for the clock). Each iteration builds the pipeline,
// plays it to its end and takes it down, so the figure holds the file's read and
// inflation and GStreamer's buffer traffic beside the engine's render; reported
// per output sample and as times real time, as the C interface's render is.
#include <gst/gst.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double DEMO_SAMPLES = 4608.0 * 640.0; // one pass of the demo tune

bool plugin_ready(benchmark::State& state)
{
    static bool ready = [] {
        gst_init(nullptr, nullptr);
        GError* error = nullptr;
        GstPlugin* plugin = gst_plugin_load_file(TARNWELL_GST_PLUGIN, &error);
        if (!plugin) {
            g_clear_error(&error);
            return false;
        }
        gst_object_unref(plugin);
        return true;
    }();
    if (!ready)
        state.SkipWithError("cannot load the plugin " TARNWELL_GST_PLUGIN);
    return ready;
}

void BM_gst_render_demo_tune(benchmark::State& state)
{
    if (!plugin_ready(state))
        return;
    const std::string description =
        "filesrc location=" TARNWELL_SOURCE_DIR "/examples/demo.zsid ! zsiddec ! fakesink sync=false";
    for (auto _ : state) {
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        if (!pipeline) {
            state.SkipWithError(error ? error->message : "the pipeline cannot be built");
            g_clear_error(&error);
            return;
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        if (failed) {
            state.SkipWithError("the pipeline ended with an error");
            return;
        }
    }
    const double total = double(state.iterations()) * DEMO_SAMPLES;
    state.counters["ns_per_sample"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(total / 32000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_gst_render_demo_tune)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
