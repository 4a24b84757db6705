// The carousel on the manual clock. No image loader runs here, so no picture arrives by itself: a
// test "loads" a preview by giving its raw image a texture, as the loader would.

#include "src/media/ImageToggle.h"
#include "src/media/MediaPrefabs.h"
#include "src/media/UI_ImageCarousel.h"

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

namespace {

// Each test builds its own world and carousel, creates previews, gives a raw image a texture to
// stand for a finished load, then runs frames and reads what the display shows. The frames matter
// because the carousel's waits are checked by stepping the world, so an expectation about the
// display follows at least one step after the texture is set.
class ImageCarouselTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneObject& root = engine::ui::RectTransform::CreateObject(world, "Root");
        display = &engine::ui::RectTransform::CreateObject(world, "Display", &root)
                       .AddComponent<engine::ui::RawImage>();
        carousel = &BuildImageCarousel(world, &root, display);
        world.Step(0.02);
    }

    // The index counts previews in creation order. The list is dereferenced unchecked, so a
    // preview must have been created first and the index must be in range.
    engine::ui::RawImage& Picture(std::size_t index) {
        return *(*carousel->toggleList)[index]
                    ->Owner()
                    .GetComponentInChildren<engine::ui::RawImage>(engine::IncludeInactive::Yes);
    }
    bool IsOn(std::size_t index) {
        return (*carousel->toggleList)[index]->Owner().GetComponent<engine::ui::Toggle>()->IsOn();
    }
    static glm::vec2 Size(const engine::ui::RawImage& image) {
        return image.GetRectTransform()->SizeDelta();
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) world.Step(0.02);
    }
    // Every call makes a separate texture, so comparing pointers tells which preview is on
    // display. The picture is 4 by 4, so a display of 1600 by 900 cannot have taken its shape from
    // the texture.
    static std::shared_ptr<engine::av::Texture> Loaded() {
        return std::make_shared<engine::av::Texture>(4, 4);
    }

    engine::LogCapture log;
    engine::ManualClock clock;
    // Holds on to the clock, so it must stay declared after it.
    engine::World world{clock};
    engine::ui::RawImage* display = nullptr;
    UI_ImageCarousel* carousel = nullptr;
};

TEST_F(ImageCarouselTest, AThumbnailComesFirstSquareAndSelected) {
    carousel->CreatePreviewImage("7004", true, true);
    carousel->CreatePreviewImage("8004", false, false);
    carousel->CreatePreviewImage("8504", false, false);
    ASSERT_EQ(carousel->toggleList->size(), 3u);
    EXPECT_TRUE(IsOn(0));
    EXPECT_FALSE(IsOn(1));
    EXPECT_FALSE(IsOn(2));
    EXPECT_EQ(Size(Picture(0)), glm::vec2(215.0f, 215.0f));
    // Close to 16:9 at a height of 232, since 232 * 16 / 9 is about 412.444. The comparison is
    // exact, so a small change to the ratio fails here.
    EXPECT_EQ(Size(Picture(1)), glm::vec2(412.4445f, 232.0f));
    // The previews stand in creation order before the hidden template.
    EXPECT_EQ(carousel->toggleGroup->Child(0).name, "Preview_1");
    EXPECT_EQ(&carousel->toggleGroup->Child(3), carousel->toggle.Get());

    // Nothing is shown until the selected preview has loaded.
    Frames(3);
    EXPECT_EQ(display->texture, nullptr);
    // A picture arriving for a preview that is not selected must leave the display alone.
    Picture(1).texture = Loaded();
    Frames(2);
    EXPECT_EQ(display->texture, nullptr);
    Picture(0).texture = Loaded();
    Frames(1);
    EXPECT_EQ(display->texture, Picture(0).texture);
    EXPECT_EQ(Size(*display), glm::vec2(850.0f, 850.0f));
}

TEST_F(ImageCarouselTest, WithoutAThumbnailTheFirstPreviewIsShownAtSixteenByNine) {
    carousel->CreatePreviewImage("8001", true, false);
    carousel->CreatePreviewImage("8501", false, false);
    Picture(0).texture = Loaded();
    Frames(1);
    EXPECT_EQ(display->texture, Picture(0).texture);
    EXPECT_EQ(Size(*display), glm::vec2(1600.0f, 900.0f));
}

TEST_F(ImageCarouselTest, ALoadedSelectionShowsWhicheverPreviewIsOnThen) {
    carousel->CreatePreviewImage("1", true, true);
    carousel->CreatePreviewImage("2", true, false);  // turns the first off
    EXPECT_FALSE(IsOn(0));
    EXPECT_TRUE(IsOn(1));
    Picture(1).texture = Loaded();
    // Both pictures are present before the same frame, so the first preview's wait can end too.
    // The display must still take the second one, at 1600 by 900 and not the thumbnail's 850
    // square.
    Picture(0).texture = Loaded();
    Frames(1);
    EXPECT_EQ(display->texture, Picture(1).texture);
    EXPECT_EQ(Size(*display), glm::vec2(1600.0f, 900.0f));
}

TEST_F(ImageCarouselTest, ClearingRemovesThePreviewsAndTheirWaits) {
    auto before = Loaded();
    display->texture = before;
    carousel->ClearPreviewImages();  // never had a preview: the display stays
    EXPECT_EQ(display->texture, before);
    // The list has no value until a preview is created; after a later clear it exists but is
    // empty.
    EXPECT_FALSE(carousel->toggleList.has_value());

    carousel->CreatePreviewImage("1", true, true);
    carousel->ClearPreviewImages();
    EXPECT_TRUE(carousel->toggleList->empty());
    EXPECT_EQ(display->texture, nullptr);
    Frames(2);
    // The next opening's preview is the one shown, not the removed one's wait.
    carousel->CreatePreviewImage("2", true, false);
    Picture(0).texture = Loaded();
    Frames(1);
    EXPECT_EQ(display->texture, Picture(0).texture);
    // Numbering starts again at 1 after a clear, and the new preview takes the first place under
    // the group.
    EXPECT_EQ(carousel->toggleGroup->Child(0).name, "Preview_1");
}

TEST_F(ImageCarouselTest, ResetSelectionWaitsForTheFirstPreviewThenSelectsIt) {
    carousel->CreatePreviewImage("1", false, false);
    carousel->CreatePreviewImage("2", true, false);
    // Moved off zero so that the reset to the start can be seen.
    carousel->scrollBar->SetValue(0.7f);
    carousel->ResetSelection();
    Frames(3);
    EXPECT_FALSE(IsOn(0));
    Picture(0).texture = Loaded();
    Frames(1);
    EXPECT_TRUE(IsOn(0));
    EXPECT_FALSE(IsOn(1));
    EXPECT_EQ(carousel->scrollBar->Value(), 0.0f);
    EXPECT_EQ(display->texture, Picture(0).texture);  // choosing a preview shows it
}

}  // namespace
