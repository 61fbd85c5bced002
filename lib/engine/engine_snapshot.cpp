// Engine snapshots (engine_snapshot.h says what is kept and why).
#include "lib/engine/engine_snapshot.h"

#include <cstring>

void engine_snapshot_take(const SidEngine* engine, EngineSnapshot* snapshot)
{
    std::memcpy(&snapshot->state, engine, sizeof(SidEngine));
}

void engine_snapshot_restore(SidEngine* engine, const EngineSnapshot* snapshot)
{
    // The target's own storage: its image, buffers, strings and sibling links, and
    // its listener's mutes.
    uint8_t* const image = engine->image;
    const uint8_t mute = engine->mute;
    const uint32_t image_size = engine->image_size;
    int16_t* const frame_buffer = engine->frame_buffer;
    const TuneInfo tune_info = engine->tune_info;
    int16_t* outputs[3];
    uint8_t* levels[3];
    for (int v = 0; v < 3; ++v) {
        outputs[v] = engine->voices[v].output;
        levels[v] = engine->voices[v].levels;
    }
    std::memcpy(engine, &snapshot->state, sizeof(SidEngine));
    engine->image = image;
    engine->image_size = image_size;
    engine->frame_buffer = frame_buffer;
    engine->tune_info = tune_info;
    engine->mute = mute;
    for (int v = 0; v < 3; ++v) {
        SidVoice& voice = engine->voices[v];
        voice.output = outputs[v];
        voice.levels = levels[v];
        voice.sync_source = &engine->voices[(v + 2) % 3]; // 1 <- 3, 2 <- 1, 3 <- 2
    }
}
