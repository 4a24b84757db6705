/*
 * Builds a sprite and settles its region at construction, taking the full texture size when none
 * was given.
 */
#include "engine/ui/Sprite.h"

#include "engine/av/Texture.h"

namespace engine::ui {

Sprite::Sprite(std::string name, std::shared_ptr<av::Texture> texture, Rect region)
    : name(std::move(name)), texture(std::move(texture)), region(region) {
    // The members need `this->` because the parameters hide them, and the `texture` parameter is
    // already null after the move.
    if (this->region.width <= 0.0f && this->region.height <= 0.0f && this->texture) {
        this->region = {0.0f, 0.0f, static_cast<float>(this->texture->Width()),
                        static_cast<float>(this->texture->Height())};
    }
}

}  // namespace engine::ui
