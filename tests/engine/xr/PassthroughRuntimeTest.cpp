// The simulated passthrough backend: the layers it keeps, the ids it gives, what it refuses, and
// the dump section that follows the current backend.

#include "engine/core/Clock.h"
#include "engine/core/SceneDump.h"
#include "engine/core/World.h"
#include "engine/xr/SimulatedPassthroughRuntime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using engine::xr::PassthroughLayerType;
using engine::xr::PassthroughRuntime;
using engine::xr::SimulatedPassthroughRuntime;

TEST(PassthroughRuntimeTest, IdsAreNeverReusedAndOpacityOutsideZeroToOneIsRefused) {
    SimulatedPassthroughRuntime runtime;
    auto first = runtime.CreatePassthroughLayer(PassthroughLayerType::Underlay, 1.0f, 0);
    ASSERT_TRUE(first);
    // Ids that are handed out are positive.
    EXPECT_GT(*first, 0);
    EXPECT_TRUE(runtime.DestroyPassthroughLayer(*first));
    EXPECT_FALSE(runtime.DestroyPassthroughLayer(*first)) << "gone already";
    auto second = runtime.CreatePassthroughLayer(PassthroughLayerType::Overlay, 0.5f, 2);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first) << "a stale id cannot end the newer layer";

    // NaN needs its own case because every ordered comparison with it is false: a check written as
    // "below 0 or above 1" would let it through.
    for (float opacity : {-0.1f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(opacity);
        EXPECT_FALSE(runtime.CreatePassthroughLayer(PassthroughLayerType::Underlay, opacity, 0));
    }
    // Only the second layer is left, so the refused calls added nothing to the list.
    EXPECT_EQ(runtime.Layers().size(), 1u);
}

TEST(PassthroughRuntimeTest, TheCurrentBackendIsInEveryDumpUntilCleared) {
    engine::ManualClock clock;
    engine::World world(clock);
    SimulatedPassthroughRuntime runtime;
    PassthroughRuntime::SetCurrent(&runtime);
    auto id = runtime.CreatePassthroughLayer(PassthroughLayerType::Underlay, 1.0f, 0);
    runtime.SetCameraFeed(true);
    nlohmann::json dump = engine::DumpScene(world);
    // Stops the test here if the count is wrong, since the next lines index the first layer.
    ASSERT_EQ(dump["passthrough"]["layers"].size(), 1u);
    EXPECT_EQ(dump["passthrough"]["layers"][0]["id"], *id);
    EXPECT_EQ(dump["passthrough"]["layers"][0]["compositionDepth"], 0);
    EXPECT_TRUE(dump["passthrough"]["cameraFeed"].get<bool>());

    // The backend is a local variable registered by address, so it is unregistered before it goes
    // out of scope. The dump then omits the section altogether instead of writing an empty one.
    PassthroughRuntime::SetCurrent(nullptr);
    EXPECT_FALSE(engine::DumpScene(world).contains("passthrough"));
}

}  // namespace
