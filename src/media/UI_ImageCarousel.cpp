/*
 * Builds the row of preview toggles and copies the selected preview's texture to the large
 * display. Switching a toggle on calls SetDisplayImage, which asks the toggle group for the active
 * preview instead of being told which one changed. Pictures arrive later than their previews, so
 * SetDisplayAfterLoad and SetFirstImage check once per frame until a texture is there.
 */
#include "src/media/UI_ImageCarousel.h"

#include "src/hub/images/UI_ImageLoader.h"
#include "src/media/ImageToggle.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

// Wider than the 412.4445 of a 16:9 preview, which leaves about 17.6 between two of them.
constexpr float PREVIEW_SPACING = 430.0f;

engine::ui::RawImage* PictureOf(engine::SceneObject& preview) {
    // Inactive children count, because a copy of the inactive template is searched before it is
    // switched on.
    return preview.GetComponentInChildren<engine::ui::RawImage>(engine::IncludeInactive::Yes);
}

void Resize(engine::ui::Graphic& graphic, glm::vec2 size) {
    if (auto* rect = graphic.GetRectTransform()) rect->SetSizeDelta(size);
}

}  // namespace

void UI_ImageCarousel::CreatePreviewImage(const std::string& imageId, bool isOn, bool thumbnail) {
    if (!toggleList) toggleList.emplace();
    engine::SceneObject* parent = toggle ? toggle->Parent() : nullptr;
    engine::SceneObject* copy = engine::Prefabs::Instantiate(GetWorld(), togglePrefab, parent);
    if (copy == nullptr) {
        engine::log::Error("The preview template " + togglePrefab + " is missing");
        return;
    }
    // Before the template, so that the first child of the row is the first preview.
    if (toggle && toggle->Parent() == copy->Parent()) copy->SetSiblingIndex(toggle->SiblingIndex());
    // The list does not hold this copy yet: the first is "Preview_1" at x 0, the third "Preview_3"
    // at x 860.
    copy->name = "Preview_" + std::to_string(toggleList->size() + 1);
    // The row has no layout group: previews stand side by side in creation order.
    if (auto* rect = copy->GetComponent<engine::ui::RectTransform>()) {
        rect->SetAnchoredPosition({PREVIEW_SPACING * static_cast<float>(toggleList->size()), 0.0f});
    }

    auto* holder = copy->GetComponent<ImageToggle>();
    // SetDisplayImage reads the kind from this component, so a template without one gets it here.
    if (holder == nullptr) holder = &copy->AddComponent<ImageToggle>();
    holder->toggle = copy;
    holder->isThumbnail = thumbnail;

    engine::ui::RawImage* picture = PictureOf(*copy);
    if (picture != nullptr) {
        Resize(*picture, holder->isThumbnail ? THUMBNAIL_PREVIEW_SIZE : IMAGE_PREVIEW_SIZE);
        UI_ImageLoader::PopulateImage(imageId, picture);
    }
    copy->SetActive(true);
    toggleList->push_back(holder);

    if (auto* control = copy->GetComponent<engine::ui::Toggle>()) {
        engine::Handle<UI_ImageCarousel> self(this);
        // Choosing a preview shows it.
        control->onValueChanged.AddListener([self](bool on) {
            if (on && self) self->SetDisplayImage();
        });
        if (toggleGroup) control->SetGroup(toggleGroup->GetComponent<engine::ui::ToggleGroup>());
        // Comes after the listener and the group are set, so the group knows the toggle when it
        // switches on and the change reaches SetDisplayImage.
        control->SetIsOn(isOn);
    }
    // The picture may still be without a texture when the toggle goes on, so the display is set
    // again once it has one.
    if (isOn && picture != nullptr) StartRoutine(SetDisplayAfterLoad(picture));
}

engine::Routine<> UI_ImageCarousel::SetDisplayAfterLoad(
    engine::Handle<engine::ui::RawImage> image) {
    // A preview removed by a clear never loads; its wait ends with it.
    while (image && !image->texture) co_await engine::NextFrame{};
    // Shows whichever preview is on by now, which need not be the one waited for.
    if (image) SetDisplayImage();
}

void UI_ImageCarousel::SetDisplayImage() {
    auto* group = toggleGroup ? toggleGroup->GetComponent<engine::ui::ToggleGroup>() : nullptr;
    engine::ui::Toggle* selected = group ? group->GetFirstActiveToggle() : nullptr;
    if (selected == nullptr || !displayImage) return;
    if (auto* holder = selected->Owner().GetComponent<ImageToggle>()) {
        Resize(*displayImage, holder->isThumbnail ? THUMBNAIL_DISPLAY_SIZE : IMAGE_DISPLAY_SIZE);
    }
    engine::ui::RawImage* picture = PictureOf(selected->Owner());
    // A preview whose picture has not loaded empties the display instead of leaving the former
    // picture under a new selection.
    displayImage->texture = picture ? picture->texture : nullptr;
}

void UI_ImageCarousel::ClearPreviewImages() {
    if (!toggleList) return;
    for (const auto& preview : *toggleList) {
        if (!preview) continue;
        // Inactive at once, so the group forgets it before the deferred destroy.
        preview->Owner().SetActive(false);
        GetWorld().Destroy(preview->Owner());
    }
    // The list stays present but empty, so names and positions start again at "Preview_1" and x 0.
    toggleList->clear();
    if (displayImage) displayImage->texture.reset();
}

void UI_ImageCarousel::ResetSelection() {
    StartRoutine(SetFirstImage());
}

engine::Routine<> UI_ImageCarousel::SetFirstImage() {
    // Looks the first child up anew each frame, since a clear may replace the previews during the
    // wait. With an empty row the routine keeps waiting until a preview comes.
    auto firstPicture = [this]() -> engine::ui::RawImage* {
        if (!toggleGroup || toggleGroup->ChildCount() == 0) return nullptr;
        return PictureOf(toggleGroup->Child(0));
    };
    while (true) {
        engine::ui::RawImage* picture = firstPicture();
        if (picture != nullptr && picture->texture) break;
        co_await engine::NextFrame{};
    }
    // Nothing is awaited between the successful check and this line, so the first child found
    // there is still in place.
    if (auto* control = toggleGroup->Child(0).GetComponent<engine::ui::Toggle>())
        control->SetIsOn(true);
    if (scrollBar) scrollBar->SetValue(0.0f);
}
