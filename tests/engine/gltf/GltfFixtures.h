#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::gltf::test {

// Writes small glTF files in memory: a JSON document that tests edit freely and one binary
// buffer, put out as GLB (the buffer as its BIN chunk) or as glTF text (the buffer as a data URI).
class GltfBuilder {
public:
    GltfBuilder();

    nlohmann::json json;
    std::vector<std::uint8_t> binary;

    // Appends bytes (4-byte aligned) and a buffer view over them; returns the view's index.
    int AddView(const void* data, std::size_t size);
    int AddAccessor(int view, int componentType, std::size_t count, const std::string& type);
    int AddFloats(const std::vector<float>& values, const std::string& type);
    int AddIndices(const std::vector<std::uint16_t>& indices);
    // A node, scene or material given as JSON; returns its index.
    int Add(const char* list, nlohmann::json entry);

    std::vector<std::uint8_t> Glb() const;
    std::string Text() const;

private:
    nlohmann::json Finished(bool embedBuffer) const;
};

// A box from (0, 0, 0) to (1, 2, 0.5) as two primitives (the lower half with material "Red", the
// upper half without a material), on node "Box" at (1, 0, 0) in the scene "BoxScene".
GltfBuilder BoxModel();
// The box with three clips on "Box": "Move" (translation, linear: (0,0,0) at 0 s, (2,0,0) at 1 s,
// (2,4,0) at 2 s), "Turn" (rotation, step: none at 0 s, 90 degrees about y at 1 s) and "Grow"
// (scale, cubic spline: 1 at 0 s with out-tangent (1,0,0), 3 at 2 s with in-tangent (0,1,0)).
GltfBuilder AnimatedBoxModel();
// The box whose "Red" material has a 2x2 PNG base-colour texture (red, green, blue, white).
GltfBuilder TexturedBoxModel(bool imageAsDataUri);
// Two scenes: "First" with node "A", "Second" with node "B"; `scene` names the second.
GltfBuilder TwoSceneModel();
// One accessor of 100,000 positions shared by 2,000 primitives on one node: 1.2 MB of file that
// would read as gigabytes of vertices.
GltfBuilder SharedAccessorModel();

std::vector<std::uint8_t> TwoByTwoPng();
std::string Base64(const std::vector<std::uint8_t>& bytes);

}  // namespace engine::gltf::test
