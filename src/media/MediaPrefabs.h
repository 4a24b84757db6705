#pragma once

namespace engine {
class SceneObject;
class World;
namespace ui {
class RawImage;
}
}  // namespace engine

class UI_ImageCarousel;

// The media viewers' templates: "Prefabs/UI_ImagePreview" (one carousel preview: a toggle with
// an ImageToggle and its picture "RawImage"). Safe to call more than once.
void RegisterMediaPrefabs();

// Builds an image carousel named "ImageCarousel" under `parent` that shows its selected preview
// in `displayImage`:
//   ImageCarousel                     UI_ImageCarousel
//     Scroll/Viewport/Previews        ToggleGroup; Preview_1 ... Preview_N, then the template
//     Scrollbar
UI_ImageCarousel& BuildImageCarousel(engine::World& world, engine::SceneObject* parent,
                                     engine::ui::RawImage* displayImage);
