#pragma once

#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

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
    // The shader's named vector properties ("_Albedo_Tiling").
    std::map<std::string, glm::vec4, std::less<>> vectors;

    void SetVector(std::string_view property, const glm::vec4& value) {
        vectors.insert_or_assign(std::string(property), value);
    }
    // (0, 0, 0, 0) for a property never set.
    glm::vec4 GetVector(std::string_view property) const {
        auto found = vectors.find(property);
        return found == vectors.end() ? glm::vec4(0.0f) : found->second;
    }
};

}  // namespace engine::render
