/*
 * Turns a glTF 2.0 model, held as GLB bytes or as JSON text, into a ParsedModel, and builds scene
 * objects from that model. ParseGlb splits the container into its JSON and binary chunks; Parse
 * limits the nesting, parses the JSON and hands it to a Converter. The Converter first reads the
 * JSON into the plain records of a Document, then converts these, checking indices and ranges and
 * charging a shared memory budget as it goes. Parsing takes no World, so it can run on a worker;
 * Instantiate is the step that creates objects, and it relies on the index checks made while
 * parsing.
 */
#include "engine/gltf/GltfImporter.h"

#include "engine/av/Texture.h"
#include "engine/core/Assert.h"
#include "engine/core/HugePages.h"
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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>

namespace engine::gltf {
namespace {

using nlohmann::json;

// Written as ReadLittleEndian32 returns them, with the first character in the lowest byte: 'g' is
// 0x67, 'l' 0x6C, 'T' 0x54 and 'F' 0x46, which gives 0x46546C67.
constexpr std::uint32_t GLB_MAGIC = 0x46546C67;       // "glTF"
constexpr std::uint32_t GLB_CHUNK_JSON = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t GLB_CHUNK_BIN = 0x004E4942;   // "BIN\0"
// Deeper node trees are refused: scene walkers elsewhere in the engine recurse per level.
constexpr std::size_t MAX_NODE_DEPTH = 1024;
// glTF's own structure nests about six levels; extras and extensions get the rest. Checked on the
// text before it is parsed, so nothing that walks the JSON can run out of stack.
constexpr std::size_t MAX_JSON_DEPTH = 128;
// What a model may take in memory once read: accessors can be shared by many primitives, so a
// small file could otherwise ask for far more than its own size.
constexpr std::uint64_t MAX_MODEL_BYTES = 1ull << 30;
// What each node is charged: its parsed form and the scene object it becomes. A node is a few
// bytes of JSON, so a small file could otherwise ask for millions of objects.
constexpr std::uint64_t NODE_BYTES = 1024;
// Extensions a file may require: the accessor reader takes every component type, which is all
// mesh quantization asks. Any other required extension (compression, ...) refuses the file,
// since reading past it would give wrong geometry.
constexpr std::array<std::string_view, 1> SUPPORTED_REQUIRED_EXTENSIONS = {"KHR_mesh_quantization"};

// glTF's codes for how a component is stored. The enum is unscoped and based on int so that its
// values compare directly with the int read from the file; glTF has no signed 32-bit type, hence
// the gap at 5124.
enum ComponentType : int {
    BYTE = 5120,
    UNSIGNED_BYTE = 5121,
    SHORT = 5122,
    UNSIGNED_SHORT = 5123,
    UNSIGNED_INT = 5125,
    FLOAT = 5126,
};

// glTF's primitive modes, numbered without a gap from 0 to TRIANGLE_FAN. ReadMeshes relies on
// that: it tells an unknown mode by comparing with the last one.
enum Mode : int {
    POINTS = 0,
    LINES = 1,
    LINE_LOOP = 2,
    LINE_STRIP = 3,
    TRIANGLES = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
};

// Bytes per component. An unknown code, and the -1 of an absent one, gives 0, which View turns
// into a refusal before any size is computed from it.
int ComponentSize(int componentType) {
    switch (componentType) {
        case BYTE:
        case UNSIGNED_BYTE:
            return 1;
        case SHORT:
        case UNSIGNED_SHORT:
            return 2;
        case UNSIGNED_INT:
        case FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Components per element, matched on glTF's exact spelling. An unknown or absent type gives 0,
// which View refuses just as it does an unknown component type.
int ComponentCount(std::string_view type) {
    static constexpr std::pair<std::string_view, int> TYPES[] = {
        {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
        {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& [name, count] : TYPES) {
        if (name == type) return count;
    }
    return 0;
}

// Put together byte by byte, so the address needs no alignment and the host's byte order does not
// matter. The casts come before the shifts because a plain byte would be promoted to a signed int,
// whose top bit a shift by 24 could reach. The caller makes sure that four bytes are there.
std::uint32_t ReadLittleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
           (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
}

// One pass over the text, before any parse: brackets outside strings (escapes skipped) may nest
// at most MAX_JSON_DEPTH deep. Whether the text is JSON at all is the parser's to say.
Status CheckNesting(std::string_view text) {
    // Open brackets at the current position. Both kinds share one count, since each of them costs
    // a walker of the JSON one level.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string. A backslash at the very end of the text just moves `at` past the end, which
            // stops the loop.
            if (character == '\\') {
                ++at;
            } else if (character == '"') {
                inString = false;
            }
            continue;
        }
        if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            // Counted before it is compared, so 128 open brackets pass and the 129th fails.
            if (++depth > MAX_JSON_DEPTH) {
                return Failure("The glTF JSON nests deeper than " + std::to_string(MAX_JSON_DEPTH) +
                               " levels.");
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            // A closing bracket at depth 0 is ignored, since the unsigned count would otherwise
            // wrap to a huge number. Brackets that do not match are left for the parser to report.
            --depth;
        }
    }
    return Ok();
}

// Looks at the scheme alone. A data URI in an encoding other than base64 gets past this test and
// is then refused by DecodeDataUri.
bool IsDataUri(std::string_view uri) {
    return uri.starts_with("data:");
}

// The bytes of a "data:[type];base64,..." URI; none when it is not one or does not decode.
std::optional<std::vector<std::uint8_t>> DecodeDataUri(std::string_view uri) {
    // The first comma ends the header, as the base64 alphabet has no comma. When there is none,
    // the test below returns before the position is used to cut the text.
    const std::size_t comma = uri.find(',');
    if (!IsDataUri(uri) || comma == std::string_view::npos ||
        !uri.substr(0, comma).ends_with(";base64")) {
        return std::nullopt;
    }
    const std::string_view text = uri.substr(comma + 1);
    // The six bits a base64 character stands for, or -1 for a character outside the alphabet.
    // White space and an '=' in the middle of the text count as outside it, so they make the whole
    // decode fail.
    auto sextet = [](char character) -> int {
        if (character >= 'A' && character <= 'Z') return character - 'A';
        if (character >= 'a' && character <= 'z') return character - 'a' + 26;
        if (character >= '0' && character <= '9') return character - '0' + 52;
        if (character == '+') return 62;
        if (character == '/') return 63;
        return -1;
    };
    // Drops at most two '=' from the end, the most that base64 padding uses. Text without padding
    // decodes as well, since from here on just the number of real characters counts.
    std::size_t length = text.size();
    while (length > 0 && text.size() - length < 2 && text[length - 1] == '=') --length;
    // One character left over carries six bits, too few for a byte, so no encoder produces such a
    // length. Remainders of 2 and 3 are fine: they hold one and two bytes.
    if (length % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Room for the whole result: three bytes for each full group of four, plus up to two for the
    // rest. Seven characters give 3 + 2 = 5 bytes.
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const int value = sextet(text[at]);
        if (value < 0) return std::nullopt;
        // A shift register of which just the lowest `count` bits are still to be written; older
        // bits run off the top, which is well defined for an unsigned value. For "TW", 19 then 22,
        // it holds 19 * 64 + 22 = 1238 with 12 bits pending; the byte written is 1238 >> 4 = 77,
        // 'M', and 4 bits stay for the next character.
        bits = bits << 6 | std::uint32_t(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(std::uint8_t(bits >> count));
        }
    }
    // Up to four bits of a short last group may still be pending here; they are filler of the
    // encoding and are dropped.
    return bytes;
}

// Sanitised for the log: an extension name is outside text.
std::string ExtensionName(const json& name) {
    // The list comes from the file and may hold something other than text; get_ref would throw on
    // that, so the kind is tested first.
    if (!name.is_string()) return "(not a name)";
    std::string text;
    for (char character : name.get_ref<const std::string&>()) {
        // Caps the error text, however long the name in the file is.
        if (text.size() == 64) break;
        const bool plain = (character >= 'A' && character <= 'Z') ||
                           (character >= 'a' && character <= 'z') ||
                           (character >= '0' && character <= '9') || character == '_';
        text += plain ? character : '?';
    }
    return text;
}

// The file read into plain records, every member checked for its kind; indices and lengths are
// checked against each other by the Converter before any element is read.
struct Document {
    struct BufferView {
        std::size_t buffer = 0;
        std::uint64_t byteOffset = 0;
        std::uint64_t byteLength = 0;
        // 0 when the file gives none: View then takes the elements as tightly packed.
        std::uint64_t byteStride = 0;
    };
    // Kept as read. View checks an accessor against its buffer view whenever one is used, so an
    // accessor that nothing uses is not held to those checks.
    struct Accessor {
        // -1 means no stored data: the elements all read as zero.
        int bufferView = -1;
        std::uint64_t byteOffset = 0;
        int componentType = 0;
        std::uint64_t count = 0;
        std::string type;
        bool normalized = false;
        // Just the presence of sparse data is noted. View refuses such an accessor when something
        // asks for it.
        bool sparse = false;
    };
    // An image comes from a buffer view or from a data URI; when a file gives both, the buffer
    // view is the one decoded. With neither, the bytes stay empty.
    struct Image {
        int bufferView = -1;
        std::vector<std::uint8_t> bytes;  // of a data URI
    };
    struct Material {
        std::string name;
        // Four numbers, or empty when the file gives none, in which case the render material keeps
        // the colour it starts with.
        std::vector<double> baseColorFactor;
        int baseColorTexture = -1;
        double metallicFactor = 1.0;
        double roughnessFactor = 1.0;
        int normalTexture = -1;
        double normalScale = 1.0;
        std::string alphaMode = "OPAQUE";
        double alphaCutoff = 0.5;
        bool doubleSided = false;
    };
    struct Primitive {
        // Attribute name to accessor index. Names that ConvertMesh does not look up are kept here
        // without effect.
        std::map<std::string, int> attributes;
        // -1 when the primitive has no index list: its vertices are then used in their stored
        // order.
        int indices = -1;
        int material = -1;
        // A value of Mode, or -1 for a number outside it, which ConvertMesh refuses.
        int mode = TRIANGLES;
    };
    struct Mesh {
        std::string name;
        std::vector<Primitive> primitives;
    };
    struct Node {
        std::string name;
        int mesh = -1;
        std::vector<int> children;
        // Each is empty when absent and otherwise has its full length of 16, 3, 4 or 3 numbers, so
        // the size alone tells whether it was given. A matrix takes precedence over the other
        // three.
        std::vector<double> matrix, translation, rotation, scale;
    };
    struct Scene {
        std::string name;
        std::vector<int> nodes;
    };
    // `sampler` indexes the samplers of the same animation, not a list shared by the file. A
    // channel whose node is -1 is skipped when the clip is converted.
    struct Channel {
        int sampler = -1;
        int node = -1;
        std::string path;
    };
    struct Sampler {
        int input = -1;
        int output = -1;
        // Empty when absent, which stands for LINEAR, glTF's default.
        std::string interpolation;
    };
    struct Animation {
        std::string name;
        std::vector<Channel> channels;
        std::vector<Sampler> samplers;
    };

    // Each buffer's bytes: the GLB's own chunk where the buffer uses it, read in place, else
    // the decoded data URI held in `decodedBuffers`.
    std::vector<std::span<const std::uint8_t>> buffers;
    // Owns the bytes that spans in `buffers` point to. When this outer list grows, the inner
    // vectors are moved and keep their storage, so those spans stay valid; changing an inner
    // vector once it is in the list would break them.
    std::vector<std::vector<std::uint8_t>> decodedBuffers;
    // Each entry was checked against its buffer before it was added, so later code adds offsets to
    // the buffer's address without testing them again.
    std::vector<BufferView> bufferViews;
    std::vector<Accessor> accessors;
    std::vector<Image> images;
    std::vector<int> textures;  // each texture's image, -1 for none
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Scene> scenes;
    // The scene the file names as its own, or -1 when it names none; ConvertScenes then chooses.
    int defaultScene = -1;
    std::vector<Animation> animations;
};

// Typed members of a JSON object; `name` says whose, for the error text.
Result<const json*> ListMember(const json& object, const char* key, const std::string& name) {
    // Absent and wrong are told apart: a missing member is a success holding a null pointer, a
    // member of another kind is a failure. The pointer leads into the parsed JSON and is good as
    // long as that document lives unchanged.
    const auto found = object.find(key);
    if (found == object.end()) return static_cast<const json*>(nullptr);
    if (!found->is_array()) return Failure(name + " has a \"" + key + "\" that is not a list.");
    return &*found;
}

// Follows the same rule as ListMember: null for an absent member, a failure for one of another
// kind.
Result<const json*> ObjectMember(const json& object, const char* key, const std::string& name) {
    const auto found = object.find(key);
    if (found == object.end()) return static_cast<const json*>(nullptr);
    if (!found->is_object()) return Failure(name + " has a \"" + key + "\" that is not an object.");
    return &*found;
}

// Passing no fallback makes the member mandatory; with one, an absent member takes the fallback's
// value. A present member of the wrong kind fails in both cases.
Result<std::uint64_t> UnsignedMember(const json& object, const char* key, const std::string& name,
                                     std::optional<std::uint64_t> fallback) {
    const auto found = object.find(key);
    if (found == object.end()) {
        if (fallback) return *fallback;
        return Failure(name + " has no \"" + key + "\".");
    }
    // The JSON library stores integers as unsigned or signed; a signed one is taken too as long as
    // it is not negative. A number stored as floating point, such as 3.0, is refused.
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return Failure(name + " has a \"" + key + "\" that is not a count.");
}

// An index member: -1 when absent.
Result<int> IndexMember(const json& object, const char* key, const std::string& name) {
    // Tested first because the call below, having no fallback, would report an absent member as an
    // error.
    if (!object.contains(key)) return -1;
    const std::uint64_t value = ENGINE_TRY(UnsignedMember(object, key, name, std::nullopt));
    // Keeps the cast to int exact, so a large index cannot turn negative and be mistaken for the
    // -1 of an absent one.
    if (value > std::uint64_t(std::numeric_limits<int>::max()))
        return Failure(name + " has a \"" + key + "\" out of range.");
    return int(value);
}

// An absent text and an empty one both come back as "". Callers treat them alike, as no name or no
// URI.
Result<std::string> TextMember(const json& object, const char* key, const std::string& name) {
    const auto found = object.find(key);
    if (found == object.end()) return std::string();
    if (!found->is_string()) return Failure(name + " has a \"" + key + "\" that is not text.");
    return found->get<std::string>();
}

// A number member: `fallback` when absent.
Result<double> NumberMember(const json& object, const char* key, const std::string& name,
                            double fallback) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    // Integers are taken as well and widened to double, so a factor written as 1 works like 1.0.
    if (!found->is_number() || !std::isfinite(found->get<double>()))
        return Failure(name + " has a \"" + key + "\" that is not a number.");
    return found->get<double>();
}

// The texture index of a texture-info member ({"index": N, ...}): -1 when absent.
Result<int> TextureMember(const json& object, const char* key, const std::string& name) {
    // A texture-info object without an index also gives -1, so the material simply has no texture
    // there.
    const json* info = ENGINE_TRY(ObjectMember(object, key, name));
    if (!info) return -1;
    return IndexMember(*info, "index", name);
}

// A list of exactly `size` numbers; empty when absent.
Result<std::vector<double>> NumbersMember(const json& object, const char* key,
                                          const std::string& name, std::size_t size) {
    const json* list = ENGINE_TRY(ListMember(object, key, name));
    std::vector<double> numbers;
    if (!list) return numbers;
    // A list that is too long is refused like one that is too short. As an empty list in the file
    // also fails here, an empty result means that the member was absent.
    if (list->size() != size) return Failure(name + " has a \"" + key + "\" of the wrong length.");
    for (const json& number : *list) {
        if (!number.is_number())
            return Failure(name + " has a \"" + key + "\" that is not numbers.");
        numbers.push_back(number.get<double>());
    }
    return numbers;
}

Result<std::vector<int>> IndicesMember(const json& object, const char* key,
                                       const std::string& name) {
    const json* list = ENGINE_TRY(ListMember(object, key, name));
    std::vector<int> indices;
    if (!list) return indices;
    for (const json& index : *list) {
        // The kind is tested before the value is read, since reading a number from another kind
        // throws. An unsigned value too large for 64 signed bits comes out negative and is refused
        // by the same test.
        if (!index.is_number_integer() || index.get<std::int64_t>() < 0 ||
            index.get<std::int64_t>() > std::numeric_limits<int>::max()) {
            return Failure(name + " has a \"" + key + "\" that is not a list of indices.");
        }
        indices.push_back(int(index.get<std::int64_t>()));
    }
    return indices;
}

// Calls `read(element, name)` for each object of the root's list `key`.
template <typename Read>
Status ForEachObject(const json& root, const char* key, const char* what, Read read) {
    // Stops at the first element that fails, and that failure becomes the result. An absent list
    // counts as an empty one.
    const json* list = ENGINE_TRY(ListMember(root, key, "The glTF"));
    if (!list) return Ok();
    for (std::size_t index = 0; index < list->size(); ++index) {
        const json& element = (*list)[index];
        // Names the element by its position, such as "Accessor 3", so an error leads to the place
        // in the file even when the element itself has no name.
        const std::string name = std::string(what) + " " + std::to_string(index);
        if (!element.is_object()) return Failure(name + " is not an object.");
        ENGINE_TRY(read(element, name));
    }
    return Ok();
}

// One stored component as a float, its type fixed at compile time so that a loop over an
// accessor reads each element without choosing its conversion again.
template <typename Stored>
float ReadComponent(const std::uint8_t* at, bool normalized) {
    Stored value;
    // Copied rather than read through a cast pointer, because nothing ensures that the address is
    // aligned for the type.
    std::memcpy(&value, at, sizeof(Stored));
    if constexpr (std::is_same_v<Stored, float>) {
        return value;
    } else if constexpr (std::is_same_v<Stored, std::uint32_t>) {
        return static_cast<float>(value);  // glTF never normalises 32-bit integers
    } else {
        if (!normalized) return static_cast<float>(value);
        // The type's largest value maps to 1: an unsigned byte of 51 reads as 51 / 255 = 0.2, and
        // a signed byte of -128 as -128 / 127, about -1.008, which is raised to -1.
        constexpr float largest = float(std::numeric_limits<Stored>::max());
        // Signed ranges reach one step past -1; that step reads as -1.
        return std::max(static_cast<float>(value) / largest, -1.0f);
    }
}

// Calls `read.template operator()<Stored>()` with the C++ type of a glTF component type.
template <typename Read>
auto WithStoredType(int componentType, Read&& read) {
    // The one place where a runtime type code becomes a C++ type. FLOAT has no case of its own and
    // falls to the default, which holds because View refuses unknown codes before a view exists.
    // `read` must return the same type for each stored type, as the return type is deduced.
    switch (componentType) {
        case BYTE:
            return read.template operator()<std::int8_t>();
        case UNSIGNED_BYTE:
            return read.template operator()<std::uint8_t>();
        case SHORT:
            return read.template operator()<std::int16_t>();
        case UNSIGNED_SHORT:
            return read.template operator()<std::uint16_t>();
        case UNSIGNED_INT:
            return read.template operator()<std::uint32_t>();
        default:
            return read.template operator()<float>();
    }
}

// A checked window onto an accessor's elements.
struct AccessorView {
    const std::uint8_t* base = nullptr;  // none: every element reads as zero
    // Bytes from the start of one element to the start of the next; stays 0 when there is no base.
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    // Chooses the conversion anew on each call, which suits single reads; longer runs go through
    // AppendTo. Neither argument is checked: the caller keeps `element` below `count` and
    // `component` below `components`.
    float Component(std::size_t element, int component) const {
        if (!base) return 0.0f;
        return WithStoredType(componentType, [&]<typename Stored>() {
            return ReadComponent<Stored>(
                base + element * stride + std::size_t(component) * sizeof(Stored), normalized);
        });
    }

    // Reads at most four components and leaves the others as in `fallback`. A 3-vector read with a
    // fallback of (0, 0, 0, 1) comes back as (x, y, z, 1).
    glm::vec4 Vector(std::size_t element, const glm::vec4& fallback) const {
        glm::vec4 value = fallback;
        for (int component = 0; component < std::min(components, 4); ++component)
            value[component] = Component(element, component);
        return value;
    }

    // Appends every element as a `Vector` (glm::vec2/3/4), reading up to its width of components
    // and taking the rest from `fallback`. The caller reserves `target`; tightly packed floats of
    // the same width are copied as one block.
    template <typename Vector>
    void AppendTo(std::vector<Vector>& target, const glm::vec4& fallback) const {
        constexpr int width = Vector::length();
        // Components past the target's width are left out, and a narrower accessor leaves the rest
        // of the target alone.
        const int read = std::min(components, width);
        // One value serves all elements: the loops overwrite just the first `read` components, so
        // the others hold the fallback's from start to end.
        Vector value{fallback};
        // An accessor without data has zeros for the components it declares, while those it lacks
        // still come from the fallback. A 3-component colour read into four with a fallback of 1
        // gives (0, 0, 0, 1).
        if (!base) {
            for (int component = 0; component < read; ++component) value[component] = 0.0f;
            target.insert(target.end(), count, value);
            return;
        }
        // Interleaved data has a larger stride and takes the element loop below, as do integers
        // and accessors of another width. When these conditions hold, the bytes already lie as the
        // target's elements do.
        if (componentType == FLOAT && components == width && stride == sizeof(Vector)) {
            // Reserved by the caller, so this grows in place; the copy goes in as one block.
            if (reinterpret_cast<std::uintptr_t>(base) % alignof(Vector) == 0) {
                // Straight from the buffer: no pass that fills the new elements first.
                const auto* first = reinterpret_cast<const Vector*>(base);
                target.insert(target.end(), first, first + count);
                return;
            }
            // The source is not aligned for the vector type, so reading it through such a pointer
            // would be undefined; its bytes are copied into elements made beforehand instead.
            const std::size_t first = target.size();
            target.resize(first + count);
            std::memcpy(static_cast<void*>(target.data() + first), base, count * sizeof(Vector));
            return;
        }
        // The type is chosen once, outside both loops, so the inner loop is compiled for one
        // stored type.
        WithStoredType(componentType, [&]<typename Stored>() {
            for (std::size_t element = 0; element < count; ++element) {
                const std::uint8_t* at = base + element * stride;
                for (int component = 0; component < read; ++component)
                    value[component] =
                        ReadComponent<Stored>(at + component * sizeof(Stored), normalized);
                target.push_back(value);
            }
        });
    }

    // Appends every element of an unsigned integer scalar accessor plus `offset`, refusing one at
    // or past `limit`; false when one was (what was appended so far stays).
    bool AppendIndicesTo(std::vector<std::uint32_t>& target, std::uint32_t limit,
                         std::uint32_t offset = 0) const {
        // Without data the indices are all 0, so each becomes `offset`. Index 0 needs one vertex
        // to point at, hence the refusal when there are indices and the limit is 0.
        if (!base) {
            if (count > 0 && limit == 0) return false;
            target.insert(target.end(), count, offset);
            return true;
        }
        // WithStoredType compiles this for each stored type, signed and floating ones included.
        // The constexpr branch gives those a body that returns the same type, though ConvertMesh
        // turns them away before it calls.
        auto append = [&]<typename Stored>() {
            if constexpr (std::is_integral_v<Stored> && std::is_unsigned_v<Stored>) {
                for (std::size_t element = 0; element < count; ++element) {
                    Stored value;
                    std::memcpy(&value, base + element * stride, sizeof(Stored));
                    // Compared before the offset is added, because the limit is the primitive's
                    // own vertex count. With 4 vertices at offset 10, index 3 is stored as 13 and
                    // index 4 is refused.
                    if (std::uint32_t(value) >= limit) return false;
                    target.push_back(std::uint32_t(value) + offset);
                }
                return true;
            } else {
                ENGINE_ASSERT(false, "indices are checked to be unsigned integers first");
                return false;
            }
        };
        return WithStoredType(componentType, append);
    }
};

// Converts one parsed document, once. The JSON and the binary bytes are referred to, not copied,
// so both must outlive it. The Read methods fill `source` and the Convert methods fill `model`
// from it; the first failure ends the run and the partly built model goes with the converter.
class Converter {
public:
    // `binary` is the GLB's BIN chunk (none for glTF text), which the first buffer may use.
    Converter(const json& root, std::optional<std::span<const std::uint8_t>> binary,
              const ImportLimits& limits)
        : root(root), binary(binary), limits(limits) {}

    // The order of the calls carries the checks: buffer views are tested against buffers, and
    // images against buffer views, as they are read. All reading ends before converting starts,
    // since a node may refer to a mesh that comes later in the file. Materials are converted
    // before meshes because a primitive's material index is tested against the finished list, and
    // scenes and clips need the finished nodes.
    Result<ParsedModel> Run() {
        ENGINE_TRY(ReadHeader());
        ENGINE_TRY(ReadBuffers());
        ENGINE_TRY(ReadAccessors());
        ENGINE_TRY(ReadImagesAndMaterials());
        ENGINE_TRY(ReadMeshes());
        ENGINE_TRY(ReadNodesAndScenes());
        ENGINE_TRY(ReadAnimations());

        // The node trees first: what the scene will become is counted before any image is
        // decoded or mesh read.
        ENGINE_TRY(ConvertNodes());
        ENGINE_TRY(ConvertScenes());
        // Stands in for primitives that name no material; Instantiate puts it wherever a slot is
        // -1.
        model.defaultMaterial = std::make_shared<render::Material>("Default");
        ENGINE_TRY(ConvertMaterials());
        ENGINE_TRY(ConvertMeshes());
        ENGINE_TRY(ConvertClips());
        // The move has to be spelled out: a member, unlike a local variable, would be copied on
        // return. It leaves `model` emptied, so a second run on the same converter would not start
        // clean.
        return std::move(model);
    }

private:
    // The version, and the extensions the file says cannot be read without: checked first, so a
    // compressed file is refused for what it is rather than for the accessors it leaves empty.
    Status ReadHeader() {
        // glTF makes asset.version mandatory, so its absence shows that the JSON is some other
        // kind of document.
        const json* asset = ENGINE_TRY(ObjectMember(root, "asset", "The glTF"));
        if (!asset || !asset->contains("version"))
            return Failure("The glTF does not parse: it has no asset version.");
        const json* required = ENGINE_TRY(ListMember(root, "extensionsRequired", "The glTF"));
        if (required) {
            for (const json& extension : *required) {
                // An entry that is not text counts as unsupported instead of being skipped.
                // Extensions that a file merely uses, without requiring them, are not looked at
                // here.
                const bool supported =
                    extension.is_string() && std::find(SUPPORTED_REQUIRED_EXTENSIONS.begin(),
                                                       SUPPORTED_REQUIRED_EXTENSIONS.end(),
                                                       extension.get_ref<const std::string&>()) !=
                                                 SUPPORTED_REQUIRED_EXTENSIONS.end();
                if (!supported) {
                    return Failure("The glTF requires the extension " + ExtensionName(extension) +
                                   ", which is not supported.");
                }
            }
        }
        return Ok();
    }

    // Every buffer carries its bytes inside the file, and every buffer view lies inside its
    // buffer.
    Status ReadBuffers() {
        ENGINE_TRY(ForEachObject(
            root, "buffers", "Buffer", [&](const json& buffer, const std::string& name) -> Status {
                // Held as a Result rather than unwrapped at once, so that an absent length and one
                // of the wrong kind both give the same short message.
                auto length = UnsignedMember(buffer, "byteLength", name, std::nullopt);
                if (!length) return Failure(name + " has no valid byteLength.");
                const std::string uri = ENGINE_TRY(TextMember(buffer, "uri", name));
                std::span<const std::uint8_t> data;
                if (!uri.empty()) {
                    // Files are not opened from here: a URI that is not a data URI would need a
                    // folder to start from, and the import gets nothing but bytes or text.
                    if (!IsDataUri(uri))
                        return Failure(name +
                                       " refers to an external file; only embedded data is read.");
                    auto decoded = DecodeDataUri(uri);
                    if (!decoded) return Failure(name + " has a data URI that does not decode.");
                    source.decodedBuffers.push_back(std::move(*decoded));
                    // The span is taken from the vector in its final place in the list, after the
                    // move. Its heap storage stays put when further buffers are added.
                    data = source.decodedBuffers.back();
                } else if (binary && source.buffers.empty()) {
                    // A GLB's binary chunk belongs to the first buffer, and just when that buffer
                    // has no URI; a later buffer without one fails as having no data. For a GLB
                    // that lacks the chunk the span is empty, so a buffer with a byteLength above
                    // 0 fails the size test below.
                    data = *binary;
                } else {
                    return Failure(name + " has no data.");
                }
                if (data.size() < *length)
                    return Failure(name + " is shorter than its byteLength.");
                // Cut to the declared length: a GLB chunk may end in padding bytes, and the buffer
                // views are measured against what the buffer declares, not against the chunk.
                source.buffers.push_back(data.first(*length));
                return Ok();
            }));
        return ForEachObject(
            root, "bufferViews", "Buffer view",
            [&](const json& view, const std::string& name) -> Status {
                // The four results are tested together to give one message. An absent buffer index
                // shows as -1 and an absent stride as 0.
                auto buffer = IndexMember(view, "buffer", name);
                auto offset = UnsignedMember(view, "byteOffset", name, 0);
                auto length = UnsignedMember(view, "byteLength", name, std::nullopt);
                auto stride = UnsignedMember(view, "byteStride", name, 0);
                if (!buffer || *buffer < 0 || !offset || !length || !stride)
                    return Failure(name + " is malformed.");
                if (std::size_t(*buffer) >= source.buffers.size())
                    return Failure(name + " names a buffer that does not exist.");
                const std::uint64_t size = source.buffers[std::size_t(*buffer)].size();
                // Compared by subtraction so that huge numbers cannot overflow a sum. The offset
                // is tested first, which keeps the difference from wrapping: in a buffer of 100
                // bytes, offset 60 leaves room for a length of 40.
                if (*offset > size || *length > size - *offset)
                    return Failure(name + " lies outside its buffer.");
                // glTF allows strides from 4 to 252. The upper bound also matters to View, whose
                // product of stride and count stays far from overflow because of it.
                if (*stride != 0 && (*stride < 4 || *stride > 252))
                    return Failure(name + " has a byteStride out of range.");
                source.bufferViews.push_back({std::size_t(*buffer), *offset, *length, *stride});
                return Ok();
            });
    }

    // Reads the members and checks their kinds. Whether the elements fit their buffer view waits
    // for View, which knows the size of an element.
    Status ReadAccessors() {
        return ForEachObject(
            root, "accessors", "Accessor",
            [&](const json& from, const std::string& name) -> Status {
                Document::Accessor accessor;
                accessor.bufferView = ENGINE_TRY(IndexMember(from, "bufferView", name));
                accessor.byteOffset = ENGINE_TRY(UnsignedMember(from, "byteOffset", name, 0));
                accessor.count = ENGINE_TRY(UnsignedMember(from, "count", name, std::nullopt));
                // Not a true index, but the same kind of number. An absent one becomes -1, for
                // which ComponentSize returns 0, so View refuses the accessor.
                accessor.componentType = ENGINE_TRY(IndexMember(from, "componentType", name));
                accessor.type = ENGINE_TRY(TextMember(from, "type", name));
                if (const auto normalized = from.find("normalized"); normalized != from.end()) {
                    if (!normalized->is_boolean())
                        return Failure(name + " has a \"normalized\" that is not a bool.");
                    accessor.normalized = normalized->get<bool>();
                }
                accessor.sparse = from.contains("sparse");
                source.accessors.push_back(std::move(accessor));
                return Ok();
            });
    }

    // Images come before textures and textures before materials, the order in which each refers to
    // the last. Only the image's buffer view is checked here; texture and image indices are
    // checked by TextureOf, when a material uses them.
    Status ReadImagesAndMaterials() {
        ENGINE_TRY(ForEachObject(
            root, "images", "Image", [&](const json& from, const std::string& name) -> Status {
                Document::Image image;
                const int view = ENGINE_TRY(IndexMember(from, "bufferView", name));
                // Image indexes the buffer views without a test of its own, so the test has to
                // stay here.
                if (view >= 0 && std::size_t(view) >= source.bufferViews.size())
                    return Failure(name + " names a buffer view that does not exist.");
                image.bufferView = view;
                const std::string uri = ENGINE_TRY(TextMember(from, "uri", name));
                if (!uri.empty()) {
                    if (!IsDataUri(uri)) {
                        return Failure(name +
                                       " refers to an external file; only embedded data is read.");
                    }
                    auto decoded = DecodeDataUri(uri);
                    if (!decoded) return Failure(name + " has a data URI that does not decode.");
                    image.bytes = std::move(*decoded);
                }
                source.images.push_back(std::move(image));
                return Ok();
            }));
        ENGINE_TRY(ForEachObject(
            root, "textures", "Texture", [&](const json& from, const std::string& name) -> Status {
                // A texture may lack a source; the -1 then leaves the material without that
                // texture instead of failing the file.
                source.textures.push_back(ENGINE_TRY(IndexMember(from, "source", name)));
                return Ok();
            }));
        return ForEachObject(root, "materials", "Material",
                             [&](const json& from, const std::string& name) -> Status {
                                 Document::Material material;
                                 material.name = ENGINE_TRY(TextMember(from, "name", name));
                                 ENGINE_TRY(ReadMaterial(from, name, material));
                                 source.materials.push_back(std::move(material));
                                 return Ok();
                             });
    }

    // Writes over the record's defaults with what the file gives. Without a pbrMetallicRoughness
    // object its factors stay at 1 and its texture at -1, which are glTF's defaults.
    static Status ReadMaterial(const json& from, const std::string& name,
                               Document::Material& material) {
        if (const json* pbr = ENGINE_TRY(ObjectMember(from, "pbrMetallicRoughness", name))) {
            material.baseColorFactor = ENGINE_TRY(NumbersMember(*pbr, "baseColorFactor", name, 4));
            material.baseColorTexture = ENGINE_TRY(TextureMember(*pbr, "baseColorTexture", name));
            material.metallicFactor = ENGINE_TRY(NumberMember(*pbr, "metallicFactor", name, 1.0));
            material.roughnessFactor = ENGINE_TRY(NumberMember(*pbr, "roughnessFactor", name, 1.0));
        }
        // Read as an object here, not through TextureMember, since the normal texture carries its
        // scale next to its index.
        if (const json* normal = ENGINE_TRY(ObjectMember(from, "normalTexture", name))) {
            material.normalTexture = ENGINE_TRY(IndexMember(*normal, "index", name));
            material.normalScale = ENGINE_TRY(NumberMember(*normal, "scale", name, 1.0));
        }
        std::string mode = ENGINE_TRY(TextMember(from, "alphaMode", name));
        // An absent mode leaves the record's OPAQUE in place. Checking the text against the three
        // known modes here lets ConvertMaterials treat whatever is not MASK or BLEND as opaque.
        if (!mode.empty()) {
            if (mode != "OPAQUE" && mode != "MASK" && mode != "BLEND")
                return Failure(name + " has an unknown \"alphaMode\".");
            material.alphaMode = std::move(mode);
        }
        material.alphaCutoff = ENGINE_TRY(NumberMember(from, "alphaCutoff", name, 0.5));
        if (const auto sided = from.find("doubleSided"); sided != from.end()) {
            if (!sided->is_boolean())
                return Failure(name + " has a \"doubleSided\" that is not a bool.");
            material.doubleSided = sided->get<bool>();
        }
        return Ok();
    }

    Status ReadMeshes() {
        return ForEachObject(
            root, "meshes", "Mesh", [&](const json& from, const std::string& name) -> Status {
                Document::Mesh mesh;
                mesh.name = ENGINE_TRY(TextMember(from, "name", name));
                const json* primitives = ENGINE_TRY(ListMember(from, "primitives", name));
                // The list itself is mandatory, but it may be empty: such a mesh is kept, without
                // vertices or sub-meshes, so that the mesh indices of nodes stay right.
                if (!primitives) return Failure(name + " has no primitives.");
                for (const json& element : *primitives) {
                    if (!element.is_object())
                        return Failure(name + " has a primitive that is not an object.");
                    Document::Primitive primitive;
                    // A primitive without attributes is let through with an empty map, and
                    // ConvertMesh then reports that it has no positions.
                    const json* attributes = ENGINE_TRY(ObjectMember(element, "attributes", name));
                    if (attributes) {
                        for (const auto& [attribute, accessor] : attributes->items()) {
                            // Attribute names are free, so this walks what is there instead of
                            // asking for known keys. The bounds are those of IndicesMember.
                            if (!accessor.is_number_integer() || accessor.get<std::int64_t>() < 0 ||
                                accessor.get<std::int64_t>() > std::numeric_limits<int>::max()) {
                                return Failure(name + " has an attribute that is not an index.");
                            }
                            primitive.attributes[attribute] = int(accessor.get<std::int64_t>());
                        }
                    }
                    primitive.indices = ENGINE_TRY(IndexMember(element, "indices", name));
                    primitive.material = ENGINE_TRY(IndexMember(element, "material", name));
                    const std::uint64_t mode =
                        ENGINE_TRY(UnsignedMember(element, "mode", name, TRIANGLES));
                    // Mapped to -1 before the cast, as the number in the file may be larger than
                    // an int holds. Mode 7, for example, becomes -1.
                    primitive.mode = mode > TRIANGLE_FAN ? -1 : int(mode);
                    mesh.primitives.push_back(std::move(primitive));
                }
                source.meshes.push_back(std::move(mesh));
                return Ok();
            });
    }

    Status ReadNodesAndScenes() {
        const json* nodes = ENGINE_TRY(ListMember(root, "nodes", "The glTF"));
        // Charged from the length of the list, before a record is made for any node. At 1024 bytes
        // each, 1,048,576 nodes use up the budget of 2^30 bytes by themselves.
        if (nodes) ENGINE_TRY(Spend(std::uint64_t(nodes->size()) * NODE_BYTES));
        ENGINE_TRY(ForEachObject(
            root, "nodes", "Node", [&](const json& from, const std::string& name) -> Status {
                Document::Node node;
                node.name = ENGINE_TRY(TextMember(from, "name", name));
                node.mesh = ENGINE_TRY(IndexMember(from, "mesh", name));
                // Child indices cannot be tested yet, because a child may come later in the list;
                // ConvertNodes tests them against the full list.
                node.children = ENGINE_TRY(IndicesMember(from, "children", name));
                node.matrix = ENGINE_TRY(NumbersMember(from, "matrix", name, 16));
                node.translation = ENGINE_TRY(NumbersMember(from, "translation", name, 3));
                node.rotation = ENGINE_TRY(NumbersMember(from, "rotation", name, 4));
                node.scale = ENGINE_TRY(NumbersMember(from, "scale", name, 3));
                source.nodes.push_back(std::move(node));
                return Ok();
            }));
        ENGINE_TRY(ForEachObject(
            root, "scenes", "Scene", [&](const json& from, const std::string& name) -> Status {
                std::string text = ENGINE_TRY(TextMember(from, "name", name));
                // Whether these nodes exist and are roots is settled by CountSceneObjects, once
                // the parents are known.
                std::vector<int> roots = ENGINE_TRY(IndicesMember(from, "nodes", name));
                source.scenes.push_back({std::move(text), std::move(roots)});
                return Ok();
            }));
        source.defaultScene = ENGINE_TRY(IndexMember(root, "scene", "The glTF"));
        return Ok();
    }

    Status ReadAnimations() {
        return ForEachObject(
            root, "animations", "Animation",
            [&](const json& from, const std::string& name) -> Status {
                Document::Animation animation;
                animation.name = ENGINE_TRY(TextMember(from, "name", name));
                const json* channels = ENGINE_TRY(ListMember(from, "channels", name));
                const json* samplers = ENGINE_TRY(ListMember(from, "samplers", name));
                // Goes over both lists first, so that the two loops below can take each element as
                // an object. An absent list is allowed and leaves the animation without channels
                // or samplers.
                for (const json* list : {channels, samplers}) {
                    if (!list) continue;
                    for (const json& element : *list) {
                        if (!element.is_object())
                            return Failure(name +
                                           " has a channel or sampler that is not an object.");
                    }
                }
                if (channels) {
                    for (const json& element : *channels) {
                        Document::Channel channel;
                        channel.sampler = ENGINE_TRY(IndexMember(element, "sampler", name));
                        const json* target = ENGINE_TRY(ObjectMember(element, "target", name));
                        // The target object is mandatory, but its node is not: a channel without
                        // one is read with node -1 and dropped later.
                        if (!target) return Failure(name + " has a channel without a target.");
                        channel.node = ENGINE_TRY(IndexMember(*target, "node", name));
                        channel.path = ENGINE_TRY(TextMember(*target, "path", name));
                        animation.channels.push_back(std::move(channel));
                    }
                }
                if (samplers) {
                    for (const json& element : *samplers) {
                        Document::Sampler sampler;
                        sampler.input = ENGINE_TRY(IndexMember(element, "input", name));
                        sampler.output = ENGINE_TRY(IndexMember(element, "output", name));
                        sampler.interpolation =
                            ENGINE_TRY(TextMember(element, "interpolation", name));
                        animation.samplers.push_back(std::move(sampler));
                    }
                }
                source.animations.push_back(std::move(animation));
                return Ok();
            });
    }

    // Accounts for `bytes` more of the model in memory; fails past the limit.
    Status Spend(std::uint64_t bytes) {
        // `spent` stays at or below the limit, so the subtraction cannot wrap, and comparing with
        // what is left avoids a sum that could. With 900 MiB spent, a further 124 MiB still
        // passes. Nothing is handed back: the budget covers the whole import.
        if (bytes > MAX_MODEL_BYTES || bytes > MAX_MODEL_BYTES - spent)
            return Failure("The model is too large to load.");
        spent += bytes;
        return Ok();
    }

    // The sign is tested as well as the size, so the -1 of an absent index counts as out of range.
    static bool InRange(int index, std::size_t size) {
        return index >= 0 && std::size_t(index) < size;
    }

    // Locates an accessor's elements, checking every index, offset, stride and count first.
    Result<AccessorView> View(int index) {
        // Built ahead of the checks because each message below needs it. An absent index reads as
        // "Accessor -1", for instance when a sampler has no input.
        const std::string name = "Accessor " + std::to_string(index);
        if (!InRange(index, source.accessors.size())) return Failure(name + " does not exist.");
        const Document::Accessor& accessor = source.accessors[std::size_t(index)];
        if (accessor.sparse) return Failure(name + " is sparse, which is not supported.");
        const int componentSize = ComponentSize(accessor.componentType);
        const int components = ComponentCount(accessor.type);
        if (componentSize <= 0 || components <= 0 || components > 16) {
            return Failure(name + " has an unknown component type or element type.");
        }
        AccessorView view;
        view.count = accessor.count;
        view.componentType = accessor.componentType;
        view.components = components;
        view.normalized = accessor.normalized;
        // The bytes one element covers, without any gap after it: 3 floats make 12.
        const std::size_t elementSize = std::size_t(componentSize) * std::size_t(components);
        if (accessor.bufferView < 0) {
            // No view: the elements are zeros. Refuse absurd counts, which would only cost memory.
            if (accessor.count > (std::size_t(1) << 20)) return Failure(name + " is too large.");
            return view;
        }
        if (!InRange(accessor.bufferView, source.bufferViews.size())) {
            return Failure(name + " names a buffer view that does not exist.");
        }
        const Document::BufferView& bufferView =
            source.bufferViews[std::size_t(accessor.bufferView)];
        // Buffer views were checked against their buffers when read.
        const std::span<const std::uint8_t> data = source.buffers[bufferView.buffer];
        // A view without a stride packs its elements tightly, so the distance between them is the
        // element's own size.
        const std::size_t stride = bufferView.byteStride ? bufferView.byteStride : elementSize;
        if (stride < elementSize)
            return Failure(name + "'s elements overlap (stride below element size).");
        if (accessor.count > 0) {
            // count <= byteLength keeps the products below from overflowing (stride <= 252).
            if (accessor.count > bufferView.byteLength ||
                accessor.byteOffset > bufferView.byteLength) {
                return Failure(name + " lies outside its buffer view.");
            }
            // The last element needs its own bytes, not a full stride. With offset 4, stride 16, 3
            // elements of 12 bytes, the end is 4 + 16 * 2 + 12 = 48, so a buffer view of 48 bytes
            // is enough.
            const std::uint64_t end = std::uint64_t(accessor.byteOffset) +
                                      std::uint64_t(stride) * (accessor.count - 1) + elementSize;
            if (end > bufferView.byteLength)
                return Failure(name + " lies outside its buffer view.");
        }
        // Two offsets add up: that of the view inside its buffer and that of the accessor inside
        // its view. The first was checked when the view was read, the second just above for an
        // accessor that has elements.
        view.base = data.data() + bufferView.byteOffset + accessor.byteOffset;
        view.stride = stride;
        return view;
    }

    // Decoded once per image; none (with a warning) when the image does not decode.
    Result<std::shared_ptr<av::Texture>> Image(int index) {
        // Images that failed are kept in the map as null, so an image shared by several materials
        // is charged once and warned about once. The caller, TextureOf, has checked the index.
        if (auto found = textures.find(index); found != textures.end()) return found->second;
        std::shared_ptr<av::Texture> texture;
        const Document::Image& image = source.images[std::size_t(index)];
        std::span<const std::uint8_t> bytes{image.bytes.data(), image.bytes.size()};
        // Replaces the bytes of a data URI if there are any: the buffer view goes first.
        if (image.bufferView >= 0) {
            // Its view was checked when the image was read.
            const Document::BufferView& view = source.bufferViews[std::size_t(image.bufferView)];
            bytes = {};
            if (view.byteLength > 0)
                bytes = {source.buffers[view.buffer].data() + view.byteOffset, view.byteLength};
        }
        // Accounted for from the header before decoding; bytes whose header does not read are
        // refused by the decoder as well.
        const Result<av::ImageSize> size = av::Texture::DeclaredSize(bytes);
        if (size) {
            // With each side at 2^30 or less, width * height * 4 is at most 2^62, which fits in 64
            // bits. Without this a huge declared size could wrap to a small charge.
            if (size->width > MAX_MODEL_BYTES || size->height > MAX_MODEL_BYTES)
                return Failure("The model is too large to load.");
            // Four bytes per pixel: an image of 1024 by 1024 is charged 4 MiB, whatever its
            // compressed size.
            ENGINE_TRY(Spend(size->width * size->height * 4));
            texture = av::Texture::Decode(bytes);
        }
        // A broken image does not refuse the model. It leaves a null texture and a warning, with
        // the reason added when not even the header could be read; going over the budget, in
        // contrast, is an error.
        if (!texture) {
            model.warnings.push_back("Image " + std::to_string(index) + " does not decode" +
                                     (size ? "." : ": " + size.ErrorText()));
        }
        textures.emplace(index, texture);
        return texture;
    }

    // Materials are added in file order without gaps, so an index in the file is also the index in
    // model.materials. Images are decoded from here on demand, so one that no material uses is not
    // decoded.
    Status ConvertMaterials() {
        for (std::size_t index = 0; index < source.materials.size(); ++index) {
            const Document::Material& from = source.materials[index];
            auto material = std::make_shared<render::Material>(
                from.name.empty() ? "Material_" + std::to_string(index) : from.name);
            const auto& factor = from.baseColorFactor;
            // The factor has four numbers or none. With none, the material keeps its own starting
            // colour.
            if (factor.size() == 4) {
                material->baseColor = glm::vec4(float(factor[0]), float(factor[1]),
                                                float(factor[2]), float(factor[3]));
            }
            material->baseColorTexture = ENGINE_TRY(TextureOf(index, from.baseColorTexture));
            material->normalTexture = ENGINE_TRY(TextureOf(index, from.normalTexture));
            material->normalScale = float(from.normalScale);
            // Both factors are brought into 0 to 1, glTF's range for them: 1.5 becomes 1. The
            // normal scale and the alpha cutoff are taken as they are.
            material->metallic = float(std::clamp(from.metallicFactor, 0.0, 1.0));
            material->roughness = float(std::clamp(from.roughnessFactor, 0.0, 1.0));
            material->alphaMode = from.alphaMode == "MASK"    ? render::AlphaMode::Mask
                                  : from.alphaMode == "BLEND" ? render::AlphaMode::Blend
                                                              : render::AlphaMode::Opaque;
            material->alphaCutoff = float(from.alphaCutoff);
            material->doubleSided = from.doubleSided;
            model.materials.push_back(std::move(material));
        }
        return Ok();
    }

    // The decoded image of material `materialIndex`'s texture `textureIndex`; none for -1 or a
    // texture without an image.
    Result<std::shared_ptr<av::Texture>> TextureOf(std::size_t materialIndex, int textureIndex) {
        // Having no texture is a success with an empty pointer, apart from an index that leads
        // nowhere, which fails.
        if (textureIndex < 0) return std::shared_ptr<av::Texture>();
        if (!InRange(textureIndex, source.textures.size())) {
            return Failure("Material " + std::to_string(materialIndex) +
                           " names a texture that does not exist.");
        }
        // A material names a texture and the texture names an image, so there are two lists to go
        // through and both indices are tested.
        const int imageIndex = source.textures[std::size_t(textureIndex)];
        if (imageIndex < 0) return std::shared_ptr<av::Texture>();
        if (!InRange(imageIndex, source.images.size())) {
            return Failure("Texture " + std::to_string(textureIndex) +
                           " names an image that does not exist.");
        }
        return Image(imageIndex);
    }

    // The memory the meshes will take, from the accessors' counts alone, before anything is read.
    Status SpendOnMeshes() {
        // An index that leads nowhere counts as 0 here. The budget is not the place to report it:
        // View fails on it with a proper message when the mesh is converted.
        auto count = [&](int accessor) -> std::uint64_t {
            return InRange(accessor, source.accessors.size())
                       ? source.accessors[std::size_t(accessor)].count
                       : 0;
        };
        for (const Document::Mesh& mesh : source.meshes) {
            for (const Document::Primitive& primitive : mesh.primitives) {
                std::uint64_t vertices = 0;
                std::uint64_t vertexBytes = 0;
                for (const auto& [attribute, accessor] : primitive.attributes) {
                    // The number of vertices is that of the positions; ConvertMesh demands the
                    // same of the other attributes. The product is formed after the loop because
                    // the map's order puts COLOR_0 and NORMAL before POSITION.
                    if (attribute == "POSITION") vertices = count(accessor);
                    if (attribute == "POSITION" || attribute == "NORMAL" ||
                        attribute == "TEXCOORD_0" || attribute == "COLOR_0") {
                        // Sixteen bytes is the size of four floats, an upper bound for the
                        // attributes read, so the charge may be above what they really take.
                        vertexBytes += 16;
                    }
                }
                // Up to three list indices per strip or fan index, four bytes each.
                const std::uint64_t indices =
                    primitive.indices >= 0 ? count(primitive.indices) : vertices;
                // Bounding both counts first keeps the sum below from overflowing. 1000 vertices
                // with positions and normals and 3000 indices are charged 1000 * 32 + 3000 * 12 =
                // 68,000 bytes.
                if (vertices > MAX_MODEL_BYTES || indices > MAX_MODEL_BYTES)
                    return Failure("The model is too large to load.");
                ENGINE_TRY(Spend(vertices * vertexBytes + indices * 12));
            }
        }
        return Ok();
    }

    Status ConvertMeshes() {
        // Charged for all meshes before the first is built, so a model over the budget is refused
        // without allocating its vertices.
        ENGINE_TRY(SpendOnMeshes());
        for (std::size_t index = 0; index < source.meshes.size(); ++index)
            ENGINE_TRY(ConvertMesh(index));
        return Ok();
    }

    // Reserves the mesh's lists for all its primitives at once, from their accessors' counts
    // (already charged to the budget), so that large meshes are not copied as they grow. Strips
    // and fans are reserved as lists of the same length; they grow past that if need be.
    void ReserveVertices(const Document::Mesh& from, bool normals, bool uvs, bool colors,
                         render::Mesh& mesh) const {
        // Counts 0 for an index that leads nowhere, as in SpendOnMeshes; ConvertMesh reports it.
        auto count = [&](int accessor) -> std::size_t {
            return InRange(accessor, source.accessors.size())
                       ? source.accessors[std::size_t(accessor)].count
                       : 0;
        };
        std::size_t vertices = 0, indices = 0;
        for (const Document::Primitive& primitive : from.primitives) {
            const auto position = primitive.attributes.find("POSITION");
            const std::size_t primitiveVertices =
                position == primitive.attributes.end() ? 0 : count(position->second);
            vertices += primitiveVertices;
            // A primitive without an index list gets one made up, with an entry for each vertex.
            indices += primitive.indices >= 0 ? count(primitive.indices) : primitiveVertices;
        }
        // Besides saving copies, this is the room that AppendTo expects its caller to have
        // reserved. Optional lists are reserved just when one of the mesh's primitives has the
        // attribute, and otherwise stay empty.
        mesh.positions.reserve(vertices);
        if (normals) mesh.normals.reserve(vertices);
        if (uvs) mesh.uvs.reserve(vertices);
        if (colors) mesh.colors.reserve(vertices);
        mesh.indices.reserve(indices);
        // Has to follow the reserves: the advice is about an address range, and a list that grew
        // afterwards would move elsewhere.
        auto advise = [](const auto& list) {
            HugePages::Advise(list.data(), list.capacity() * sizeof(list[0]));
        };
        advise(mesh.positions);
        advise(mesh.normals);
        advise(mesh.uvs);
        advise(mesh.colors);
        advise(mesh.indices);
    }

    // Joins the primitives of a mesh into one set of vertex lists and one index list, with a
    // sub-mesh for each primitive. As each primitive counts its vertices from 0, its indices are
    // moved up by the number of vertices already there. The attribute lists stay as long as the
    // positions, or empty when no primitive has the attribute.
    Status ConvertMesh(std::size_t meshIndex) {
        const Document::Mesh& from = source.meshes[meshIndex];
        auto mesh = std::make_shared<render::Mesh>();
        mesh->name = from.name.empty() ? "Mesh_" + std::to_string(meshIndex) : from.name;
        ParsedModel::MeshEntry entry;
        // Found out before the loop, because a primitive that lacks an attribute has to be filled
        // up even when the first one to have it comes later.
        bool anyNormals = false, anyUvs = false, anyColors = false;
        for (const auto& primitive : from.primitives) {
            anyNormals = anyNormals || primitive.attributes.count("NORMAL");
            anyUvs = anyUvs || primitive.attributes.count("TEXCOORD_0");
            anyColors = anyColors || primitive.attributes.count("COLOR_0");
        }
        ReserveVertices(from, anyNormals, anyUvs, anyColors, *mesh);
        for (std::size_t primitiveIndex = 0; primitiveIndex < from.primitives.size();
             ++primitiveIndex) {
            const Document::Primitive& primitive = from.primitives[primitiveIndex];
            const std::string name = "Primitive " + std::to_string(primitiveIndex) + " of mesh " +
                                     std::to_string(meshIndex);
            const auto position = primitive.attributes.find("POSITION");
            if (position == primitive.attributes.end()) return Failure(name + " has no positions.");
            const AccessorView positions = ENGINE_TRY(View(position->second));
            if (positions.components != 3) return Failure(name + ": positions are not 3-vectors.");
            const std::size_t vertexCount = positions.count;
            // Where this primitive's vertices begin in the joined lists; also the offset for its
            // indices.
            const std::size_t firstVertex = mesh->positions.size();
            // Ensures that the highest index plus the offset still fits in 32 bits, so the
            // additions further down cannot wrap.
            if (vertexCount > std::numeric_limits<std::uint32_t>::max() - firstVertex) {
                return Failure(name + " has too many vertices.");
            }

            positions.AppendTo(mesh->positions, glm::vec4(0.0f));
            // Goes over the vertices just added, not the whole list again. A single NaN or
            // infinity would spoil the bounds computed at the end.
            for (std::size_t vertex = firstVertex; vertex < mesh->positions.size(); ++vertex) {
                const glm::vec3& value = mesh->positions[vertex];
                if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
                    return Failure(name + " has a position that is not a finite number.");
                }
            }
            auto readAttribute = [&](const char* attribute, int components, auto& target,
                                     const glm::vec4& fallback, bool wanted) -> Status {
                const auto found = primitive.attributes.find(attribute);
                if (found == primitive.attributes.end()) {
                    // Another primitive of the mesh has this attribute, so this one gets the
                    // fallback for its vertices. With 4 vertices here and 3 with normals in the
                    // next primitive, 4 zero normals go in now and 3 read ones later, 7 in all
                    // like the positions. The positions must therefore be appended first.
                    if (wanted)
                        target.resize(
                            mesh->positions.size(),
                            typename std::decay_t<decltype(target)>::value_type(fallback));
                    return Ok();
                }
                const AccessorView view = ENGINE_TRY(View(found->second));
                // A different count would shift the attribute against the positions, for this
                // primitive and for those after it.
                if (view.count != vertexCount)
                    return Failure(name + ": " + attribute + " and positions differ in count.");
                // `components` is the least that is needed; up to four are accepted. Colours may
                // thus have three components, and their alpha then comes from the fallback.
                if (view.components < components || view.components > 4) {
                    return Failure(name + ": " + attribute + " has the wrong element type.");
                }
                view.AppendTo(target, fallback);
                return Ok();
            };
            // The fallbacks used where a primitive lacks the attribute are zero normals, zero
            // texture coordinates and opaque white colours.
            ENGINE_TRY(readAttribute("NORMAL", 3, mesh->normals, glm::vec4(0.0f), anyNormals));
            ENGINE_TRY(readAttribute("TEXCOORD_0", 2, mesh->uvs, glm::vec4(0.0f), anyUvs));
            ENGINE_TRY(readAttribute("COLOR_0", 3, mesh->colors, glm::vec4(1.0f), anyColors));

            render::SubMesh subMesh;
            // Noted before any index is added. The end of the primitive is found by comparing the
            // list's size with it.
            subMesh.indexStart = static_cast<std::uint32_t>(mesh->indices.size());
            const auto offset = std::uint32_t(firstVertex);
            // Points, lines and triangles with their own indices are read once, straight into
            // the mesh's list, and cut to whole ones; the other forms are rebuilt as lists.
            const std::size_t group = primitive.mode == TRIANGLES ? 3
                                      : primitive.mode == LINES   ? 2
                                      : primitive.mode == POINTS  ? 1
                                                                  : 0;
            // Scratch for the forms that have to be rebuilt and for primitives without an index
            // list; its indices still count from the primitive's own first vertex.
            std::vector<std::uint32_t> indices;
            if (primitive.indices >= 0) {
                const AccessorView view = ENGINE_TRY(View(primitive.indices));
                // Leaves the three unsigned types, the ones AppendIndicesTo can read.
                if (view.components != 1 || view.componentType == FLOAT ||
                    view.componentType == BYTE || view.componentType == SHORT) {
                    return Failure(name + ": indices are not unsigned integers.");
                }
                // Either the mesh's own list gets the indices with the offset added at once, or
                // the scratch list gets them without it and the offset is added when the rebuilt
                // list is copied. So each index is moved exactly once.
                std::vector<std::uint32_t>& into = group > 0 ? mesh->indices : indices;
                if (group == 0) indices.reserve(view.count);
                if (!view.AppendIndicesTo(into, std::uint32_t(vertexCount),
                                          group > 0 ? offset : 0)) {
                    return Failure(name + " has an index past its vertices.");
                }
            } else {
                // Vertices without an index list are taken in order, 0, 1, 2 and so on, and pass
                // through the switch below like an index list that was read.
                indices.resize(vertexCount);
                for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
                    indices[vertex] = std::uint32_t(vertex);
            }
            if (primitive.indices >= 0 && group > 0) {
                // Counts this primitive's own indices, so that cutting an incomplete group cannot
                // touch those of the one before. Eight indices of triangles are cut by 8 % 3 = 2
                // to six.
                const std::size_t read = mesh->indices.size() - subMesh.indexStart;
                mesh->indices.resize(mesh->indices.size() - read % group);
                subMesh.topology = primitive.mode == TRIANGLES ? render::Topology::Triangles
                                   : primitive.mode == LINES   ? render::Topology::Lines
                                                               : render::Topology::Points;
            } else {
                std::vector<std::uint32_t> list;
                switch (primitive.mode) {
                    case POINTS:
                        subMesh.topology = render::Topology::Points;
                        list = std::move(indices);
                        break;
                    case LINES:
                        subMesh.topology = render::Topology::Lines;
                        list = std::move(indices);
                        // An odd last index has no partner and is dropped.
                        list.resize(list.size() - list.size() % 2);
                        break;
                    case LINE_LOOP:
                    case LINE_STRIP:
                        subMesh.topology = render::Topology::Lines;
                        // Each index after the first makes a line with the one before it: a, b, c,
                        // d become ab, bc, cd. Fewer than two indices give no line.
                        for (std::size_t at = 1; at < indices.size(); ++at) {
                            list.push_back(indices[at - 1]);
                            list.push_back(indices[at]);
                        }
                        // Closes the loop from the last point to the first. With two points that
                        // line would just repeat the one already there.
                        if (primitive.mode == LINE_LOOP && indices.size() > 2) {
                            list.push_back(indices.back());
                            list.push_back(indices.front());
                        }
                        break;
                    // The three triangle forms leave the topology as a SubMesh starts out, while
                    // the point and line forms set theirs.
                    case TRIANGLES:
                        list = std::move(indices);
                        list.resize(list.size() - list.size() % 3);
                        break;
                    case TRIANGLE_STRIP:
                        // Each index from the third on makes a triangle with the two before it.
                        // Neighbours in a strip face opposite ways, so the last two corners are
                        // swapped in every second one: 0, 1, 2, 3 become (0, 1, 2) and (1, 3, 2).
                        for (std::size_t at = 2; at < indices.size(); ++at) {
                            const bool even = at % 2 == 0;
                            list.push_back(indices[at - 2]);
                            list.push_back(even ? indices[at - 1] : indices[at]);
                            list.push_back(even ? indices[at] : indices[at - 1]);
                        }
                        break;
                    case TRIANGLE_FAN:
                        // All triangles share the first index, put last here, which keeps the
                        // winding: 0, 1, 2, 3 become (1, 2, 0) and (2, 3, 0).
                        for (std::size_t at = 2; at < indices.size(); ++at) {
                            list.push_back(indices[at - 1]);
                            list.push_back(indices[at]);
                            list.push_back(indices[0]);
                        }
                        break;
                    // Reached for the -1 that ReadMeshes stores for a mode it does not know.
                    default:
                        return Failure(name + " has an unknown mode.");
                }
                // The rebuilt lists still count from the primitive's first vertex; here they are
                // moved to the mesh's numbering.
                for (std::uint32_t index : list) mesh->indices.push_back(index + offset);
            }
            // Taken from the list's final size, after cutting and rebuilding, and so not the count
            // in the file.
            subMesh.indexCount =
                static_cast<std::uint32_t>(mesh->indices.size() - subMesh.indexStart);
            mesh->subMeshes.push_back(subMesh);

            // An absent material is fine and stays -1. The test uses the converted materials, so
            // ConvertMaterials must have run.
            if (primitive.material >= 0 && !InRange(primitive.material, model.materials.size())) {
                return Failure(name + " names a material that does not exist.");
            }
            // One slot for each sub-mesh, in the same order; Instantiate fills the renderer's
            // materials from it position by position.
            entry.materialSlots.push_back(primitive.material);
        }
        mesh->RecalculateBounds();
        entry.mesh = std::move(mesh);
        model.meshes.push_back(std::move(entry));
        return Ok();
    }

    Status ConvertNodes() {
        // -1 marks a node without a parent. The scene steps use this list to tell roots from
        // children.
        parents.assign(source.nodes.size(), -1);
        for (std::size_t index = 0; index < source.nodes.size(); ++index) {
            const Document::Node& from = source.nodes[index];
            const std::string name = "Node " + std::to_string(index);
            ParsedModel::Node node;
            node.name = from.name.empty() ? "Node_" + std::to_string(index) : from.name;
            if (from.mesh >= 0 && !InRange(from.mesh, source.meshes.size())) {
                return Failure(name + " names a mesh that does not exist.");
            }
            node.mesh = from.mesh;
            for (int child : from.children) {
                if (!InRange(child, source.nodes.size()))
                    return Failure(name + " names a child that does not exist.");
                // Gives each node at most one parent: a child listed twice, under two nodes or
                // under itself, is refused. A longer ring such as 1 under 2 under 1 passes, but
                // none of its nodes is a root, and counting and building both start from roots, so
                // neither walk enters it.
                if (parents[std::size_t(child)] != -1 || child == int(index)) {
                    return Failure("Node " + std::to_string(child) + " has more than one parent.");
                }
                parents[std::size_t(child)] = int(index);
                node.children.push_back(child);
            }
            if (from.matrix.size() == 16) {
                glm::mat4 matrix;
                for (int element = 0; element < 16; ++element) {
                    // The file lists the matrix column by column, and glm addresses it as
                    // [column][row]. Element 13 goes to column 3, row 1, which is the y of the
                    // translation.
                    matrix[element / 4][element % 4] =
                        static_cast<float>(from.matrix[std::size_t(element)]);
                }
                // glm::decompose needs places for these two as well; a node has no use for them,
                // so they are dropped.
                glm::vec3 skew;
                glm::vec4 perspective;
                if (!glm::decompose(matrix, node.scale, node.rotation, node.translation, skew,
                                    perspective)) {
                    return Failure(name + " has a matrix that is not a transform.");
                }
            } else {
                // Parts that are absent keep the values a ParsedModel::Node starts with.
                if (from.translation.size() == 3) {
                    node.translation =
                        glm::vec3(float(from.translation[0]), float(from.translation[1]),
                                  float(from.translation[2]));
                }
                if (from.rotation.size() == 4) {
                    // glTF stores x, y, z, w while glm's constructor takes w first, hence element
                    // 3 in front. Normalised because the file's numbers may be rounded, and a
                    // rotation must have unit length.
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
            // The numbers were read as doubles, and one such as 1e39 is beyond a float's range, so
            // the test is made on the floats after conversion. It covers both ways of giving the
            // transform.
            if (!finite(node.translation) || !finite(node.scale) ||
                !std::isfinite(node.rotation.w) ||
                !finite(glm::vec3(node.rotation.x, node.rotation.y, node.rotation.z))) {
                return Failure(name + " has a transform that is not finite.");
            }
            // Nodes keep their position in the file, so the indices in children, scenes and
            // channels remain valid for model.nodes.
            model.nodes.push_back(std::move(node));
        }
        return Ok();
    }

    // The objects a scene becomes: its root object and, for every node it lists, that node's
    // tree, counted again for each listing, since each is built anew. Each tree is walked once
    // (its nodes, depth and size are checked then), so a file that lists one large root many
    // times costs a walk of its list, not of the list times the tree. The count saturates just
    // past the limit, so it cannot overflow.
    Result<std::uint64_t> CountSceneObjects(const std::vector<int>& roots,
                                            const std::string& name) {
        // Starts at 1 for the object that holds the scene. A root with a tree of 3 nodes, listed
        // twice, gives 1 + 3 + 3 = 7.
        std::uint64_t objects = 1;
        for (int root : roots) {
            if (!InRange(root, model.nodes.size()))
                return Failure(name + " names a node that does not exist.");
            // This is also what makes the walk below end: from a node without a parent, with one
            // parent at most for each of the others, no node can be reached twice.
            if (parents[std::size_t(root)] != -1)
                return Failure(name + " names a node that is not a root.");
            // A reference into the list, so the walk's count is remembered for later listings and
            // scenes. A walked tree counts at least its root, which is why 0 can stand for not
            // walked yet.
            std::uint64_t& tree = treeObjects[std::size_t(root)];
            if (tree == 0) {
                // An explicit stack instead of recursion, so a deep tree cannot exhaust the call
                // stack before its depth is tested. The root has depth 1, which lets 1024 levels
                // pass and refuses the next.
                std::vector<std::pair<int, std::size_t>> pending{{root, 1}};
                while (!pending.empty()) {
                    const auto [node, depth] = pending.back();
                    pending.pop_back();
                    if (depth > MAX_NODE_DEPTH) return Failure(name + " is nested too deeply.");
                    ++tree;
                    for (int child : model.nodes[std::size_t(node)].children)
                        pending.emplace_back(child, depth + 1);
                }
            }
            objects = std::min(objects + tree, limits.maxObjects + 1);
        }
        return objects;
    }

    // Only the main scene is built, so only its count meets the object limit; the instances past
    // each tree's first are charged to the memory budget as well, like the nodes themselves.
    Status SpendOnMainScene(std::uint64_t objects, const std::vector<int>& roots) {
        // Also sorts out saturated counts, which are one above the limit. Past this test the count
        // is exact.
        if (objects > limits.maxObjects) {
            return Failure("The model has more than " + std::to_string(limits.maxObjects) +
                           " objects (a node listed or reached again counts again).");
        }
        // What the scene would come to if each listed tree were built once, plus the scene's root
        // object.
        std::uint64_t distinct = 1;
        std::vector<bool> counted(model.nodes.size(), false);
        for (int root : roots) {
            if (counted[std::size_t(root)]) continue;
            counted[std::size_t(root)] = true;
            distinct += treeObjects[std::size_t(root)];
        }
        // ReadNodesAndScenes has charged each node once, so just the repeats are left. A tree of 3
        // nodes listed twice has 7 objects, 4 of them distinct, and is charged 3 * 1024 = 3072
        // bytes more.
        ENGINE_TRY(Spend((objects - distinct) * NODE_BYTES));
        model.objectCount = objects;
        return Ok();
    }

    Status ConvertScenes() {
        // Needs the finished nodes and their parents, so it has to follow ConvertNodes. The counts
        // are shared by all scenes of the file.
        treeObjects.assign(model.nodes.size(), 0);
        std::vector<std::uint64_t> sceneObjects;
        for (std::size_t index = 0; index < source.scenes.size(); ++index) {
            const Document::Scene& from = source.scenes[index];
            // Each scene is checked, including those that will not be built, so a broken one
            // refuses the file even when it is not the main scene.
            sceneObjects.push_back(
                ENGINE_TRY(CountSceneObjects(from.nodes, "Scene " + std::to_string(index))));
            model.scenes.push_back({from.name, from.nodes});
        }
        // The scene the file names comes first, then the first in the list. A named scene that
        // does not exist is an error rather than a reason to fall back.
        if (source.defaultScene >= 0) {
            if (!InRange(source.defaultScene, model.scenes.size()))
                return Failure("The file's scene does not exist.");
            model.mainScene = source.defaultScene;
        } else if (!model.scenes.empty()) {
            model.mainScene = 0;
        }
        if (model.mainScene >= 0) {
            const auto main = std::size_t(model.mainScene);
            return SpendOnMainScene(sceneObjects[main], model.scenes[main].nodes);
        }
        // A file without scenes shows all nodes that have no parent. Instantiate picks the same
        // nodes by the same rule, so what is counted here is what it builds.
        std::vector<int> roots;
        for (std::size_t node = 0; node < parents.size(); ++node) {
            if (parents[node] == -1) roots.push_back(int(node));
        }
        const std::uint64_t objects = ENGINE_TRY(CountSceneObjects(roots, "The node tree"));
        return SpendOnMainScene(objects, roots);
    }

    // Each animation becomes a clip, even when its channels were all skipped, so clips and
    // animations keep the same order and number.
    Status ConvertClips() {
        for (std::size_t index = 0; index < source.animations.size(); ++index) {
            const Document::Animation& from = source.animations[index];
            const std::string name = "Animation " + std::to_string(index);
            ParsedModel::Clip clip;
            clip.name = from.name.empty() ? "Animation_" + std::to_string(index) : from.name;
            for (const Document::Channel& channelFrom : from.channels) {
                if (channelFrom.node < 0) continue;  // nothing to animate
                if (!InRange(channelFrom.node, model.nodes.size())) {
                    return Failure(name + " animates a node that does not exist.");
                }
                ParsedModel::Channel channel;
                channel.node = channelFrom.node;
                if (channelFrom.path == "translation") {
                    channel.channel.property = AnimatedProperty::Translation;
                } else if (channelFrom.path == "rotation") {
                    channel.channel.property = AnimatedProperty::Rotation;
                } else if (channelFrom.path == "scale") {
                    channel.channel.property = AnimatedProperty::Scale;
                } else {
                    continue;  // morph weights and extensions are not animated here
                }
                // Tested after the skips above, so a channel that is not animated here cannot
                // refuse the file through its sampler.
                if (!InRange(channelFrom.sampler, from.samplers.size())) {
                    return Failure(name + " names a sampler that does not exist.");
                }
                const Document::Sampler& sampler = from.samplers[std::size_t(channelFrom.sampler)];
                if (sampler.interpolation.empty() || sampler.interpolation == "LINEAR") {
                    channel.channel.interpolation = Interpolation::Linear;
                } else if (sampler.interpolation == "STEP") {
                    channel.channel.interpolation = Interpolation::Step;
                } else if (sampler.interpolation == "CUBICSPLINE") {
                    channel.channel.interpolation = Interpolation::CubicSpline;
                } else {
                    return Failure(name + " has an unknown interpolation.");
                }
                const AccessorView input = ENGINE_TRY(View(sampler.input));
                const AccessorView output = ENGINE_TRY(View(sampler.output));
                // At least one key is required, so a channel that reaches the clip has a first and
                // a last value to hold outside its time range.
                if (input.components != 1 || input.count == 0)
                    return Failure(name + ": key times are not a list of numbers.");
                const bool rotation = channel.channel.property == AnimatedProperty::Rotation;
                // A rotation is a quaternion with four numbers; translation and scale have three.
                if (output.components != (rotation ? 4 : 3))
                    return Failure(name + ": key values have the wrong type.");
                // A cubic spline stores an in-tangent, the value and an out-tangent for each key,
                // so 5 keys need 15 values.
                const std::size_t perKey =
                    channel.channel.interpolation == Interpolation::CubicSpline ? 3 : 1;
                if (output.count != input.count * perKey)
                    return Failure(name + ": key times and values differ in count.");
                // Charged before the lists grow: four bytes for a time and sixteen for a value,
                // which is stored as four floats. Ten linear keys cost 40 + 160 = 200 bytes.
                ENGINE_TRY(
                    Spend(std::uint64_t(input.count) * 4 + std::uint64_t(output.count) * 16));
                // Lower than any finite time, so the first key passes whatever its time is. Equal
                // times are accepted as well, matching the rule that key times do not decrease.
                float previous = -std::numeric_limits<float>::infinity();
                for (std::size_t key = 0; key < input.count; ++key) {
                    const auto time = static_cast<float>(input.Component(key, 0));
                    if (!std::isfinite(time) || time < previous)
                        return Failure(name + ": key times are not in order.");
                    previous = time;
                    channel.channel.times.push_back(time);
                }
                for (std::size_t value = 0; value < output.count; ++value) {
                    // Three-component values get a w of 1. Tangents of a cubic spline pass through
                    // here too and are held to the same test for finite numbers.
                    const glm::vec4 read = output.Vector(value, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
                    if (!std::isfinite(read.x) || !std::isfinite(read.y) ||
                        !std::isfinite(read.z) || !std::isfinite(read.w)) {
                        return Failure(name + ": a key value is not a finite number.");
                    }
                    channel.channel.values.push_back(read);
                }
                clip.channels.push_back(std::move(channel));
            }
            model.clips.push_back(std::move(clip));
        }
        return Ok();
    }

    // Belongs to Parse, which keeps it alive until Run returns.
    const json& root;
    // Not set for glTF text; set but empty for a GLB without a binary chunk.
    std::optional<std::span<const std::uint8_t>> binary;
    ImportLimits limits;
    Document source;
    ParsedModel model;
    // The parent of each node, -1 for a root. Filled by ConvertNodes and read by the scene steps.
    std::vector<int> parents;
    // The objects of each root's tree, its own included; 0 until the tree is walked.
    std::vector<std::uint64_t> treeObjects;
    // From image index to decoded texture, null for an image that did not decode.
    std::map<int, std::shared_ptr<av::Texture>> textures;
    // Bytes charged through Spend so far, at most MAX_MODEL_BYTES.
    std::uint64_t spent = 0;
};

std::string ParserError(std::string_view error) {
    return "The glTF does not parse: " + std::string(error.empty() ? "unknown error" : error);
}

// The JSON is checked for depth, then parsed once; everything after works on that one document.
Result<ParsedModel> Parse(std::string_view text,
                          std::optional<std::span<const std::uint8_t>> binary,
                          const ImportLimits& limits) {
    // Must come before json::parse: the limit protects that parser, and whatever walks its result,
    // from nesting too deep for the stack.
    ENGINE_TRY(CheckNesting(text));
    // The outer handler turns other exceptions, such as running out of memory or a JSON access of
    // the wrong kind, into a failure, so callers have one way to learn of errors. The inner one
    // gives syntax errors a message of their own.
    try {
        json root;
        try {
            root = json::parse(text);
        } catch (const json::parse_error& error) {
            return Failure(ParserError(error.what()));
        }
        // Text such as [] or 3 is valid JSON but has no members to look up.
        if (!root.is_object()) return Failure(ParserError("its JSON is not an object"));
        return Converter(root, binary, limits).Run();
    } catch (const std::exception& exception) {
        return Failure(std::string("The glTF could not be read: ") + exception.what());
    }
}

}  // namespace

Result<ParsedModel> GltfImporter::ParseGlb(std::span<const std::uint8_t> bytes,
                                           const ImportLimits& limits) {
    // The header is twelve bytes: magic, version and total length, four bytes each.
    if (bytes.size() < 12) return Failure("The GLB is too short for its header.");
    if (ReadLittleEndian32(bytes.data()) != GLB_MAGIC) return Failure("The data is not GLB.");
    const std::uint32_t version = ReadLittleEndian32(bytes.data() + 4);
    if (version != 2) return Failure("The GLB has version " + std::to_string(version) + ", not 2.");
    // Widened to 64 bits so that the sums with chunk lengths below cannot wrap.
    const std::uint64_t length = ReadLittleEndian32(bytes.data() + 8);
    // A declared length below the real size is accepted: the walk ends there, and bytes after it
    // are ignored.
    if (length > bytes.size()) {
        return Failure("The GLB is truncated: it declares " + std::to_string(length) +
                       " bytes and holds " + std::to_string(bytes.size()) + ".");
    }
    // Walk the chunks: each must lie inside the declared length; the first is the JSON.
    std::uint64_t offset = 12;
    std::string_view json;
    std::optional<std::span<const std::uint8_t>> binary;
    while (offset < length) {
        if (length - offset < 8) return Failure("The GLB ends inside a chunk header.");
        const std::uint64_t chunkLength = ReadLittleEndian32(bytes.data() + offset);
        const std::uint32_t chunkType = ReadLittleEndian32(bytes.data() + offset + 4);
        // At least 8 bytes are left at this point, so the subtraction cannot go below zero.
        if (chunkLength > length - offset - 8)
            return Failure("A GLB chunk's length runs past the end of the file.");
        const std::uint8_t* chunk = bytes.data() + offset + 8;
        // Just the first chunk starts right after the header, at 12, so the offset itself tells
        // which one this is.
        if (offset == 12) {
            if (chunkType != GLB_CHUNK_JSON) return Failure("The GLB's first chunk is not JSON.");
            // The text stays where it is in `bytes`, as does the binary chunk, so the input must
            // live until parsing is done.
            json = std::string_view(reinterpret_cast<const char*>(chunk), chunkLength);
        } else if (chunkType == GLB_CHUNK_BIN) {
            // Chunks of an unknown type take neither branch and are skipped, as glTF asks of
            // readers.
            if (binary) return Failure("The GLB has more than one binary chunk.");
            binary = std::span<const std::uint8_t>(chunk, chunkLength);
        }
        // Eight bytes of header, then the data. A JSON chunk of 100 bytes at offset 12 puts the
        // next chunk at 120; padding is part of a chunk's length, so nothing is rounded up.
        offset += 8 + chunkLength;
    }
    // True for a file that ends right after its header as well as for a JSON chunk of length 0.
    if (json.empty()) return Failure("The GLB has no JSON chunk.");
    // A GLB without a binary chunk still reads its buffers from data URIs only.
    if (!binary) binary = std::span<const std::uint8_t>();
    return Parse(json, binary, limits);
}

// There is no binary chunk to fall back on, so a buffer without a data URI fails.
Result<ParsedModel> GltfImporter::ParseGltfText(std::string_view text, const ImportLimits& limits) {
    return Parse(text, std::nullopt, limits);
}

WorkerJob<Result<ParsedModel>> GltfImporter::ParseGlbAsync(std::vector<std::uint8_t> bytes,
                                                           WorkerPool& pool,
                                                           const ImportLimits& limits) {
    // The bytes move into the job and the limits are copied, so the job depends on nothing of the
    // caller's, which may be gone by the time it runs. ParseGlb's views into the bytes stay valid
    // because the job owns them until it returns.
    return pool.Run([bytes = std::move(bytes), limits] { return ParseGlb(bytes, limits); });
}

WorkerJob<Result<ParsedModel>> GltfImporter::ParseGltfTextAsync(std::string text, WorkerPool& pool,
                                                                const ImportLimits& limits) {
    // Owns its text for the same reason: ParseGltfText takes a view, which has to stay valid while
    // the worker reads.
    return pool.Run([text = std::move(text), limits] { return ParseGltfText(text, limits); });
}

// Builds the main scene under one new root object and binds the clips to the objects made. The
// indices in the model are used without a test, so it has to be one that parsing returned. The
// model is not changed, and one model can be built several times, with the copies sharing meshes
// and materials.
ImportedScene GltfImporter::Instantiate(World& world, const ParsedModel& model,
                                        SceneObject* parent) {
    ImportedScene imported;
    std::vector<int> roots;
    // Kept when the model has no scene or its scene has no name.
    std::string rootName = "Scene";
    if (model.mainScene >= 0) {
        const ParsedModel::Scene& scene = model.scenes[std::size_t(model.mainScene)];
        roots = scene.nodes;
        if (!scene.name.empty()) rootName = scene.name;
    } else {
        // Without a scene, the roots are the nodes that no node lists as a child, the same choice
        // that ConvertScenes counted.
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
    // The object made for each node, null for nodes outside the main scene. A node that is built
    // more than once keeps the last object here, and the clips animate that one.
    std::vector<SceneObject*> objects(model.nodes.size(), nullptr);
    // Depth first with an explicit stack, children in file order.
    std::vector<std::pair<int, SceneObject*>> pending;
    // Pushed in reverse because the stack gives back the last entry first: with roots 0 and 1, 1
    // goes in, then 0, and 0 is built first.
    for (auto node = roots.rbegin(); node != roots.rend(); ++node)
        pending.emplace_back(*node, &root);
    while (!pending.empty()) {
        const auto [index, under] = pending.back();
        pending.pop_back();
        const ParsedModel::Node& node = model.nodes[std::size_t(index)];
        // The parent exists by now, since children are pushed after their parent's object has been
        // made.
        SceneObject& object = world.CreateObject(node.name, under);
        object.transform.localPosition = node.translation;
        object.transform.localRotation = node.rotation;
        object.transform.localScale = node.scale;
        objects[std::size_t(index)] = &object;
        if (node.mesh >= 0) {
            const ParsedModel::MeshEntry& entry = model.meshes[std::size_t(node.mesh)];
            // Nodes that name the same mesh share it; the vertices are not copied.
            object.AddComponent<render::MeshFilter>().mesh = entry.mesh;
            auto& renderer = object.AddComponent<render::MeshRenderer>();
            // In the order of the mesh's sub-meshes, so that each finds its material at its own
            // position.
            for (int slot : entry.materialSlots) {
                renderer.materials.push_back(slot >= 0 ? model.materials[std::size_t(slot)]
                                                       : model.defaultMaterial);
            }
        }
        // In reverse for the same reason as the roots. A node's children are built before its next
        // sibling, as they lie on top of it in the stack.
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            pending.emplace_back(*child, &object);
        }
    }

    // Has to follow the node loop, because the channels are bound to the objects it made.
    for (const ParsedModel::Clip& parsed : model.clips) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = parsed.name;
        for (const ParsedModel::Channel& channel : parsed.channels) {
            SceneObject* target = objects[std::size_t(channel.node)];
            if (!target) continue;  // a node outside the main scene
            // A copy, so the model's channel stays unbound and another call can bind it to other
            // objects.
            AnimationChannel bound = channel.channel;
            bound.target = target;
            clip->channels.push_back(std::move(bound));
        }
        // Added even when none of its channels found a target, so the clips keep the order and
        // number they have in the model.
        imported.clips.push_back(std::move(clip));
    }
    // A model without animations gets no Animation component, and imported.animation is then left
    // as it started.
    if (!imported.clips.empty()) {
        auto& animation = root.AddComponent<Animation>();
        // AddClip replaces a clip of the same name, so of two clips named alike the component
        // keeps the later one, while imported.clips holds both.
        for (const auto& clip : imported.clips) animation.AddClip(clip, clip->name);
        // The first clip is the default one. As playAutomatically starts out true, it plays when
        // the component starts unless the caller turns that off before.
        animation.clip = imported.clips.front();
        imported.animation = &animation;
    }
    return imported;
}

}  // namespace engine::gltf
