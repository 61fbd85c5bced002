// The seek table (seek_table.h). Snapshot k is taken when the builder is about to
// render linear frame k * interval, so it holds the state at the start of that
// frame. Ownership: the table owns its builder engine and frees it in
// seek_table_close; the engine handed to seek_table_seek stays the caller's.
#include "lib/play_core/seek_table.h"

#include "lib/tune/zsid.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the builder, loaded, and the snapshot of frame 0.
void table_begin(SeekTable* table, SidEngine* builder)
{
    table->builder = builder;
    table->built_frames = 0;
    const int32_t samples_per_frame = builder->samples_per_frame;
    table->interval = samples_per_frame < SAMPLE_RATE ? SAMPLE_RATE / samples_per_frame : 1;
    table->snapshots.emplace_back();
    engine_snapshot_take(builder, &table->snapshots.back());
}

} // namespace

bool seek_table_open(SeekTable* table, const uint8_t* raw, size_t raw_size)
{
    seek_table_close(table);
    SidEngine* builder = engine_alloc();
    int frame_count = 0;
    int samples_per_frame = 0;
    if (!builder || zsid_open(builder, raw, raw_size, &frame_count, &samples_per_frame) != ZSID_OK) {
        engine_free(builder);
        return false;
    }
    table_begin(table, builder);
    return true;
}

bool seek_table_open_image(SeekTable* table, const uint8_t* image, size_t image_size)
{
    seek_table_close(table);
    SidEngine* builder = engine_alloc();
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(image_size));
    if (!builder || !copy || image_size > UINT32_MAX) {
        std::free(copy);
        engine_free(builder);
        return false;
    }
    std::memcpy(copy, image, image_size);
    if (zsid_image_open(builder, copy, uint32_t(image_size)) != ZSID_OK) {
        engine_free(builder);
        return false;
    }
    table_begin(table, builder);
    return true;
}

void seek_table_close(SeekTable* table)
{
    engine_free(table->builder);
    table->builder = nullptr;
    table->built_frames = 0;
    table->snapshots.clear();
    table->frame_limit = INT64_MAX;
}

void seek_table_limit_set(SeekTable* table, int64_t frames)
{
    table->frame_limit = frames;
}

bool seek_table_build(SeekTable* table, int64_t goal_frame, int64_t budget)
{
    if (!table->builder)
        return false;
    if (goal_frame > table->frame_limit)
        goal_frame = table->frame_limit;
    const int64_t goal_snapshot = goal_frame / table->interval;
    // Room for every snapshot up to the goal at once, not one at a time in the loop.
    if (goal_snapshot < INT32_MAX && table->snapshots.capacity() < size_t(goal_snapshot) + 1)
        table->snapshots.reserve(size_t(goal_snapshot) + 1);
    for (int64_t done = 0; done < budget; ++done) {
        if (int64_t(table->snapshots.size()) > goal_snapshot || table->built_frames >= table->frame_limit)
            return false;
        engine_render_frame(table->builder);
        table->built_frames += 1;
        if (table->built_frames % table->interval == 0) {
            table->snapshots.emplace_back();
            engine_snapshot_take(table->builder, &table->snapshots.back());
        }
    }
    return int64_t(table->snapshots.size()) <= goal_snapshot && table->built_frames < table->frame_limit;
}

void seek_table_seek(SeekTable* table, SidEngine* engine, int64_t linear_frame)
{
    if (linear_frame < 0)
        linear_frame = 0;
    seek_table_build(table, linear_frame, INT64_MAX);
    int64_t k = linear_frame / table->interval;
    if (k >= int64_t(table->snapshots.size()))
        k = int64_t(table->snapshots.size()) - 1; // past the frame limit
    engine_snapshot_restore(engine, &table->snapshots[size_t(k)]);
    for (int64_t frame = k * table->interval; frame < linear_frame; ++frame)
        engine_render_frame(engine);
}
