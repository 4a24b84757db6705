#include "src/media/MediaPrefabs.h"

#include "src/media/ImageToggle.h"
#include "src/media/UI_ImageCarousel.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

constexpr const char* PREVIEW_TEMPLATE = "Prefabs/UI_ImagePreview";

SceneObject& Node(engine::World& world, const char* name, SceneObject* parent, glm::vec2 size,
                  glm::vec2 position = {0.0f, 0.0f}) {
    return ui::MakeRect(world, name, parent, size, position);
}

SceneObject& BuildPreview(engine::World& world, SceneObject* parent) {
    SceneObject& preview = Node(world, "UI_ImagePreview", parent, {420.0f, 240.0f});
    preview.AddComponent<ui::Image>();
    auto& toggle = preview.AddComponent<ui::Toggle>();
    auto& holder = preview.AddComponent<ImageToggle>();
    holder.toggle = &preview;
    Node(world, "RawImage", &preview, UI_ImageCarousel::IMAGE_PREVIEW_SIZE)
        .AddComponent<ui::RawImage>();
    SceneObject& frame = Node(world, "Selected", &preview, {420.0f, 240.0f});
    toggle.graphic = &frame.AddComponent<ui::Image>();
    return preview;
}

}  // namespace

void RegisterMediaPrefabs() {
    engine::Prefabs::Register(PREVIEW_TEMPLATE, BuildPreview);
}

UI_ImageCarousel& BuildImageCarousel(engine::World& world, SceneObject* parent,
                                     ui::RawImage* displayImage) {
    RegisterMediaPrefabs();
    SceneObject& carouselObject =
        Node(world, "ImageCarousel", parent, {760.0f, 260.0f}, {0.0f, -300.0f});
    auto& carousel = carouselObject.AddComponent<UI_ImageCarousel>();
    carousel.displayImage = displayImage;
    carousel.togglePrefab = PREVIEW_TEMPLATE;

    SceneObject& scrollObject = Node(world, "Scroll", &carouselObject, {760.0f, 240.0f});
    auto& scroll = scrollObject.AddComponent<ui::ScrollRect>();
    scroll.vertical = false;
    SceneObject& viewport = Node(world, "Viewport", &scrollObject, {760.0f, 240.0f});
    viewport.AddComponent<ui::Image>();
    SceneObject& previews = Node(world, "Previews", &viewport, {760.0f, 240.0f});
    previews.AddComponent<ui::ToggleGroup>().allowSwitchOff = false;
    scroll.viewport = viewport.GetComponent<ui::RectTransform>();
    scroll.content = previews.GetComponent<ui::RectTransform>();
    SceneObject& barObject =
        Node(world, "Scrollbar", &carouselObject, {760.0f, 16.0f}, {0.0f, -125.0f});
    barObject.AddComponent<ui::Image>();
    auto& bar = barObject.AddComponent<ui::Scrollbar>();
    scroll.SetHorizontalScrollbar(&bar);

    SceneObject& templateObject = BuildPreview(world, &previews);
    templateObject.SetActive(false);
    carousel.toggleGroup = &previews;
    carousel.toggle = &templateObject;
    carousel.scrollBar = &bar;
    return carousel;
}
