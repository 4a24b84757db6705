#pragma once

#include "engine/av/Forward.h"

#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine::render {

// How the base colour's alpha is used: ignored, a cut-out at `alphaCutoff`, or blended over what
// lies behind (glTF's alpha modes).
enum class AlphaMode { Opaque, Mask, Blend };

// How a surface looks, in glTF's metallic-roughness terms: a base colour (factor and optional
// texture), metalness and roughness, an optional normal map, the alpha mode and whether both
// sides are drawn. Renderers hold materials through shared pointers; several may share one.
class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name(std::move(name)) {}

    std::string name;
    // Linear RGBA; multiplies the texture when there is one.
    glm::vec4 baseColor{1.0f};
    std::shared_ptr<av::Texture> baseColorTexture;
    float metallic = 1.0f;
    float roughness = 1.0f;
    // A tangent-space normal map (glTF's convention: +y up in the texture), scaled in x and y.
    std::shared_ptr<av::Texture> normalTexture;
    float normalScale = 1.0f;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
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
