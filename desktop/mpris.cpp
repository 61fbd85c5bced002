/*
 * Puts the player on the session bus as an MPRIS media player, so that desktop media controls can
 * steer it and show its state. Calls from the bus come in through on_method, which passes them to
 * the player's functions or to the program's hooks, and property reads through on_property, which
 * works out each value from the present state. In the other direction mpris_update compares that
 * state with what the bus was last told, kept in the one Service, and signals the differences.
 * mpris_start has to set the hooks before a position is worked out for a playing tune.
 */
#include "desktop/mpris.h"

#include "desktop/display.h"
#include "player/player.h"
#include "player/player_seam.h"
#include "lib/engine/engine.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// MPRIS clients find players by the prefix org.mpris.MediaPlayer2. and expect the object at the
// fixed path below, so only the last part of the name is the program's own.
constexpr const char* BUS_NAME = "org.mpris.MediaPlayer2.tarnwell";
constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* ROOT_INTERFACE = "org.mpris.MediaPlayer2";
constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";
constexpr const char* TRACK_ID = "/org/tarnwell/Tune"; // the one track there is
constexpr int64_t SAMPLE_RATE_HZ = 32000;

// The order of the two interfaces matters: on_bus_acquired registers them by index. The argument
// types here must also agree with the formats on_method reads them with, and each property listed
// needs its answer in on_property.
constexpr const char* INTROSPECTION = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// All zero means not started: a null node makes mpris_stop do nothing, and a null connection keeps
// the signals from being sent.
struct Service {
    MprisHooks hooks;
    GDBusNodeInfo* node;
    GDBusConnection* connection; // null until the bus is reached
    unsigned owner_id;
    unsigned registrations[2];
    // What the bus was last told.
    PlayerState published_state;
    // Only compared by address, never read through, so it need not point to a living tune.
    const TuneInfo* published_tune;
    unsigned plays;           // Plays that started so far
    unsigned published_plays;
    int64_t published_passes; // the passes through the frames as last told
    bool published_can_next;
    bool published_can_previous;
};

Service service{};

// MPRIS knows just these three words, so a player with nothing chosen is reported as Stopped too.
const char* playback_status()
{
    switch (player_state) {
    case PLAYER_PLAYING:
        return "Playing";
    case PLAYER_PAUSED:
        return "Paused";
    default:
        return "Stopped";
    }
}

// The position in microseconds and the number of completed passes, both 0 unless a tune is playing
// or paused. Two rules apply: a tune with its own length stops at that length, any other is folded
// back into its loop.
TunePosition position_now()
{
    if (!(player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED) || !tune_engine)
        return {0, 0};
    // A tune with a length of its own (a .sid song) plays it once and ends.
    const uint32_t length_ms = service.hooks.length_ms();
    // With a length of 180000 ms, 180400 ms played still gives 180000000. The pass count stays 0,
    // so mpris_update never takes such a tune for looped. Widening comes before the
    // multiplication, since 32 bits would overflow after about 71 minutes.
    if (length_ms)
        return {int64_t{std::min(player_played_ms(), length_ms)} * 1000, 0};
    return mpris_tune_position(player_played_ms(), tune_engine->frame_count, tune_engine->loop_frame,
                               tune_engine->samples_per_frame);
}

// The tune's length in microseconds: a .sid song's own length, else one pass
// through the tune's frames.
int64_t tune_length_us()
{
    const uint32_t length_ms = service.hooks.length_ms();
    if (length_ms)
        return int64_t{length_ms} * 1000;
    // Reads tune_engine without a test, so callers check it first, as metadata and can_seek do.
    // For example, 3000 frames of 640 samples are 1920000 samples, which at 32000 Hz make 60000000
    // microseconds.
    const int64_t samples = static_cast<int64_t>(tune_engine->frame_count) * tune_engine->samples_per_frame;
    return samples * 1000000 / SAMPLE_RATE_HZ;
}

// The tune's strings by the display's rule, and one pass through its frames in
// microseconds; empty while no tune plays.
GVariant* metadata()
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // Both are needed: shown_tune gives the strings and tune_engine the length.
    if (shown_tune && tune_engine) {
        DisplayLines lines;
        display_lines_prepare(&lines, shown_tune);
        g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(TRACK_ID));
        g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(lines.title.c_str()));
        // MPRIS defines the artist as a list of strings, so the single composer goes out as a list
        // of one.
        const char* artists[] = {lines.composer.c_str(), nullptr};
        g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
        g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(tune_length_us()));
    }
    return g_variant_builder_end(&builder);
}

bool can_play()
{
    return player_state != PLAYER_NOTHING_CHOSEN;
}

// True while paused as well, because player_pause is also what PlayPause calls to resume.
bool can_pause()
{
    return player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED;
}

// A tune is loaded: playing or paused.
bool can_seek()
{
    return can_pause() && tune_engine;
}

// Seek(offset): from the position on by offset microseconds, or back; before the
// start is the start. Past the tune's length it goes on to the next song or file
// as Next does, and with none nothing happens. The time moves on from the
// playing time the display counts, so a tune in a later pass of its loop stays
// in that pass.
void seek_by(int64_t offset_us)
{
    if (!can_seek())
        return;
    // Compares the place within the pass, not the total time played. At 170 s of a 180 s tune, an
    // offset of 15 s gives 185 s and moves to the next entry, while 10 s lands exactly on the end
    // and is still a seek.
    if (position_now().position_us + offset_us > tune_length_us()) {
        if (service.hooks.can_go_next())
            service.hooks.next();
        return;
    }
    // The division drops fractions toward zero, so an offset of less than a millisecond either way
    // becomes 0.
    player_seek_by(offset_us / 1000);
}

// SetPosition(track, position): to position microseconds of the tune's first
// pass; a stale track id, a position before the start or past the end is ignored.
void position_set(const char* track, int64_t position_us)
{
    // can_seek has to be tested first, as tune_length_us may read tune_engine.
    if (!can_seek() || std::strcmp(track, TRACK_ID) != 0 || position_us < 0 || position_us > tune_length_us())
        return;
    // Unlike player_seek_by this takes an absolute time, and it is unsigned: the check above keeps
    // a negative position from wrapping to a huge one.
    player_seek(static_cast<uint32_t>(position_us / 1000));
}

// Serves both interfaces. GDBus checks the arguments against the introspection data before
// calling, so the formats below can be read without a type test. Every path answers the invocation
// exactly once, and the answer gives up ownership of it.
void on_method(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    // Answered first: a command may show a message box, which runs for a while.
    if (!std::strcmp(interface, PLAYER_INTERFACE) && !std::strcmp(method, "OpenUri")) {
        const char* uri = nullptr;
        g_variant_get(parameters, "(&s)", &uri);
        char* path = g_filename_from_uri(uri, nullptr, nullptr);
        if (!path) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "Only local files (file:// URIs) can be opened: %s", uri);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
        service.hooks.open(path);
        g_free(path);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (!std::strcmp(interface, ROOT_INTERFACE)) {
        if (!std::strcmp(method, "Raise"))
            service.hooks.raise();
        else if (!std::strcmp(method, "Quit"))
            service.hooks.quit();
        return;
    }
    if (!std::strcmp(method, "Play")) {
        player_play();
    } else if (!std::strcmp(method, "Pause")) {
        // Since player_pause also resumes, a Pause sent to a paused tune must not reach it, or the
        // tune would start again.
        if (player_state == PLAYER_PLAYING)
            player_pause();
    } else if (!std::strcmp(method, "PlayPause")) {
        if (player_state == PLAYER_PLAYING || player_state == PLAYER_PAUSED)
            player_pause();
        else
            player_play();
    } else if (!std::strcmp(method, "Stop")) {
        player_stop();
    } else if (!std::strcmp(method, "Next")) {
        service.hooks.next();
    } else if (!std::strcmp(method, "Previous")) {
        service.hooks.previous();
    } else if (!std::strcmp(method, "Seek")) {
        int64_t offset_us = 0;
        g_variant_get(parameters, "(x)", &offset_us);
        seek_by(offset_us);
    } else if (!std::strcmp(method, "SetPosition")) {
        const char* track = nullptr;
        int64_t position_us = 0;
        g_variant_get(parameters, "(&ox)", &track, &position_us);
        position_set(track, position_us);
    }
}

// Nothing is cached here, so a client that asks between two updates gets the present value. GDBus
// takes over the returned variant; null is returned only together with an error.
GVariant* on_property(GDBusConnection*, const char*, const char*, const char* interface, const char* name,
                      GError** error, gpointer)
{
    if (!std::strcmp(interface, ROOT_INTERFACE)) {
        if (!std::strcmp(name, "CanQuit") || !std::strcmp(name, "CanRaise"))
            return g_variant_new_boolean(TRUE);
        if (!std::strcmp(name, "HasTrackList"))
            return g_variant_new_boolean(FALSE);
        if (!std::strcmp(name, "Identity"))
            return g_variant_new_string("Tarnwell");
        if (!std::strcmp(name, "DesktopEntry"))
            return g_variant_new_string("tarnwell");
        if (!std::strcmp(name, "SupportedUriSchemes")) {
            const char* schemes[] = {"file", nullptr};
            return g_variant_new_strv(schemes, -1);
        }
        if (!std::strcmp(name, "SupportedMimeTypes")) {
            const char* types[] = {"application/x-zsid", "audio/prs.sid", nullptr};
            return g_variant_new_strv(types, -1);
        }
    } else {
        if (!std::strcmp(name, "PlaybackStatus"))
            return g_variant_new_string(playback_status());
        if (!std::strcmp(name, "Metadata"))
            return metadata();
        if (!std::strcmp(name, "Position"))
            return g_variant_new_int64(position_now().position_us);
        // Equal minimum and maximum rates tell clients that the speed cannot be changed.
        if (!std::strcmp(name, "Rate") || !std::strcmp(name, "MinimumRate") || !std::strcmp(name, "MaximumRate") ||
            !std::strcmp(name, "Volume"))
            return g_variant_new_double(1.0);
        if (!std::strcmp(name, "CanPlay"))
            return g_variant_new_boolean(can_play());
        if (!std::strcmp(name, "CanPause"))
            return g_variant_new_boolean(can_pause());
        if (!std::strcmp(name, "CanControl"))
            return g_variant_new_boolean(TRUE);
        if (!std::strcmp(name, "CanGoNext"))
            return g_variant_new_boolean(service.hooks.can_go_next());
        if (!std::strcmp(name, "CanGoPrevious"))
            return g_variant_new_boolean(service.hooks.can_go_previous());
        if (!std::strcmp(name, "CanSeek"))
            return g_variant_new_boolean(can_seek());
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s.%s", interface, name);
    return nullptr;
}

// There is no set handler because every property in the introspection data is read-only; a
// writable one would need it.
const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};

// Runs once the connection is there but before the name is requested, so the objects are in place
// when clients first see the name. The connection is stored without a reference of its own; the
// name's ownership keeps it alive.
void on_bus_acquired(GDBusConnection* connection, const char*, gpointer)
{
    service.connection = connection;
    for (int i = 0; i < 2; ++i)
        service.registrations[i] = g_dbus_connection_register_object(
            connection, OBJECT_PATH, service.node->interfaces[i], &vtable, nullptr, nullptr, nullptr);
    // Takes the present state as already told, so the first mpris_update signals only what changed
    // after this point.
    service.published_state = player_state;
    service.published_tune = shown_tune;
    service.published_plays = service.plays;
    service.published_passes = position_now().passes;
    service.published_can_next = service.hooks.can_go_next();
    service.published_can_previous = service.hooks.can_go_previous();
}

void on_name_lost(GDBusConnection*, const char*, gpointer)
{
    // No bus, or another Tarnwell holds the name: this one goes without media controls.
}

} // namespace

// Returns before the bus is reached: on_bus_acquired runs later from the main loop, and until then
// no signal goes out.
void mpris_start(const MprisHooks& hooks)
{
    service.hooks = hooks;
    service.node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
    service.owner_id = g_bus_own_name(G_BUS_TYPE_SESSION, BUS_NAME, G_BUS_NAME_OWNER_FLAGS_NONE, on_bus_acquired,
                                      nullptr, on_name_lost, nullptr, nullptr);
}

// Example with 100 frames of 640 samples and loop frame 20: the whole is 64000 samples (2 s), the
// loop starts at 12800 and spans 51200. After 4000 ms, 128000 samples have played, 64000 beyond
// the end; that is one full span and 12800 more, so passes is 2 and the position 25600 samples, or
// 800000 microseconds.
TunePosition mpris_tune_position(uint32_t played_ms, int32_t frame_count, int32_t loop_frame,
                                 int32_t samples_per_frame)
{
    const int64_t samples = int64_t{played_ms} * SAMPLE_RATE_HZ / 1000;
    const int64_t total = int64_t{frame_count} * samples_per_frame;
    // An empty tune would make the loop's span 0 and the division below fail.
    if (total <= 0)
        return {0, 0};
    // A loop frame outside the tune means looping from the start. Because a valid one lies below
    // frame_count, the span is at least one frame.
    int64_t loop_start = loop_frame >= 0 && loop_frame < frame_count ? int64_t{loop_frame} * samples_per_frame : 0;
    int64_t position = samples;
    int64_t passes = 0;
    // Reaching the end exactly already counts as the next pass: in the example, 2000 ms gives one
    // pass and the position 0.4 s.
    if (samples >= total) {
        const int64_t span = total - loop_start;
        passes = 1 + (samples - total) / span;
        position = loop_start + (samples - total) % span;
    }
    return {position * 1000000 / SAMPLE_RATE_HZ, passes};
}

// Only counts; the next mpris_update sees the difference. This way a Play that restarts the same
// tune is noticed although state and tune look unchanged.
void mpris_play_started()
{
    ++service.plays;
}

// To be called after the seek has taken effect, since it sends the position as it is now. Storing
// the passes here keeps the next mpris_update from sending a second Seeked for the same jump.
void mpris_seeked()
{
    const TunePosition position = position_now();
    service.published_passes = position.passes; // a seek across the loop is no loop
    if (service.connection)
        g_dbus_connection_emit_signal(service.connection, nullptr, OBJECT_PATH, PLAYER_INTERFACE, "Seeked",
                                      g_variant_new("(x)", position.position_us), nullptr);
}

// Has to be called again and again while a tune plays, as a loop is noticed only by comparing pass
// counts between two calls.
void mpris_update()
{
    if (!service.connection)
        return;
    // The position jumps back when a Play restarts the tune and when the tune loops:
    // players that count the position on by themselves are told.
    const TunePosition position = position_now();
    // A Play from the stopped state is not a restart: the changed PlaybackStatus already tells
    // clients of it.
    const bool restarted = service.plays != service.published_plays &&
                           (service.published_state == PLAYER_PLAYING || service.published_state == PLAYER_PAUSED);
    const bool looped = can_pause() && position.passes > service.published_passes;
    // Stored ahead of the early return below, so that one restart or loop is signalled once only.
    service.published_plays = service.plays;
    service.published_passes = position.passes;
    if (restarted || looped)
        g_dbus_connection_emit_signal(service.connection, nullptr, OBJECT_PATH, PLAYER_INTERFACE, "Seeked",
                                      g_variant_new("(x)", position.position_us), nullptr);
    const bool can_next = service.hooks.can_go_next();
    const bool can_previous = service.hooks.can_go_previous();
    // A loop alone ends here: it needs the Seeked signal but changes no property.
    if (player_state == service.published_state && shown_tune == service.published_tune && !restarted &&
        can_next == service.published_can_next && can_previous == service.published_can_previous)
        return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "PlaybackStatus", g_variant_new_string(playback_status()));
    g_variant_builder_add(&changed, "{sv}", "CanPlay", g_variant_new_boolean(can_play()));
    g_variant_builder_add(&changed, "{sv}", "CanPause", g_variant_new_boolean(can_pause()));
    g_variant_builder_add(&changed, "{sv}", "CanSeek", g_variant_new_boolean(can_seek()));
    // A restart sends the metadata again even when shown_tune has the same address, since the
    // address alone does not show whether the contents are the same.
    if (shown_tune != service.published_tune || restarted)
        g_variant_builder_add(&changed, "{sv}", "Metadata", metadata());
    g_variant_builder_add(&changed, "{sv}", "CanGoNext", g_variant_new_boolean(can_next));
    g_variant_builder_add(&changed, "{sv}", "CanGoPrevious", g_variant_new_boolean(can_previous));
    // Stays empty because the new values travel in the signal itself, leaving clients nothing to
    // fetch again.
    GVariantBuilder invalidated;
    g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
    g_dbus_connection_emit_signal(service.connection, nullptr, OBJECT_PATH, "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", PLAYER_INTERFACE, &changed, &invalidated), nullptr);
    service.published_state = player_state;
    service.published_tune = shown_tune;
    service.published_can_next = can_next;
    service.published_can_previous = can_previous;
}

// May be called without a start or twice, as the null node ends it. The objects are unregistered
// before the name is given up, because that ownership keeps the connection alive. The final reset
// clears the connection too, so a later mpris_update returns at once.
void mpris_stop()
{
    if (!service.node)
        return;
    if (service.connection)
        for (unsigned id : service.registrations)
            g_dbus_connection_unregister_object(service.connection, id);
    g_bus_unown_name(service.owner_id);
    g_dbus_node_info_unref(service.node);
    service = Service{};
}
