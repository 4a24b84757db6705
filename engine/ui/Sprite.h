#pragma once

#include "engine/av/Forward.h"
#include "engine/ui/Rect.h"

#include <memory>
#include <string>

namespace engine::ui {

// A named region of a texture, as sprite sheets and sprite folders hand them out. Sprites are
// shared (std::shared_ptr) and compared by identity, like textures.
class Sprite {
public:
    // A sprite over the whole texture when `region` is empty; `texture` may be none (a sprite
    // made only to carry a name, as tests and placeholders do).
    Sprite(std::string name, std::shared_ptr<av::Texture> texture, Rect region = {});

    const std::string& Name() const { return name; }
    const std::shared_ptr<av::Texture>& Texture() const { return texture; }
    // The region in texture pixels, origin at the lower left.
    const Rect& Region() const { return region; }

private:
    std::string name;
    std::shared_ptr<av::Texture> texture;
    Rect region;
};

}  // namespace engine::ui
