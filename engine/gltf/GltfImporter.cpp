#include "engine/gltf/GltfImporter.h"

#include "engine/av/Texture.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace engine::gltf {
namespace {

constexpr std::uint32_t GLB_MAGIC = 0x46546C67;       // "glTF"
constexpr std::uint32_t GLB_CHUNK_JSON = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t GLB_CHUNK_BIN = 0x004E4942;   // "BIN\0"
// Deeper node trees are refused: scene walkers elsewhere in the engine recurse per level.
constexpr std::size_t MAX_NODE_DEPTH = 1024;
// What a model may take in memory once read: accessors can be shared by many primitives, so a
// small file could otherwise ask for far more than its own size.
constexpr std::uint64_t MAX_MODEL_BYTES = 1ull << 30;

std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
           (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
}

// The pixel size a PNG or JPEG declares in its header, to account for its decoded size before
// decoding; none for anything else (which the decoder refuses anyway).
std::optional<std::pair<std::uint64_t, std::uint64_t>> DeclaredImageSize(
    std::span<const std::uint8_t> bytes) {
    auto big16 = [&](std::size_t at) { return std::uint64_t(bytes[at]) << 8 | bytes[at + 1]; };
    static constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 24 &&
        std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin())) {
        return std::make_pair(big16(16) << 16 | big16(18), big16(20) << 16 | big16(22));
    }
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        // Walk the JPEG's segments up to its start-of-frame marker.
        std::size_t at = 2;
        while (at + 9 < bytes.size()) {
            if (bytes[at] != 0xFF) return std::nullopt;
            const std::uint8_t marker = bytes[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC) {
                return std::make_pair(big16(at + 7), big16(at + 5));
            }
            at += 2 + big16(at + 2);
        }
    }
    return std::nullopt;
}

bool IsDataUri(const std::string& uri) {
    return uri.rfind("data:", 0) == 0;
}

// An unsigned integer member, `fallback` when absent; none when present but not one.
std::optional<std::uint64_t> UnsignedMember(const nlohmann::json& object, const char* key,
                                            std::optional<std::uint64_t> fallback) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    }
    return std::nullopt;
}

// Checks what the parser would otherwise read unchecked or from outside: every buffer and image
// must carry its bytes inside the file, and every buffer view must lie inside the buffer it names
// (images in buffer views are located during parsing).
std::string CheckSources(std::string_view jsonText) {
    const nlohmann::json document = nlohmann::json::parse(jsonText, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return "The glTF JSON does not parse.";
    std::vector<std::uint64_t> bufferLengths;
    if (const auto buffers = document.find("buffers"); buffers != document.end()) {
        if (!buffers->is_array()) return "\"buffers\" is not a list.";
        for (std::size_t index = 0; index < buffers->size(); ++index) {
            const nlohmann::json& buffer = (*buffers)[index];
            if (!buffer.is_object())
                return "Buffer " + std::to_string(index) + " is not an object.";
            const auto uri = buffer.find("uri");
            if (uri != buffer.end() && (!uri->is_string() || !IsDataUri(uri->get<std::string>()))) {
                return "Buffer " + std::to_string(index) +
                       " refers to an external file; only embedded data is read.";
            }
            const auto length = UnsignedMember(buffer, "byteLength", std::nullopt);
            if (!length) return "Buffer " + std::to_string(index) + " has no valid byteLength.";
            bufferLengths.push_back(*length);
        }
    }
    if (const auto images = document.find("images");
        images != document.end() && images->is_array()) {
        for (std::size_t index = 0; index < images->size(); ++index) {
            const nlohmann::json& image = (*images)[index];
            if (!image.is_object()) continue;
            const auto uri = image.find("uri");
            if (uri != image.end() && (!uri->is_string() || !IsDataUri(uri->get<std::string>()))) {
                return "Image " + std::to_string(index) +
                       " refers to an external file; only embedded data is read.";
            }
        }
    }
    if (const auto views = document.find("bufferViews"); views != document.end()) {
        if (!views->is_array()) return "\"bufferViews\" is not a list.";
        for (std::size_t index = 0; index < views->size(); ++index) {
            const nlohmann::json& view = (*views)[index];
            const std::string name = "Buffer view " + std::to_string(index);
            if (!view.is_object()) return name + " is not an object.";
            const auto buffer = UnsignedMember(view, "buffer", std::nullopt);
            const auto offset = UnsignedMember(view, "byteOffset", 0);
            const auto length = UnsignedMember(view, "byteLength", std::nullopt);
            if (!buffer || !offset || !length) return name + " is malformed.";
            if (*buffer >= bufferLengths.size())
                return name + " names a buffer that does not exist.";
            if (*offset > bufferLengths[*buffer] || *length > bufferLengths[*buffer] - *offset) {
                return name + " lies outside its buffer.";
            }
        }
    }
    return {};
}

// The parser's file system: nothing exists and nothing can be read or written.
bool RefuseFileExists(const std::string&, void*) {
    return false;
}
std::string KeepPath(const std::string& path, void*) {
    return path;
}
bool RefuseRead(std::vector<unsigned char>*, std::string* error, const std::string&, void*) {
    if (error) *error = "external files are not read";
    return false;
}
bool RefuseWrite(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
    if (error) *error = "files are not written";
    return false;
}

// Keeps the encoded bytes of a data-URI image for engine/av to decode. Images in buffer views are
// left alone here: their view is checked and read after parsing.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    if (image->bufferView < 0 && bytes && size > 0) image->image.assign(bytes, bytes + size);
    return true;
}

tinygltf::TinyGLTF MakeLoader() {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(
        tinygltf::FsCallbacks{&RefuseFileExists, &KeepPath, &RefuseRead, &RefuseWrite, nullptr});
    loader.SetImageLoader(&KeepImageBytes, nullptr);
    return loader;
}

// A checked window onto an accessor's elements.
struct AccessorView {
    const std::uint8_t* base = nullptr;  // none: every element reads as zero
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    double Component(std::size_t element, int component) const {
        if (!base) return 0.0;
        const std::uint8_t* at =
            base + element * stride +
            std::size_t(component) * std::size_t(tinygltf::GetComponentSizeInBytes(
                                         static_cast<std::uint32_t>(componentType)));
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                std::int8_t value;
                std::memcpy(&value, at, 1);
                return normalized ? std::max(value / 127.0, -1.0) : value;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
                std::uint8_t value;
                std::memcpy(&value, at, 1);
                return normalized ? value / 255.0 : value;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t value;
                std::memcpy(&value, at, 2);
                return normalized ? std::max(value / 32767.0, -1.0) : value;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t value;
                std::memcpy(&value, at, 2);
                return normalized ? value / 65535.0 : value;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t value;
                std::memcpy(&value, at, 4);
                return value;
            }
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float value;
                std::memcpy(&value, at, 4);
                return value;
            }
            default:
                return 0.0;
        }
    }

    glm::vec4 Vector(std::size_t element, const glm::vec4& fallback) const {
        glm::vec4 value = fallback;
        for (int component = 0; component < std::min(components, 4); ++component) {
            value[component] = static_cast<float>(Component(element, component));
        }
        return value;
    }
};

class Converter {
public:
    explicit Converter(const tinygltf::Model& source) : source(source) {}

    ParseResult Run() {
        auto model = std::make_shared<ParsedModel>();
        this->model = model.get();
        model->defaultMaterial = std::make_shared<render::Material>("Default");
        if (!ConvertMaterials() || !ConvertMeshes() || !ConvertNodes() || !ConvertScenes() ||
            !ConvertClips()) {
            return ParseResult::Failure(error);
        }
        return ParseResult::Ok(std::move(model));
    }

private:
    bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // Accounts for `bytes` more of the model in memory; false (failing) past the limit.
    bool Spend(std::uint64_t bytes) {
        if (bytes > MAX_MODEL_BYTES || bytes > MAX_MODEL_BYTES - spent)
            return Fail("The model is too large to load.");
        spent += bytes;
        return true;
    }

    static bool InRange(int index, std::size_t size) {
        return index >= 0 && std::size_t(index) < size;
    }

    // Locates an accessor's elements, checking every index, offset, stride and count first.
    bool View(int index, AccessorView& view) {
        const std::string name = "Accessor " + std::to_string(index);
        if (!InRange(index, source.accessors.size())) return Fail(name + " does not exist.");
        const tinygltf::Accessor& accessor = source.accessors[std::size_t(index)];
        if (accessor.sparse.isSparse) return Fail(name + " is sparse, which is not supported.");
        const int componentSize =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
        const int components =
            tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
        if (componentSize <= 0 || components <= 0 || components > 16) {
            return Fail(name + " has an unknown component type or element type.");
        }
        view = AccessorView{};
        view.count = accessor.count;
        view.componentType = accessor.componentType;
        view.components = components;
        view.normalized = accessor.normalized;
        const std::size_t elementSize = std::size_t(componentSize) * std::size_t(components);
        if (accessor.bufferView < 0) {
            // No view: the elements are zeros. Refuse absurd counts, which would only cost memory.
            if (accessor.count > (std::size_t(1) << 20)) return Fail(name + " is too large.");
            return true;
        }
        if (!InRange(accessor.bufferView, source.bufferViews.size())) {
            return Fail(name + " names a buffer view that does not exist.");
        }
        const tinygltf::BufferView& bufferView =
            source.bufferViews[std::size_t(accessor.bufferView)];
        if (!InRange(bufferView.buffer, source.buffers.size())) {
            return Fail(name + "'s buffer view names a buffer that does not exist.");
        }
        const std::vector<unsigned char>& data =
            source.buffers[std::size_t(bufferView.buffer)].data;
        if (bufferView.byteOffset > data.size() ||
            bufferView.byteLength > data.size() - bufferView.byteOffset) {
            return Fail(name + "'s buffer view lies outside its buffer.");
        }
        const std::size_t stride = bufferView.byteStride ? bufferView.byteStride : elementSize;
        if (stride < elementSize)
            return Fail(name + "'s elements overlap (stride below element size).");
        if (accessor.count > 0) {
            // count <= byteLength keeps the products below from overflowing (stride <= 252).
            if (accessor.count > bufferView.byteLength ||
                accessor.byteOffset > bufferView.byteLength) {
                return Fail(name + " lies outside its buffer view.");
            }
            const std::uint64_t end = std::uint64_t(accessor.byteOffset) +
                                      std::uint64_t(stride) * (accessor.count - 1) + elementSize;
            if (end > bufferView.byteLength) return Fail(name + " lies outside its buffer view.");
        }
        view.base = data.data() + bufferView.byteOffset + accessor.byteOffset;
        view.stride = stride;
        return true;
    }

    // Decoded once per image; none (with a warning) when the image does not decode.
    std::shared_ptr<av::Texture> Image(int index) {
        if (auto found = textures.find(index); found != textures.end()) return found->second;
        std::shared_ptr<av::Texture> texture;
        const tinygltf::Image& image = source.images[std::size_t(index)];
        std::span<const std::uint8_t> bytes{image.image.data(), image.image.size()};
        if (image.bufferView >= 0) {
            bytes = {};
            if (InRange(image.bufferView, source.bufferViews.size())) {
                const tinygltf::BufferView& view =
                    source.bufferViews[std::size_t(image.bufferView)];
                if (InRange(view.buffer, source.buffers.size())) {
                    const auto& data = source.buffers[std::size_t(view.buffer)].data;
                    if (view.byteOffset <= data.size() &&
                        view.byteLength <= data.size() - view.byteOffset) {
                        bytes = {data.data() + view.byteOffset, view.byteLength};
                    }
                }
            }
        }
        if (const auto size = DeclaredImageSize(bytes)) {
            if (size->first > MAX_MODEL_BYTES || size->second > MAX_MODEL_BYTES ||
                !Spend(size->first * size->second * 4)) {
                return nullptr;
            }
        }
        if (!bytes.empty()) texture = av::Texture::Decode(bytes);
        if (!texture)
            model->warnings.push_back("Image " + std::to_string(index) + " does not decode.");
        textures.emplace(index, texture);
        return texture;
    }

    bool ConvertMaterials() {
        for (std::size_t index = 0; index < source.materials.size(); ++index) {
            const tinygltf::Material& from = source.materials[index];
            auto material = std::make_shared<render::Material>(
                from.name.empty() ? "Material_" + std::to_string(index) : from.name);
            const auto& factor = from.pbrMetallicRoughness.baseColorFactor;
            if (factor.size() == 4) {
                material->baseColor = glm::vec4(float(factor[0]), float(factor[1]),
                                                float(factor[2]), float(factor[3]));
            }
            const int textureIndex = from.pbrMetallicRoughness.baseColorTexture.index;
            if (textureIndex >= 0) {
                if (!InRange(textureIndex, source.textures.size())) {
                    return Fail("Material " + std::to_string(index) +
                                " names a texture that does not exist.");
                }
                const int imageIndex = source.textures[std::size_t(textureIndex)].source;
                if (imageIndex >= 0) {
                    if (!InRange(imageIndex, source.images.size())) {
                        return Fail("Texture " + std::to_string(textureIndex) +
                                    " names an image that does not exist.");
                    }
                    material->baseColorTexture = Image(imageIndex);
                    if (!error.empty()) return false;  // its decoded size is past the limit
                }
            }
            model->materials.push_back(std::move(material));
        }
        return true;
    }

    // The memory the meshes will take, from the accessors' counts alone, before anything is read.
    bool SpendOnMeshes() {
        auto count = [&](int accessor) -> std::uint64_t {
            return InRange(accessor, source.accessors.size())
                       ? source.accessors[std::size_t(accessor)].count
                       : 0;
        };
        for (const tinygltf::Mesh& mesh : source.meshes) {
            for (const tinygltf::Primitive& primitive : mesh.primitives) {
                std::uint64_t vertices = 0;
                std::uint64_t vertexBytes = 0;
                for (const auto& [attribute, accessor] : primitive.attributes) {
                    if (attribute == "POSITION") vertices = count(accessor);
                    if (attribute == "POSITION" || attribute == "NORMAL" ||
                        attribute == "TEXCOORD_0" || attribute == "COLOR_0") {
                        vertexBytes += 16;
                    }
                }
                // Up to three list indices per strip or fan index, four bytes each.
                const std::uint64_t indices =
                    primitive.indices >= 0 ? count(primitive.indices) : vertices;
                if (vertices > MAX_MODEL_BYTES || indices > MAX_MODEL_BYTES)
                    return Spend(MAX_MODEL_BYTES + 1);
                if (!Spend(vertices * vertexBytes + indices * 12)) return false;
            }
        }
        return true;
    }

    bool ConvertMeshes() {
        if (!SpendOnMeshes()) return false;
        for (std::size_t index = 0; index < source.meshes.size(); ++index) {
            if (!ConvertMesh(index)) return false;
        }
        return true;
    }

    bool ConvertMesh(std::size_t meshIndex) {
        const tinygltf::Mesh& from = source.meshes[meshIndex];
        auto mesh = std::make_shared<render::Mesh>();
        mesh->name = from.name.empty() ? "Mesh_" + std::to_string(meshIndex) : from.name;
        ParsedModel::MeshEntry entry;
        bool anyNormals = false, anyUvs = false, anyColors = false;
        for (const auto& primitive : from.primitives) {
            anyNormals = anyNormals || primitive.attributes.count("NORMAL");
            anyUvs = anyUvs || primitive.attributes.count("TEXCOORD_0");
            anyColors = anyColors || primitive.attributes.count("COLOR_0");
        }
        for (std::size_t primitiveIndex = 0; primitiveIndex < from.primitives.size();
             ++primitiveIndex) {
            const tinygltf::Primitive& primitive = from.primitives[primitiveIndex];
            const std::string name = "Primitive " + std::to_string(primitiveIndex) + " of mesh " +
                                     std::to_string(meshIndex);
            const auto position = primitive.attributes.find("POSITION");
            if (position == primitive.attributes.end()) return Fail(name + " has no positions.");
            AccessorView positions;
            if (!View(position->second, positions)) return false;
            if (positions.components != 3) return Fail(name + ": positions are not 3-vectors.");
            const std::size_t vertexCount = positions.count;
            const std::size_t firstVertex = mesh->positions.size();
            if (vertexCount > std::numeric_limits<std::uint32_t>::max() - firstVertex) {
                return Fail(name + " has too many vertices.");
            }

            for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
                const glm::vec3 value{positions.Vector(vertex, glm::vec4(0.0f))};
                if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
                    return Fail(name + " has a position that is not a finite number.");
                }
                mesh->positions.push_back(value);
            }
            auto readAttribute = [&](const char* attribute, int components, auto& target,
                                     const glm::vec4& fallback, bool wanted) {
                const auto found = primitive.attributes.find(attribute);
                if (found == primitive.attributes.end()) {
                    if (wanted)
                        target.resize(
                            mesh->positions.size(),
                            typename std::decay_t<decltype(target)>::value_type(fallback));
                    return true;
                }
                AccessorView view;
                if (!View(found->second, view)) return false;
                if (view.count != vertexCount)
                    return Fail(name + ": " + attribute + " and positions differ in count.");
                if (view.components < components || view.components > 4) {
                    return Fail(name + ": " + attribute + " has the wrong element type.");
                }
                for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
                    target.push_back(typename std::decay_t<decltype(target)>::value_type(
                        view.Vector(vertex, fallback)));
                }
                return true;
            };
            if (!readAttribute("NORMAL", 3, mesh->normals, glm::vec4(0.0f), anyNormals))
                return false;
            if (!readAttribute("TEXCOORD_0", 2, mesh->uvs, glm::vec4(0.0f), anyUvs)) return false;
            if (!readAttribute("COLOR_0", 3, mesh->colors, glm::vec4(1.0f), anyColors))
                return false;

            std::vector<std::uint32_t> indices;
            if (primitive.indices >= 0) {
                AccessorView view;
                if (!View(primitive.indices, view)) return false;
                if (view.components != 1 || view.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                    view.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
                    view.componentType == TINYGLTF_COMPONENT_TYPE_SHORT) {
                    return Fail(name + ": indices are not unsigned integers.");
                }

                indices.reserve(view.count);
                for (std::size_t element = 0; element < view.count; ++element) {
                    const double value = view.Component(element, 0);
                    if (value >= double(vertexCount))
                        return Fail(name + " has an index past its vertices.");
                    indices.push_back(static_cast<std::uint32_t>(value));
                }
            } else {
                indices.resize(vertexCount);
                for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
                    indices[vertex] = std::uint32_t(vertex);
            }

            render::SubMesh subMesh;
            std::vector<std::uint32_t> list;
            switch (primitive.mode) {
                case TINYGLTF_MODE_POINTS:
                    subMesh.topology = render::Topology::Points;
                    list = std::move(indices);
                    break;
                case TINYGLTF_MODE_LINE:
                    subMesh.topology = render::Topology::Lines;
                    list = std::move(indices);
                    list.resize(list.size() - list.size() % 2);
                    break;
                case TINYGLTF_MODE_LINE_LOOP:
                case TINYGLTF_MODE_LINE_STRIP:
                    subMesh.topology = render::Topology::Lines;
                    for (std::size_t at = 1; at < indices.size(); ++at) {
                        list.push_back(indices[at - 1]);
                        list.push_back(indices[at]);
                    }
                    if (primitive.mode == TINYGLTF_MODE_LINE_LOOP && indices.size() > 2) {
                        list.push_back(indices.back());
                        list.push_back(indices.front());
                    }
                    break;
                case TINYGLTF_MODE_TRIANGLES:
                    list = std::move(indices);
                    list.resize(list.size() - list.size() % 3);
                    break;
                case TINYGLTF_MODE_TRIANGLE_STRIP:
                    for (std::size_t at = 2; at < indices.size(); ++at) {
                        const bool even = at % 2 == 0;
                        list.push_back(indices[at - 2]);
                        list.push_back(even ? indices[at - 1] : indices[at]);
                        list.push_back(even ? indices[at] : indices[at - 1]);
                    }
                    break;
                case TINYGLTF_MODE_TRIANGLE_FAN:
                    for (std::size_t at = 2; at < indices.size(); ++at) {
                        list.push_back(indices[at - 1]);
                        list.push_back(indices[at]);
                        list.push_back(indices[0]);
                    }
                    break;
                default:
                    return Fail(name + " has an unknown mode.");
            }
            subMesh.indexStart = static_cast<std::uint32_t>(mesh->indices.size());
            subMesh.indexCount = static_cast<std::uint32_t>(list.size());
            for (std::uint32_t index : list)
                mesh->indices.push_back(index + std::uint32_t(firstVertex));
            mesh->subMeshes.push_back(subMesh);

            if (primitive.material >= 0 && !InRange(primitive.material, model->materials.size())) {
                return Fail(name + " names a material that does not exist.");
            }
            entry.materialSlots.push_back(primitive.material);
        }
        mesh->RecalculateBounds();
        entry.mesh = std::move(mesh);
        model->meshes.push_back(std::move(entry));
        return true;
    }

    bool ConvertNodes() {
        parents.assign(source.nodes.size(), -1);
        for (std::size_t index = 0; index < source.nodes.size(); ++index) {
            const tinygltf::Node& from = source.nodes[index];
            const std::string name = "Node " + std::to_string(index);
            ParsedModel::Node node;
            node.name = from.name.empty() ? "Node_" + std::to_string(index) : from.name;
            if (from.mesh >= 0 && !InRange(from.mesh, model->meshes.size())) {
                return Fail(name + " names a mesh that does not exist.");
            }
            node.mesh = from.mesh;
            for (int child : from.children) {
                if (!InRange(child, source.nodes.size()))
                    return Fail(name + " names a child that does not exist.");
                if (parents[std::size_t(child)] != -1 || child == int(index)) {
                    return Fail("Node " + std::to_string(child) + " has more than one parent.");
                }
                parents[std::size_t(child)] = int(index);
                node.children.push_back(child);
            }
            if (from.matrix.size() == 16) {
                glm::mat4 matrix;
                for (int element = 0; element < 16; ++element) {
                    matrix[element / 4][element % 4] =
                        static_cast<float>(from.matrix[std::size_t(element)]);
                }
                glm::vec3 skew;
                glm::vec4 perspective;
                if (!glm::decompose(matrix, node.scale, node.rotation, node.translation, skew,
                                    perspective)) {
                    return Fail(name + " has a matrix that is not a transform.");
                }
            } else {
                if (from.translation.size() == 3) {
                    node.translation =
                        glm::vec3(float(from.translation[0]), float(from.translation[1]),
                                  float(from.translation[2]));
                }
                if (from.rotation.size() == 4) {
                    node.rotation =
                        glm::normalize(glm::quat(float(from.rotation[3]), float(from.rotation[0]),
                                                 float(from.rotation[1]), float(from.rotation[2])));
                }
                if (from.scale.size() == 3) {
                    node.scale =
                        glm::vec3(float(from.scale[0]), float(from.scale[1]), float(from.scale[2]));
                }
            }
            const auto finite = [](const glm::vec3& value) {
                return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
            };
            if (!finite(node.translation) || !finite(node.scale) ||
                !std::isfinite(node.rotation.w) ||
                !finite(glm::vec3(node.rotation.x, node.rotation.y, node.rotation.z))) {
                return Fail(name + " has a transform that is not finite.");
            }
            model->nodes.push_back(std::move(node));
        }
        return true;
    }

    // A scene's nodes must be roots, and the trees below them not too deep.
    bool CheckSceneRoots(const std::vector<int>& roots, const std::string& name) {
        for (int root : roots) {
            if (!InRange(root, model->nodes.size()))
                return Fail(name + " names a node that does not exist.");
            if (parents[std::size_t(root)] != -1)
                return Fail(name + " names a node that is not a root.");
            std::vector<std::pair<int, std::size_t>> pending{{root, 1}};
            while (!pending.empty()) {
                const auto [node, depth] = pending.back();
                pending.pop_back();
                if (depth > MAX_NODE_DEPTH) return Fail(name + " is nested too deeply.");
                for (int child : model->nodes[std::size_t(node)].children)
                    pending.emplace_back(child, depth + 1);
            }
        }
        return true;
    }

    bool ConvertScenes() {
        for (std::size_t index = 0; index < source.scenes.size(); ++index) {
            const tinygltf::Scene& from = source.scenes[index];
            if (!CheckSceneRoots(from.nodes, "Scene " + std::to_string(index))) return false;
            model->scenes.push_back({from.name, from.nodes});
        }
        if (source.defaultScene >= 0) {
            if (!InRange(source.defaultScene, model->scenes.size()))
                return Fail("The file's scene does not exist.");
            model->mainScene = source.defaultScene;
        } else if (!model->scenes.empty()) {
            model->mainScene = 0;
        } else {
            std::vector<int> roots;
            for (std::size_t node = 0; node < parents.size(); ++node) {
                if (parents[node] == -1) roots.push_back(int(node));
            }
            if (!CheckSceneRoots(roots, "The node tree")) return false;
        }
        return true;
    }

    bool ConvertClips() {
        for (std::size_t index = 0; index < source.animations.size(); ++index) {
            const tinygltf::Animation& from = source.animations[index];
            const std::string name = "Animation " + std::to_string(index);
            ParsedModel::Clip clip;
            clip.name = from.name.empty() ? "Animation_" + std::to_string(index) : from.name;
            for (const tinygltf::AnimationChannel& channelFrom : from.channels) {
                if (channelFrom.target_node < 0) continue;  // nothing to animate
                if (!InRange(channelFrom.target_node, model->nodes.size())) {
                    return Fail(name + " animates a node that does not exist.");
                }
                ParsedModel::Channel channel;
                channel.node = channelFrom.target_node;
                if (channelFrom.target_path == "translation") {
                    channel.channel.property = AnimatedProperty::Translation;
                } else if (channelFrom.target_path == "rotation") {
                    channel.channel.property = AnimatedProperty::Rotation;
                } else if (channelFrom.target_path == "scale") {
                    channel.channel.property = AnimatedProperty::Scale;
                } else {
                    continue;  // morph weights and extensions are not animated here
                }
                if (!InRange(channelFrom.sampler, from.samplers.size())) {
                    return Fail(name + " names a sampler that does not exist.");
                }
                const tinygltf::AnimationSampler& sampler =
                    from.samplers[std::size_t(channelFrom.sampler)];
                if (sampler.interpolation.empty() || sampler.interpolation == "LINEAR") {
                    channel.channel.interpolation = Interpolation::Linear;
                } else if (sampler.interpolation == "STEP") {
                    channel.channel.interpolation = Interpolation::Step;
                } else if (sampler.interpolation == "CUBICSPLINE") {
                    channel.channel.interpolation = Interpolation::CubicSpline;
                } else {
                    return Fail(name + " has an unknown interpolation.");
                }
                AccessorView input, output;
                if (!View(sampler.input, input) || !View(sampler.output, output)) return false;
                if (input.components != 1 || input.count == 0)
                    return Fail(name + ": key times are not a list of numbers.");
                const bool rotation = channel.channel.property == AnimatedProperty::Rotation;
                if (output.components != (rotation ? 4 : 3))
                    return Fail(name + ": key values have the wrong type.");
                const std::size_t perKey =
                    channel.channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
                if (output.count != input.count * perKey)
                    return Fail(name + ": key times and values differ in count.");
                if (!Spend(std::uint64_t(input.count) * 4 + std::uint64_t(output.count) * 16))
                    return false;
                float previous = -std::numeric_limits<float>::infinity();
                for (std::size_t key = 0; key < input.count; ++key) {
                    const auto time = static_cast<float>(input.Component(key, 0));
                    if (!std::isfinite(time) || time < previous)
                        return Fail(name + ": key times are not in order.");
                    previous = time;
                    channel.channel.times.push_back(time);
                }
                for (std::size_t value = 0; value < output.count; ++value) {
                    const glm::vec4 read = output.Vector(value, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
                    if (!std::isfinite(read.x) || !std::isfinite(read.y) ||
                        !std::isfinite(read.z) || !std::isfinite(read.w)) {
                        return Fail(name + ": a key value is not a finite number.");
                    }
                    channel.channel.values.push_back(read);
                }
                clip.channels.push_back(std::move(channel));
            }
            model->clips.push_back(std::move(clip));
        }
        return true;
    }

    const tinygltf::Model& source;
    ParsedModel* model = nullptr;
    std::vector<int> parents;
    std::map<int, std::shared_ptr<av::Texture>> textures;
    std::uint64_t spent = 0;
    std::string error;
};

ParseResult Convert(const tinygltf::Model& model) {
    try {
        return Converter(model).Run();
    } catch (const std::exception& exception) {
        return ParseResult::Failure(std::string("The glTF could not be read: ") + exception.what());
    }
}

std::string ParserError(const std::string& error) {
    std::string text = error.empty() ? "unknown error" : error;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return "The glTF does not parse: " + text;
}

}  // namespace

ParseResult GltfImporter::ParseGlb(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12) return ParseResult::Failure("The GLB is too short for its header.");
    if (ReadLittleEndian32(bytes.data()) != GLB_MAGIC)
        return ParseResult::Failure("The data is not GLB.");
    const std::uint32_t version = ReadLittleEndian32(bytes.data() + 4);
    if (version != 2)
        return ParseResult::Failure("The GLB has version " + std::to_string(version) + ", not 2.");
    const std::uint64_t length = ReadLittleEndian32(bytes.data() + 8);
    if (length > bytes.size()) {
        return ParseResult::Failure("The GLB is truncated: it declares " + std::to_string(length) +
                                    " bytes and holds " + std::to_string(bytes.size()) + ".");
    }
    // Walk the chunks: each must lie inside the declared length; the first is the JSON.
    std::uint64_t offset = 12;
    std::string_view json;
    bool sawBinary = false;
    while (offset < length) {
        if (length - offset < 8) return ParseResult::Failure("The GLB ends inside a chunk header.");
        const std::uint64_t chunkLength = ReadLittleEndian32(bytes.data() + offset);
        const std::uint32_t chunkType = ReadLittleEndian32(bytes.data() + offset + 4);
        if (chunkLength > length - offset - 8) {
            return ParseResult::Failure("A GLB chunk's length runs past the end of the file.");
        }
        const auto* chunk = reinterpret_cast<const char*>(bytes.data() + offset + 8);
        if (offset == 12) {
            if (chunkType != GLB_CHUNK_JSON)
                return ParseResult::Failure("The GLB's first chunk is not JSON.");
            json = std::string_view(chunk, chunkLength);
        } else if (chunkType == GLB_CHUNK_BIN) {
            if (sawBinary) return ParseResult::Failure("The GLB has more than one binary chunk.");
            sawBinary = true;
        }
        offset += 8 + chunkLength;
    }
    if (json.empty()) return ParseResult::Failure("The GLB has no JSON chunk.");
    if (std::string problem = CheckSources(json); !problem.empty())
        return ParseResult::Failure(problem);

    tinygltf::Model model;
    std::string error, warning;
    try {
        tinygltf::TinyGLTF loader = MakeLoader();
        if (!loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(),
                                         static_cast<unsigned int>(length), "")) {
            return ParseResult::Failure(ParserError(error));
        }
    } catch (const std::exception& exception) {
        return ParseResult::Failure(ParserError(exception.what()));
    }
    return Convert(model);
}

ParseResult GltfImporter::ParseGltfText(std::string_view text) {
    if (text.size() > std::numeric_limits<unsigned int>::max())
        return ParseResult::Failure("The glTF is too large.");
    if (std::string problem = CheckSources(text); !problem.empty())
        return ParseResult::Failure(problem);
    tinygltf::Model model;
    std::string error, warning;
    try {
        tinygltf::TinyGLTF loader = MakeLoader();
        if (!loader.LoadASCIIFromString(&model, &error, &warning, text.data(),
                                        static_cast<unsigned int>(text.size()), "")) {
            return ParseResult::Failure(ParserError(error));
        }
    } catch (const std::exception& exception) {
        return ParseResult::Failure(ParserError(exception.what()));
    }
    return Convert(model);
}

WorkerJob<ParseResult> GltfImporter::ParseGlbAsync(std::vector<std::uint8_t> bytes,
                                                   WorkerPool& pool) {
    return pool.Run([bytes = std::move(bytes)] { return ParseGlb(bytes); });
}

WorkerJob<ParseResult> GltfImporter::ParseGltfTextAsync(std::string text, WorkerPool& pool) {
    return pool.Run([text = std::move(text)] { return ParseGltfText(text); });
}

ImportedScene GltfImporter::Instantiate(World& world, const ParsedModel& model,
                                        SceneObject* parent) {
    ImportedScene imported;
    std::vector<int> roots;
    std::string rootName = "Scene";
    if (model.mainScene >= 0) {
        const ParsedModel::Scene& scene = model.scenes[std::size_t(model.mainScene)];
        roots = scene.nodes;
        if (!scene.name.empty()) rootName = scene.name;
    } else {
        std::vector<bool> isChild(model.nodes.size(), false);
        for (const auto& node : model.nodes) {
            for (int child : node.children) isChild[std::size_t(child)] = true;
        }
        for (std::size_t node = 0; node < model.nodes.size(); ++node) {
            if (!isChild[node]) roots.push_back(int(node));
        }
    }

    SceneObject& root = world.CreateObject(rootName, parent);
    imported.root = &root;
    std::vector<SceneObject*> objects(model.nodes.size(), nullptr);
    // Depth first with an explicit stack, children in file order.
    std::vector<std::pair<int, SceneObject*>> pending;
    for (auto node = roots.rbegin(); node != roots.rend(); ++node)
        pending.emplace_back(*node, &root);
    while (!pending.empty()) {
        const auto [index, under] = pending.back();
        pending.pop_back();
        const ParsedModel::Node& node = model.nodes[std::size_t(index)];
        SceneObject& object = world.CreateObject(node.name, under);
        object.transform.localPosition = node.translation;
        object.transform.localRotation = node.rotation;
        object.transform.localScale = node.scale;
        objects[std::size_t(index)] = &object;
        if (node.mesh >= 0) {
            const ParsedModel::MeshEntry& entry = model.meshes[std::size_t(node.mesh)];
            object.AddComponent<render::MeshFilter>().mesh = entry.mesh;
            auto& renderer = object.AddComponent<render::MeshRenderer>();
            for (int slot : entry.materialSlots) {
                renderer.materials.push_back(slot >= 0 ? model.materials[std::size_t(slot)]
                                                       : model.defaultMaterial);
            }
        }
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            pending.emplace_back(*child, &object);
        }
    }

    for (const ParsedModel::Clip& parsed : model.clips) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = parsed.name;
        for (const ParsedModel::Channel& channel : parsed.channels) {
            SceneObject* target = objects[std::size_t(channel.node)];
            if (!target) continue;  // a node outside the main scene
            AnimationChannel bound = channel.channel;
            bound.target = target;
            clip->channels.push_back(std::move(bound));
        }
        imported.clips.push_back(std::move(clip));
    }
    if (!imported.clips.empty()) {
        auto& animation = root.AddComponent<Animation>();
        for (const auto& clip : imported.clips) animation.AddClip(clip, clip->name);
        animation.clip = imported.clips.front();
        imported.animation = &animation;
    }
    return imported;
}

}  // namespace engine::gltf
