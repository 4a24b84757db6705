#pragma once

#include "engine/ui/Forward.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace engine::ui {

enum class ImageType { Simple, Sliced, Tiled, Filled };

// Shows a sprite (or a plain colour rectangle when it has none), tinted by its colour. A filled
// image shows only the fraction `FillAmount` of itself (a progress ring, a dwell timer).
class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;

    float FillAmount() const { return fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float value);

    void DescribeState(nlohmann::json& state) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }

private:
    float fillAmount = 1.0f;
};

}  // namespace engine::ui
