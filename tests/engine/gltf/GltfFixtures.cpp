/*
 * Builds glTF models for tests by filling a JSON document and one byte buffer side by side. Data
 * goes in bottom-up: bytes become a buffer view, the view an accessor, and meshes, animations and
 * images then refer to these by the index each add returned. The buffer entry is added at output,
 * so tests can edit the document freely until then. The richer box models start from the plain one
 * and rely on its fixed indices.
 */
#include "tests/engine/gltf/GltfFixtures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cstring>

namespace engine::gltf::test {
namespace {

constexpr int FLOAT = 5126;
constexpr int UNSIGNED_SHORT = 5123;

// Writes the low byte first whatever the byte order of the host, so 0x46546C67 goes out as 67 6C
// 54 46.
void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(value >> shift));
}

}  // namespace

GltfBuilder::GltfBuilder() {
    json = {{"asset", {{"version", "2.0"}}}};
}

int GltfBuilder::AddView(const void* data, std::size_t size) {
    while (binary.size() % 4) binary.push_back(0);
    // The offset is taken after padding, so a view starts on a multiple of 4: after 3 bytes of
    // indices the next one starts at 4. The resize may move the buffer, so data must not point
    // into it.
    const std::size_t offset = binary.size();
    binary.resize(offset + size);
    std::memcpy(binary.data() + offset, data, size);
    return Add("bufferViews", {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
}

int GltfBuilder::AddAccessor(int view, int componentType, std::size_t count,
                             const std::string& type) {
    return Add(
        "accessors",
        {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
}

// The element count is the value count divided by the components of the type, where a type other
// than the three named counts as 4; 18 floats as VEC3 give 6 elements. A remainder would stay in
// the view but not be counted.
int GltfBuilder::AddFloats(const std::vector<float>& values, const std::string& type) {
    const std::size_t components = type == "SCALAR" ? 1
                                   : type == "VEC2" ? 2
                                   : type == "VEC3" ? 3
                                                    : 4;
    const int view = AddView(values.data(), values.size() * sizeof(float));
    return AddAccessor(view, FLOAT, values.size() / components, type);
}

int GltfBuilder::AddIndices(const std::vector<std::uint16_t>& indices) {
    const int view = AddView(indices.data(), indices.size() * sizeof(std::uint16_t));
    return AddAccessor(view, UNSIGNED_SHORT, indices.size(), "SCALAR");
}

// Creates the list on first use. The returned index holds as long as no earlier entry is removed
// and the list is not replaced.
int GltfBuilder::Add(const char* list, nlohmann::json entry) {
    if (!json.contains(list)) json[list] = nlohmann::json::array();
    json[list].push_back(std::move(entry));
    return int(json[list].size()) - 1;
}

// Works on a copy, so output can be taken repeatedly between edits. A test that set its own
// buffers keeps them, which is how a foreign URI gets into the output.
nlohmann::json GltfBuilder::Finished(bool embedBuffer) const {
    nlohmann::json document = json;
    if (!binary.empty() && !document.contains("buffers")) {
        nlohmann::json buffer = {{"byteLength", binary.size()}};
        if (embedBuffer) buffer["uri"] = "data:application/octet-stream;base64," + Base64(binary);
        document["buffers"] = nlohmann::json::array({buffer});
    }
    return document;
}

std::vector<std::uint8_t> GltfBuilder::Glb() const {
    // The JSON is padded with spaces, which a parser skips, and the bytes with zeros. The buffer's
    // byteLength stays the unpadded size, so the chunk may be up to 3 bytes longer.
    std::string text = Finished(false).dump();
    while (text.size() % 4) text.push_back(' ');
    std::vector<std::uint8_t> bin = binary;
    while (bin.size() % 4) bin.push_back(0);
    std::vector<std::uint8_t> bytes;
    Append32(bytes, 0x46546C67);
    Append32(bytes, 2);
    // The total counts the 12-byte header and 8 bytes of length and type before each chunk: 1000
    // bytes of text and 264 of data give 12 + 8 + 1000 + 8 + 264 = 1292.
    Append32(bytes, std::uint32_t(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    Append32(bytes, std::uint32_t(text.size()));
    Append32(bytes, 0x4E4F534A);
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (!bin.empty()) {
        Append32(bytes, std::uint32_t(bin.size()));
        Append32(bytes, 0x004E4942);
        bytes.insert(bytes.end(), bin.begin(), bin.end());
    }
    return bytes;
}

std::string GltfBuilder::Text() const {
    return Finished(true).dump();
}

GltfBuilder BoxModel() {
    GltfBuilder builder;
    // Eight corners; the lower half (y 0..1) and the upper half (y 1..2) as two primitives that
    // share no vertices.
    std::vector<float> lower, upper;
    for (float y : {0.0f, 1.0f}) {
        for (float z : {0.0f, 0.5f}) {
            for (float x : {0.0f, 1.0f}) {
                lower.insert(lower.end(), {x, y, z});
                upper.insert(upper.end(), {x, y + 1.0f, z});
            }
        }
    }
    // Outward-facing (counter-clockwise) triangles of a box whose corner i has x = i & 1,
    // z = (i >> 1) & 1, y = i >> 2.
    const std::vector<std::uint16_t> box = {0, 5, 1, 0, 4, 5, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4,
                                            1, 7, 3, 1, 5, 7, 0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7};
    // These three become accessors 0, 1 and 2, and tests edit them by number. Both halves can
    // share one index list because a primitive's indices count from its own first vertex.
    const int lowerPositions = builder.AddFloats(lower, "VEC3");
    const int upperPositions = builder.AddFloats(upper, "VEC3");
    const int indices = builder.AddIndices(box);
    const int red = builder.Add(
        "materials",
        {{"name", "Red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}});
    builder.Add("meshes",
                {{"name", "BoxMesh"},
                 {"primitives",
                  {{{"attributes", {{"POSITION", lowerPositions}}},
                    {"indices", indices},
                    {"material", red}},
                   {{"attributes", {{"POSITION", upperPositions}}}, {"indices", indices}}}}});
    const int node =
        builder.Add("nodes", {{"name", "Box"}, {"mesh", 0}, {"translation", {1, 0, 0}}});
    builder.Add("scenes", {{"name", "BoxScene"}, {"nodes", {node}}});
    builder.json["scene"] = 0;
    return builder;
}

GltfBuilder AnimatedBoxModel() {
    GltfBuilder builder = BoxModel();
    const int moveTimes = builder.AddFloats({0, 1, 2}, "SCALAR");
    const int moveValues = builder.AddFloats({0, 0, 0, 2, 0, 0, 2, 4, 0}, "VEC3");
    const int turnTimes = builder.AddFloats({0, 1}, "SCALAR");
    // Quaternions are stored x, y, z, w: first no turn, then the sine and cosine of 45 degrees,
    // which is 90 degrees about y.
    const int turnValues = builder.AddFloats({0, 0, 0, 1, 0, 0.70710677f, 0, 0.70710677f}, "VEC4");
    const int growTimes = builder.AddFloats({0, 2}, "SCALAR");
    // A cubic spline stores in-tangent, value and out-tangent for each key, so 2 keys need 6
    // vectors.
    const int growValues =
        builder.AddFloats({0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 3, 3, 3, 0, 0, 0}, "VEC3");
    auto clip = [&](const char* name, const char* path, int input, int output,
                    const char* interpolation) {
        // Each clip is an animation with one channel and one sampler; target 0 is the box's node,
        // the first one BoxModel adds.
        builder.Add("animations",
                    {{"name", name},
                     {"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", path}}}}}},
                     {"samplers",
                      {{{"input", input}, {"output", output}, {"interpolation", interpolation}}}}});
    };
    clip("Move", "translation", moveTimes, moveValues, "LINEAR");
    clip("Turn", "rotation", turnTimes, turnValues, "STEP");
    clip("Grow", "scale", growTimes, growValues, "CUBICSPLINE");
    return builder;
}

std::vector<std::uint8_t> TwoByTwoPng() {
    const std::uint8_t pixels[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                   0,   0, 255, 255, 255, 255, 255, 255};
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data),
                        static_cast<std::uint8_t*>(data) + size);
        },
        &png, 2, 2, 4, pixels, 8);
    return png;
}

GltfBuilder TexturedBoxModel(bool imageAsDataUri) {
    GltfBuilder builder = BoxModel();
    const std::vector<std::uint8_t> png = TwoByTwoPng();
    if (imageAsDataUri) {
        builder.Add("images", {{"uri", "data:image/png;base64," + Base64(png)}});
    } else {
        const int view = builder.AddView(png.data(), png.size());
        builder.Add("images", {{"bufferView", view}, {"mimeType", "image/png"}});
    }
    builder.Add("textures", {{"source", 0}});
    builder.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    return builder;
}

GltfBuilder TwoSceneModel() {
    GltfBuilder builder = BoxModel();
    // The box's own node is dropped first, so that A and B get indices 0 and 1, which the scenes
    // below name.
    builder.json["nodes"] = nlohmann::json::array();
    builder.Add("nodes", {{"name", "A"}, {"mesh", 0}});
    builder.Add("nodes", {{"name", "B"}, {"mesh", 0}, {"translation", {0, 5, 0}}});
    builder.json["scenes"] = {{{"name", "First"}, {"nodes", {0}}},
                              {{"name", "Second"}, {"nodes", {1}}}};
    builder.json["scene"] = 1;
    return builder;
}

GltfBuilder SharedAccessorModel() {
    GltfBuilder model;
    // 300,000 floats make 100,000 positions; used 2,000 times at 12 bytes each, they come to 2.4
    // GB for the positions alone.
    const int positions = model.AddFloats(std::vector<float>(300000, 0.0f), "VEC3");
    nlohmann::json primitives = nlohmann::json::array();
    for (int primitive = 0; primitive < 2000; ++primitive)
        primitives.push_back({{"attributes", {{"POSITION", positions}}}});
    model.Add("meshes", {{"primitives", primitives}});
    model.Add("nodes", {{"mesh", 0}});
    return model;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes make four characters of 6 bits each; absent bytes count as zero and their
    // characters become '='. {1, 2, 3, 4} gives AQID for the first three and BA== for the last.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::uint32_t chunk =
            (std::uint32_t(bytes[at]) << 16) |
            (at + 1 < bytes.size() ? std::uint32_t(bytes[at + 1]) << 8 : 0) |
            (at + 2 < bytes.size() ? std::uint32_t(bytes[at + 2]) : 0);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += at + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        text += at + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return text;
}

}  // namespace engine::gltf::test
