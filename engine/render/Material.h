#pragma once

#include <glm/vec4.hpp>

#include <memory>
#include <string>

namespace engine::av {
class Texture;
}

namespace engine::render {

// How a surface looks: a name, a base colour and an optional base-colour texture. Renderers hold
// materials through shared pointers; several renderers may share one.
class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name(std::move(name)) {}

    std::string name;
    // Linear RGBA; multiplies the texture when there is one.
    glm::vec4 baseColor{1.0f};
    std::shared_ptr<av::Texture> baseColorTexture;
};

}  // namespace engine::render
