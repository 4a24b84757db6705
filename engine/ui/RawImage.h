#pragma once

#include "engine/av/Forward.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"

#include <memory>

namespace engine::ui {

// Shows a texture as it is (a loaded picture, a video frame), tinted by its colour; `uvRect`
// picks the part of the texture shown, in 0..1 texture coordinates.
class RawImage : public Graphic {
public:
    std::shared_ptr<av::Texture> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    void DescribeState(nlohmann::json& state) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RawImage>(*this); }
};

}  // namespace engine::ui
