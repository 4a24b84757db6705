// The image handler's cache on its own: the oldest key goes with the 101st, and its texture
// with it.

#include "src/hub/images/BoundedTextureCache.h"

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RawImage.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<engine::av::Texture> Picture() {
    return std::make_shared<engine::av::Texture>(2, 2);
}

TEST(BoundedTextureCacheTest, TheHundredAndFirstKeyEvictsTheFirstStoredWhateverItsUse) {
    engine::ManualClock clock;
    engine::World world{clock};
    auto& first = world.CreateObject("First").AddComponent<engine::ui::RawImage>();
    auto& other = world.CreateObject("Other").AddComponent<engine::ui::RawImage>();
    BoundedTextureCache cache(100);
    for (int key = 0; key < 100; ++key) cache.Store(std::to_string(key), Picture());
    // The first key is in use, shown twice; a key stored again keeps its texture and its place.
    ASSERT_TRUE(cache.Show("0", first));
    ASSERT_TRUE(cache.Show("0", other));
    auto kept = cache.Find("5");
    cache.Store("5", Picture());
    EXPECT_EQ(cache.Find("5"), kept);
    EXPECT_EQ(cache.Size(), 100u);
    EXPECT_NE(first.texture, nullptr);

    cache.Store("100", Picture());
    EXPECT_EQ(cache.Size(), 100u);
    EXPECT_FALSE(cache.Contains("0"));
    EXPECT_TRUE(cache.Contains("1"));
    EXPECT_TRUE(cache.Contains("100"));
    EXPECT_EQ(cache.Keys().front(), "1");
    // The evicted texture is gone from the elements that showed it.
    EXPECT_EQ(first.texture, nullptr);
    EXPECT_EQ(other.texture, nullptr);
}

TEST(BoundedTextureCacheTest, AnElementShowingAnotherPictureSinceKeepsIt) {
    engine::ManualClock clock;
    engine::World world{clock};
    auto& element = world.CreateObject("Element").AddComponent<engine::ui::RawImage>();
    BoundedTextureCache cache(2);
    cache.Store("a", Picture());
    ASSERT_TRUE(cache.Show("a", element));
    cache.Store("b", Picture());
    ASSERT_TRUE(cache.Show("b", element));
    cache.Store("c", Picture());  // evicts "a"
    EXPECT_FALSE(cache.Contains("a"));
    EXPECT_EQ(element.texture, cache.Find("b"));
}

}  // namespace
