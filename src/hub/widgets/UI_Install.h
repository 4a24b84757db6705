#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class RawImage;
class Text;
}  // namespace ui
}  // namespace engine

// The template parts of an app's install area; it has no behaviour of its own.
class UI_Install : public engine::Component {
public:
    engine::Handle<engine::ui::Text> versionNumber;
    engine::Handle<engine::ui::Button> installButton;
    engine::Handle<engine::ui::RawImage> deviceIcon;
    engine::Handle<engine::SceneObject> downloadError;
};
