// Engine snapshots: a render from a restored snapshot is the render straight
// through, sample for sample, on the busy tune (every voice mode, the filter, the
// sample channel, noise), whether the snapshot goes back into its own engine after
// that engine has rendered on elsewhere, or into a second engine loaded from the
// same bytes; across the loop, too.
#include "support/busy_tune.h"
#include "support/fixtures.h"

#include "lib/engine/engine.h"
#include "lib/engine/engine_snapshot.h"
#include "lib/engine/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int FRAMES = 300; // loops back to frame 100
constexpr int TOTAL = 760;  // past the end twice

std::vector<int16_t> render_frames(SidEngine* engine, int count)
{
    const size_t per = size_t(engine->samples_per_frame);
    std::vector<int16_t> samples(size_t(count) * per);
    for (int f = 0; f < count; ++f)
        std::memcpy(&samples[size_t(f) * per], engine_render_frame(engine), per * sizeof(int16_t));
    return samples;
}

} // namespace

TEST(EngineSnapshot, RenderFromARestoredSnapshotIsTheRenderStraightThrough)
{
    tables_init();
    const ZsidTune tune = busy_tune(FRAMES);
    SidEngine* straight = fixture_engine(tune);
    const std::vector<int16_t> reference = render_frames(straight, TOTAL);
    engine_free(straight);
    const size_t per = 640;

    for (const int at : {0, 1, 137, FRAMES - 1, FRAMES, 555}) {
        SCOPED_TRACE(at);
        SidEngine* engine = fixture_engine(tune);
        render_frames(engine, at);
        EngineSnapshot snapshot;
        engine_snapshot_take(engine, &snapshot);

        // Back into its own engine after 123 frames more.
        render_frames(engine, 123);
        engine_snapshot_restore(engine, &snapshot);
        std::vector<int16_t> rest = render_frames(engine, TOTAL - at);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), reference.begin() + ptrdiff_t(size_t(at) * per)));

        // Into an engine of its own, loaded from the same bytes and never rendered.
        SidEngine* other = fixture_engine(tune);
        engine_snapshot_restore(other, &snapshot);
        EXPECT_EQ(other->current_frame, snapshot.state.current_frame);
        rest = render_frames(other, TOTAL - at);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), reference.begin() + ptrdiff_t(size_t(at) * per)));
        // Its own buffers and links stay its own.
        EXPECT_NE(other->image, engine->image);
        EXPECT_EQ(other->voices[0].sync_source, &other->voices[2]);
        EXPECT_EQ(other->voices[1].sync_source, &other->voices[0]);
        EXPECT_EQ(other->voices[2].sync_source, &other->voices[1]);
        engine_free(other);
        engine_free(engine);
    }
    tables_free();
}
