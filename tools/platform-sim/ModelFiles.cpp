/*
 * Builds glTF test models in memory and writes them to a folder, recording id, extension and size
 * for each written file. Plain cubes pair the fixed 168-byte layout of CubeBuffer with the JSON of
 * CubeDocument, while the animated and multi-material models collect their data in a
 * BufferBuilder, whose returned accessor indices are put into the JSON. Binary models end in
 * PackGlb; the text form embeds its buffer as base64. Generate runs all the builders and stops at
 * the first failed write, and Find and PathOf then look up the entries it recorded. Geometry and
 * JSON must agree on offsets, counts and bounds, so change them together.
 */
#include "tools/platform-sim/ModelFiles.h"

#include "tools/platform-sim/PackGlb.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace platformsim {
namespace {

// One row of the cube table. Generate joins the id and extension into the file name and picks the
// GLB or text builder by the extension.
struct CubeSpec {
    const char* fileId;
    const char* extension;
    // Full edge length; the builders halve it, so 0.3 gives corners at -0.15 and 0.15.
    float side;
};

// Largest sides that show each band of the headset's tabletop rule.
constexpr std::array<CubeSpec, 8> CUBES = {{
    {"vistrium-cube-030", ".glb", 0.3f},
    {"vistrium-cube-050", ".glb", 0.5f},
    {"vistrium-cube-070", ".glb", 0.7f},
    {"vistrium-cube-090", ".glb", 0.9f},
    {"vistrium-cube-100", ".glb", 1.0f},
    {"vistrium-cube-200", ".glb", 2.0f},
    {"vistrium-cube-text-060", ".gltf", 0.6f},
    {"vistrium-cube-text-040", ".gltf", 0.4f},
}};
constexpr const char* LARGE_MODEL = "vistrium-large";
constexpr const char* ANIMATED_MODEL = "vistrium-animated";
constexpr const char* MATERIALS_MODEL = "vistrium-materials";
constexpr const char* BROKEN_MODEL = "vistrium-broken";
constexpr const char* INSTANCED_MODEL = "vistrium-instanced";
// The hostile instancing model: its scene lists one root this many times, and the root has this
// many leaves, so 29 KB of file would be 9 million objects if each listing were built.
constexpr int INSTANCED_LISTINGS = 3000;

// Copies the values' memory as it stands, so the output has the host's byte order; glTF buffers
// are little-endian.
void Append(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

// Positions then indices of the cube: 96 + 72 bytes.
std::string CubeBuffer(float side) {
    std::string buffer;
    float half = side / 2.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner number choose the sign of x, y and z. Corner 5 is
        // binary 101, which gives (+half, -half, +half). The index list below depends on this
        // numbering.
        float position[3] = {corner & 1 ? half : -half, corner & 2 ? half : -half,
                             corner & 4 ? half : -half};
        Append(buffer, position, sizeof position);
    }
    const std::uint16_t indices[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    Append(buffer, indices, sizeof indices);
    return buffer;
}

// Describes the bytes of CubeBuffer: positions at offset 0, indices at 96. `side` must be the one
// the buffer was made with, because the accessor's min and max come from it. `bufferLength` is the
// whole buffer, including padding and alignment bytes.
nlohmann::json CubeDocument(float side, std::uint64_t bufferLength, std::uint64_t paddingBytes) {
    float half = side / 2.0f;
    nlohmann::json views = nlohmann::json::array(
        {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 96}, {"target", 34962}},
         {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 72}, {"target", 34963}}});
    // Added only when there is padding, since glTF allows no view of zero length. It starts at
    // 168, where the 96 + 72 bytes of geometry end, and no accessor refers to it.
    if (paddingBytes > 0)
        views.push_back({{"buffer", 0}, {"byteOffset", 168}, {"byteLength", paddingBytes}});
    return {
        {"asset", {{"version", "2.0"}, {"generator", "platform-sim"}}},
        {"scene", 0},
        {"scenes", {{{"name", "Cube"}, {"nodes", {0}}}}},
        {"nodes", {{{"name", "Cube"}, {"mesh", 0}}}},
        {"meshes",
         {{{"name", "Cube"},
           {"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 8},
           {"type", "VEC3"},
           {"min", {-half, -half, -half}},
           {"max", {half, half, half}}},
          {{"bufferView", 1}, {"componentType", 5123}, {"count", 36}, {"type", "SCALAR"}}}},
        {"bufferViews", views},
        {"buffers", {{{"byteLength", bufferLength}}}},
    };
}

// Turns each three bytes into four characters of six bits, and fills up the last group with '='.
// The 168 bytes of a cube make 56 full groups, so 224 characters and no '='.
std::string Base64(const std::string& bytes) {
    static constexpr char TABLE[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t index = 0;
    // Adding to the index, not subtracting from the size, keeps the unsigned arithmetic from
    // wrapping on inputs shorter than two bytes.
    for (; index + 2 < bytes.size(); index += 3) {
        // The casts to unsigned stop a byte above 127 from being sign-extended over the bits of
        // its neighbours.
        std::uint32_t triple = (std::uint8_t(bytes[index]) << 16) |
                               (std::uint8_t(bytes[index + 1]) << 8) |
                               std::uint8_t(bytes[index + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += TABLE[(triple >> shift) & 63];
    }
    std::size_t rest = bytes.size() - index;
    // One byte left over gives two characters and "==", two bytes give three characters and "=".
    if (rest > 0) {
        std::uint32_t triple = std::uint8_t(bytes[index]) << 16;
        if (rest == 2) triple |= std::uint8_t(bytes[index + 1]) << 8;
        out += TABLE[(triple >> 18) & 63];
        out += TABLE[(triple >> 12) & 63];
        out += rest == 2 ? TABLE[(triple >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Replaces an existing file. A stream that fails to open stays in its failed state, so the write
// does nothing and the result is false.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

// A binary buffer built up view by view, with the document's views and accessors beside it.
class BufferBuilder {
public:
    // Appends `count` values of `components` floats as one view and one accessor; its index.
    int Floats(const std::vector<float>& values, int components, const char* type,
               bool withBounds) {
        int view = View(values.data(), values.size() * sizeof(float));
        nlohmann::json accessor = {{"bufferView", view},
                                   {"componentType", 5126},
                                   {"count", values.size() / components},
                                   {"type", type}};
        // glTF requires bounds on position accessors and on the key times of animations, so
        // callers ask for them there. At least one complete element must be present, as the first
        // one seeds both limits.
        if (withBounds) {
            std::vector<float> low(values.begin(), values.begin() + components);
            std::vector<float> high = low;
            for (std::size_t index = 0; index < values.size(); ++index) {
                // Values are interleaved, so the remainder names the component: value 7 of a VEC3
                // list is the y of the third element.
                std::size_t component = index % components;
                low[component] = std::min(low[component], values[index]);
                high[component] = std::max(high[component], values[index]);
            }
            accessor["min"] = low;
            accessor["max"] = high;
        }
        accessors.push_back(std::move(accessor));
        return static_cast<int>(accessors.size() - 1);
    }
    // Appends the indices as one view and one accessor and returns the accessor's index, numbered
    // in the same sequence as those from Floats.
    int Indices(const std::vector<std::uint16_t>& values) {
        int view = View(values.data(), values.size() * sizeof(std::uint16_t));
        accessors.push_back({{"bufferView", view},
                             {"componentType", 5123},
                             {"count", values.size()},
                             {"type", "SCALAR"}});
        return static_cast<int>(accessors.size() - 1);
    }

    // Adds buffers, views and accessors to `document` and gives the GLB bytes.
    std::string Glb(nlohmann::json document) const {
        // The document arrives without these three keys, or has them replaced. The accessor
        // indices already used in its meshes and samplers refer to the array set here, so it must
        // come from the same builder.
        document["accessors"] = accessors;
        document["bufferViews"] = views;
        document["buffers"] = {{{"byteLength", bytes.size()}}};
        return PackGlb(document.dump(), bytes);
    }

private:
    // Records the offset before appending and the length without the filler. Zeros then bring the
    // next view to a multiple of four: three indices take 6 bytes at offset 0, and the following
    // view starts at 8.
    int View(const void* data, std::size_t size) {
        views.push_back({{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}});
        Append(bytes, data, size);
        while (bytes.size() % 4 != 0) bytes.push_back('\0');
        return static_cast<int>(views.size() - 1);
    }

    std::string bytes;
    // Explicit arrays, because a default json value is null and would be written as such if
    // nothing were added.
    nlohmann::json views = nlohmann::json::array();
    nlohmann::json accessors = nlohmann::json::array();
};

// Eight corners in the same bit order as CubeBuffer, as 24 floats. CUBE_INDICES fits a cube of any
// side made here.
std::vector<float> CubePositions(float side) {
    std::vector<float> positions;
    float half = side / 2.0f;
    for (int corner = 0; corner < 8; ++corner) {
        positions.push_back(corner & 1 ? half : -half);
        positions.push_back(corner & 2 ? half : -half);
        positions.push_back(corner & 4 ? half : -half);
    }
    return positions;
}

// The cube's twelve triangles, two a face, faces in the order -z, +z, -y, +y, -x, +x, each
// counter-clockwise seen from outside, as glTF winds front faces.
const std::vector<std::uint16_t> CUBE_INDICES = {0, 3, 1, 0, 2, 3, 4, 7, 6, 4, 5, 7,
                                                 0, 5, 4, 0, 1, 5, 2, 7, 3, 2, 6, 7,
                                                 0, 6, 2, 0, 4, 6, 1, 7, 5, 1, 3, 7};

// A negative material leaves the key out, so the primitive gets glTF's default material; 0 is a
// real index and is written.
nlohmann::json Primitive(int positions, int indices, int material = -1) {
    nlohmann::json primitive = {{"attributes", {{"POSITION", positions}}}, {"indices", indices}};
    if (material >= 0) primitive["material"] = material;
    return primitive;
}

// `sampler` counts within the channel's own animation, which is why each single-channel clip below
// passes 0, while `node` counts in the document's node list.
nlohmann::json Channel(int sampler, int node, const char* path) {
    return {{"sampler", sampler}, {"target", {{"node", node}, {"path", path}}}};
}

// Both arguments are accessor indices: key times, then one value for each time.
nlohmann::json Sampler(int input, int output) {
    return {{"input", input}, {"output", output}, {"interpolation", "LINEAR"}};
}

}  // namespace

std::string MakeAnimatedGlb() {
    BufferBuilder buffer;
    int basePositions = buffer.Floats(CubePositions(0.4f), 3, "VEC3", true);
    // Base and arm can share one index accessor, because both list their corners in the same
    // order.
    int armPositions = buffer.Floats(CubePositions(0.2f), 3, "VEC3", true);
    int indices = buffer.Indices(CUBE_INDICES);
    // Spin turns the arm a quarter round the vertical in 1 s; Lift raises it in 0.8 s from
    // 0.35 m (above where it rests, so its first frame shows); Grow swells the base in 1.2 s from
    // 0.8 of its size, so its first frame shows as a scale.
    int spinTimes = buffer.Floats({0.0f, 1.0f}, 1, "SCALAR", true);
    // Quaternions in x, y, z, w order: first no rotation, then sin 45° and cos 45° in y and w,
    // which is 90° about y.
    int spinValues = buffer.Floats({0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.70710677f, 0.0f, 0.70710677f},
                                   4, "VEC4", false);
    int liftTimes = buffer.Floats({0.0f, 0.8f}, 1, "SCALAR", true);
    int liftValues = buffer.Floats({0.0f, 0.35f, 0.0f, 0.0f, 0.6f, 0.0f}, 3, "VEC3", false);
    int growTimes = buffer.Floats({0.0f, 0.6f, 1.2f}, 1, "SCALAR", true);
    int growValues =
        buffer.Floats({0.8f, 0.8f, 0.8f, 1.3f, 1.3f, 1.3f, 1.1f, 1.1f, 1.1f}, 3, "VEC3", false);
    // Channels address nodes by position: 1 is the base, 2 the arm, so reordering the nodes would
    // animate the wrong part. The arm's rest height of 0.3 is half the base (0.2) plus half the
    // arm (0.1), which sets it on top.
    nlohmann::json document = {
        {"asset", {{"version", "2.0"}, {"generator", "platform-sim"}}},
        {"scene", 0},
        {"scenes", {{{"name", "Machine"}, {"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Machine"}, {"children", {1, 2}}},
          {{"name", "Base"}, {"mesh", 0}},
          {{"name", "Arm"}, {"mesh", 1}, {"translation", {0.0f, 0.3f, 0.0f}}}}},
        {"meshes",
         {{{"name", "Base"}, {"primitives", {Primitive(basePositions, indices)}}},
          {{"name", "Arm"}, {"primitives", {Primitive(armPositions, indices)}}}}},
        {"animations",
         {{{"name", "Spin"},
           {"channels", {Channel(0, 2, "rotation")}},
           {"samplers", {Sampler(spinTimes, spinValues)}}},
          {{"name", "Lift"},
           {"channels", {Channel(0, 2, "translation")}},
           {"samplers", {Sampler(liftTimes, liftValues)}}},
          {{"name", "Grow"},
           {"channels", {Channel(0, 1, "scale")}},
           {"samplers", {Sampler(growTimes, growValues)}}}}},
    };
    return buffer.Glb(std::move(document));
}

std::string MakeMultiMaterialGlb() {
    BufferBuilder buffer;
    int positions = buffer.Floats(CubePositions(0.5f), 3, "VEC3", true);
    // Two faces to each primitive, each primitive its own material.
    std::vector<int> faces;
    for (int part = 0; part < 3; ++part) {
        // Twelve indices are two faces of two triangles: part 0 takes the z faces, part 1 the y
        // faces and part 2 the x faces. All three parts share one position accessor.
        faces.push_back(buffer.Indices(std::vector<std::uint16_t>(
            CUBE_INDICES.begin() + part * 12, CUBE_INDICES.begin() + (part + 1) * 12)));
    }
    int lidPositions = buffer.Floats(CubePositions(0.1f), 3, "VEC3", true);
    auto material = [](const char* name, float red, float green, float blue) {
        return nlohmann::json{
            {"name", name},
            {"pbrMetallicRoughness", {{"baseColorFactor", {red, green, blue, 1.0f}}}}};
    };
    // Material numbers in the primitives follow the order of the materials array: 0 red, 1 green,
    // 2 blue. The handle reuses the first two index slices, so it has no x faces.
    nlohmann::json document = {
        {"asset", {{"version", "2.0"}, {"generator", "platform-sim"}}},
        {"scene", 0},
        {"scenes", {{{"name", "Crate"}, {"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Crate"}, {"mesh", 0}, {"children", {1}}},
          {{"name", "Handle"}, {"mesh", 1}, {"translation", {0.0f, 0.3f, 0.0f}}}}},
        {"meshes",
         {{{"name", "Crate"},
           {"primitives",
            {Primitive(positions, faces[0], 0), Primitive(positions, faces[1], 1),
             Primitive(positions, faces[2], 2)}}},
          {{"name", "Handle"},
           {"primitives",
            {Primitive(lidPositions, faces[0], 1), Primitive(lidPositions, faces[1], 2)}}}}},
        {"materials",
         {material("Red", 0.8f, 0.1f, 0.1f), material("Green", 0.1f, 0.7f, 0.2f),
          material("Blue", 0.1f, 0.2f, 0.8f)}},
    };
    return buffer.Glb(std::move(document));
}

std::string MakeCubeGlb(float side, std::uint64_t paddingBytes) {
    std::string buffer = CubeBuffer(side);
    // A fixed pattern, so the large file is the same on every start and cheap to make.
    buffer.resize(buffer.size() + paddingBytes, '\0');
    for (std::uint64_t index = 0; index < paddingBytes; ++index) {
        // Since 31 is odd, 256 bytes in a row take each value once before the pattern repeats;
        // index 9 gives 279, stored as 23.
        buffer[168 + index] = static_cast<char>((index * 31) & 0xFF);
    }
    while (buffer.size() % 4 != 0) buffer.push_back('\0');
    // The document is made after alignment so that its buffer length counts the filler. With 5
    // padding bytes the buffer grows from 173 to 176, while the padding view stays 5 long.
    return PackGlb(CubeDocument(side, buffer.size(), paddingBytes).dump(), buffer);
}

std::string MakeCubeGltfText(float side) {
    std::string buffer = CubeBuffer(side);
    nlohmann::json document = CubeDocument(side, buffer.size(), 0);
    // The declared byteLength remains that of the decoded bytes, 168, not of the longer base64
    // text.
    document["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(buffer);
    return document.dump(2);
}

// A 0.5 m cube as the root's mesh, the root listed INSTANCED_LISTINGS times by the scene, and as
// many leaf children under it.
std::string MakeInstancedGlb() {
    // 168 must equal the size of CubeBuffer's result, and the side must match the one passed to it
    // at the end.
    nlohmann::json document = CubeDocument(0.5f, 168, 0);
    nlohmann::json roots = nlohmann::json::array();
    nlohmann::json children = nlohmann::json::array();
    for (int index = 0; index < INSTANCED_LISTINGS; ++index) {
        roots.push_back(0);
        // Node 0 is the root, so the leaves are nodes 1 to 3000 and the list holds 3001 nodes.
        children.push_back(index + 1);
    }
    nlohmann::json root = {{"name", "Cube"}, {"mesh", 0}, {"children", children}};
    nlohmann::json nodes = nlohmann::json::array({root});
    for (int index = 0; index < INSTANCED_LISTINGS; ++index)
        nodes.push_back(nlohmann::json::object());
    document["scenes"][0]["nodes"] = roots;
    document["nodes"] = nodes;
    return PackGlb(document.dump(), CubeBuffer(0.5f));
}

std::optional<ModelFiles> ModelFiles::Generate(const std::filesystem::path& folder,
                                               std::string& error) {
    std::error_code fileError;
    std::filesystem::create_directories(folder, fileError);
    if (fileError) {
        error = "cannot create " + folder.string();
        return std::nullopt;
    }
    ModelFiles files;
    files.folder = folder;
    // Adds an entry only once its file is written, with the byte count actually stored. On failure
    // it sets `error` and leaves the return to the caller; files written earlier remain in the
    // folder.
    auto write = [&](const std::string& fileId, const std::string& extension,
                     const std::string& bytes) {
        if (!WriteFile(folder / (fileId + extension), bytes)) {
            error = "cannot write " + fileId + extension;
            return false;
        }
        files.entries.push_back({fileId, extension, bytes.size()});
        return true;
    };
    for (const CubeSpec& cube : CUBES) {
        // Compares the text, as == on two C strings would compare addresses.
        std::string bytes = std::strcmp(cube.extension, ".glb") == 0 ? MakeCubeGlb(cube.side)
                                                                     : MakeCubeGltfText(cube.side);
        if (!write(cube.fileId, cube.extension, bytes)) return std::nullopt;
    }
    if (!write(LARGE_MODEL, ".glb", MakeCubeGlb(1.0f, LARGE_MODEL_BYTES))) return std::nullopt;
    if (!write(ANIMATED_MODEL, ".glb", MakeAnimatedGlb())) return std::nullopt;
    if (!write(MATERIALS_MODEL, ".glb", MakeMultiMaterialGlb())) return std::nullopt;
    std::string broken = MakeCubeGlb(0.5f);
    // Keeps the start of the GLB, whose header still states the full length, and drops the rest.
    // The entry's size is that of the shortened file.
    broken.resize(broken.size() / 2);
    if (!write(BROKEN_MODEL, ".glb", broken)) return std::nullopt;
    if (!write(INSTANCED_MODEL, ".glb", MakeInstancedGlb())) return std::nullopt;
    return files;
}

// The pointer leads into this object's own entries, so it must not outlive them; an unknown id
// gives null.
const ModelFiles::Entry* ModelFiles::Find(const std::string& fileId) const {
    for (const Entry& entry : entries) {
        if (entry.fileId == fileId) return &entry;
    }
    return nullptr;
}

std::optional<std::filesystem::path> ModelFiles::PathOf(const std::string& fileName) const {
    for (const Entry& entry : entries) {
        // Only a name equal to an entry's id plus extension yields a path.
        // "vistrium-cube-050.gltf" gives none, as that cube is a ".glb".
        if (entry.fileId + entry.extension == fileName) return folder / fileName;
    }
    return std::nullopt;
}

}  // namespace platformsim
