/*
 * Drives the glTF importer through its two steps, parsing a file's content into a model and
 * instantiating that model into a world, and checks what each step yields. Good files come from
 * the in-memory builder or from samples on disk, and are compared with values worked out by hand.
 * Bad files are edited from good ones, built as text or read from a corpus, and must come back as
 * a failed result with a telling message. The later tests work on raw accessors, index lists,
 * primitive modes and randomly damaged bytes. Tests that read from disk need the source root as
 * working directory or in the environment.
 */
#include "tests/engine/gltf/GltfFixtures.h"

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/gltf/GltfImporter.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace engine::gltf {
namespace {

using test::GltfBuilder;

// A file that cannot be opened gives an empty vector rather than an error, so callers assert that
// bytes came back before they parse them.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream stream{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
}

// The repository's root: CTest passes it, and runs the tests from there.
std::string SourceDir() {
    const char* dir = std::getenv("ORVEL_SOURCE_DIR");
    return dir ? dir : ".";
}

// Overwrites four bytes in place, unlike the builder's Append32, which adds them. The value is
// copied in the host's byte order, which matches GLB on little-endian machines. The caller must
// keep offset + 4 within the vector.
void Write32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// EXPECT_FLOAT_EQ allows 4 units in the last place, which scales with the value: near 1000 that is
// about 0.00024, while an expected 0 leaves next to no slack.
void ExpectVector(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

class GltfImporterTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so no objects carry over. The clock is
    // declared before the world because members are built in that order and destroyed in reverse,
    // and the world is handed the clock at construction.
    ManualClock clock;
    World world{clock};
};

TEST_F(GltfImporterTest, BoxBecomesOneRootWithNodesMeshAndOneMaterialSlotPerPrimitive) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "GLB" : "glTF text");
        const GltfBuilder box = test::BoxModel();
        const Result<ParsedModel> parsed =
            binary ? GltfImporter::ParseGlb(box.Glb()) : GltfImporter::ParseGltfText(box.Text());
        ASSERT_TRUE(parsed) << parsed.ErrorText();

        // The wrapper gives the import a parent to hang from, and is the one object handed to
        // Destroy at the end of the round.
        SceneObject& wrapper = world.CreateObject("Wrapper");
        const ImportedScene imported = GltfImporter::Instantiate(world, *parsed, &wrapper);
        ASSERT_NE(imported.root, nullptr);
        EXPECT_EQ(imported.root->Parent(), &wrapper);
        EXPECT_EQ(imported.root->name, "BoxScene");
        EXPECT_EQ(imported.animation, nullptr);
        EXPECT_TRUE(imported.clips.empty());
        ASSERT_EQ(imported.root->ChildCount(), 1u);
        SceneObject& node = imported.root->Child(0);
        EXPECT_EQ(node.name, "Box");
        ExpectVector(node.transform.localPosition, {1, 0, 0});

        auto* renderer = node.GetComponent<render::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->materials.size(), 2u);
        EXPECT_EQ(renderer->materials[0]->name, "Red");
        EXPECT_EQ(renderer->materials[0]->baseColor, glm::vec4(1, 0, 0, 1));
        // The upper half names no material, yet it still gets a slot, so the slots stay in step
        // with the submeshes.
        EXPECT_EQ(renderer->materials[1]->name, "Default");
        const render::Mesh& mesh = *node.GetComponent<render::MeshFilter>()->mesh;
        // Both primitives go into one mesh: 8 + 8 vertices, and 36 indices for each, so the second
        // submesh starts at 36. Its first index is 0 in the file and 8 after the shift.
        EXPECT_EQ(mesh.VertexCount(), 16u);
        ASSERT_EQ(mesh.subMeshes.size(), 2u);
        EXPECT_EQ(mesh.subMeshes[1].indexStart, 36u);
        EXPECT_EQ(mesh.indices[36], 8u);  // the second primitive's indices follow its own vertices
        ExpectVector(mesh.LocalBounds().Min(), {0, 0, 0});
        ExpectVector(mesh.LocalBounds().Max(), {1, 2, 0.5f});
        world.Destroy(wrapper);
    }
}

TEST_F(GltfImporterTest, WorldBoundsHoldWhileTheModelIsInactive) {
    const Result<ParsedModel> parsed = GltfImporter::ParseGlb(test::BoxModel().Glb());
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    SceneObject& wrapper = world.CreateObject("Wrapper");
    // Set before Instantiate, so that the imported objects hang under an inactive parent from the
    // start and their bounds cannot depend on a moment of being active.
    wrapper.SetActive(false);
    wrapper.transform.localPosition = {0, 1000, 0};
    wrapper.transform.localScale = glm::vec3(2.0f);
    GltfImporter::Instantiate(world, *parsed, &wrapper);

    const auto bounds = render::CombinedBounds(wrapper, IncludeInactive::Yes);
    ASSERT_TRUE(bounds);
    // The node sits at x = 1 and the box is 1 wide, so x runs from 2 * 1 = 2 to 2 * (1 + 1) = 4; y
    // runs from 1000 to 1000 + 2 * 2 = 1004, and z from 0 to 2 * 0.5 = 1.
    ExpectVector(bounds->Min(), {2, 1000, 0});
    ExpectVector(bounds->Max(), {4, 1004, 1});
    // With inactive objects left out nothing remains, and the result is empty instead of a box of
    // zero size.
    EXPECT_FALSE(render::CombinedBounds(wrapper, IncludeInactive::No));
}

TEST_F(GltfImporterTest, TexturedBoxCarriesItsDecodedBaseColourTexture) {
    for (bool dataUri : {false, true}) {
        SCOPED_TRACE(dataUri ? "image as data URI" : "image in the GLB buffer");
        const Result<ParsedModel> parsed =
            GltfImporter::ParseGlb(test::TexturedBoxModel(dataUri).Glb());
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        const auto& texture = parsed->materials.at(0)->baseColorTexture;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->Height(), 2);
        // PNG is lossless, so the RGBA pixels must come back exactly as the fixture wrote them and
        // in the same row order: red and green, then blue and white.
        const std::vector<std::uint8_t> expected = {255, 0, 0,   255, 0,   255, 0,   255,
                                                    0,   0, 255, 255, 255, 255, 255, 255};
        EXPECT_EQ(texture->Pixels(), expected);
    }
}

TEST_F(GltfImporterTest, MaterialsCarryTheirSurfaceRules) {
    GltfBuilder model = test::TexturedBoxModel(true);
    nlohmann::json& material = model.json["materials"][0];
    material["pbrMetallicRoughness"]["metallicFactor"] = 0.25;
    material["pbrMetallicRoughness"]["roughnessFactor"] = 0.5;
    material["normalTexture"] = {{"index", 0}, {"scale", 0.75}};
    material["alphaMode"] = "MASK";
    material["alphaCutoff"] = 0.3;
    material["doubleSided"] = true;
    const Result<ParsedModel> parsed = GltfImporter::ParseGltfText(model.Text());
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    const render::Material& read = *parsed->materials.at(0);
    EXPECT_FLOAT_EQ(read.metallic, 0.25f);
    EXPECT_FLOAT_EQ(read.roughness, 0.5f);
    ASSERT_NE(read.normalTexture, nullptr);
    EXPECT_EQ(read.normalTexture->Width(), 2);
    EXPECT_FLOAT_EQ(read.normalScale, 0.75f);
    EXPECT_EQ(read.alphaMode, render::AlphaMode::Mask);
    EXPECT_FLOAT_EQ(read.alphaCutoff, 0.3f);
    EXPECT_TRUE(read.doubleSided);

    // glTF's defaults where the file says nothing: rough, metallic, opaque, one-sided.
    const Result<ParsedModel> plain = GltfImporter::ParseGltfText(test::BoxModel().Text());
    ASSERT_TRUE(plain) << plain.ErrorText();
    const render::Material& defaults = *plain->materials.at(0);
    EXPECT_FLOAT_EQ(defaults.metallic, 1.0f);
    EXPECT_FLOAT_EQ(defaults.roughness, 1.0f);
    EXPECT_EQ(defaults.alphaMode, render::AlphaMode::Opaque);
    EXPECT_FLOAT_EQ(defaults.alphaCutoff, 0.5f);
    EXPECT_FALSE(defaults.doubleSided);

    // Each value is wrong in its own way: an unknown mode, a string for a number, a number for a
    // boolean. The message must contain the key, so that it points at the bad field. Only the
    // first pair spells out its type, since the list's type is deduced from it.
    for (auto [key, value] : {std::pair<const char*, nlohmann::json>{"alphaMode", "GLASS"},
                              {"alphaCutoff", "half"},
                              {"doubleSided", 1}}) {
        GltfBuilder broken = test::BoxModel();
        broken.json["materials"][0][key] = value;
        const Result<ParsedModel> refused = GltfImporter::ParseGltfText(broken.Text());
        ASSERT_FALSE(refused) << key;
        EXPECT_NE(refused.ErrorText().find(key), std::string::npos) << refused.ErrorText();
    }
}

TEST_F(GltfImporterTest, ImageThatDoesNotDecodeIsAWarningNotAFailure) {
    GltfBuilder model = test::TexturedBoxModel(true);
    // The four bytes are correct base64 (AQIDBA==) but no image, so it is the image decoding that
    // fails and not the data URI. The material is still there afterwards, without its texture, and
    // exactly one warning is recorded.
    model.json["images"][0]["uri"] = "data:image/png;base64," + test::Base64({1, 2, 3, 4});
    const Result<ParsedModel> parsed = GltfImporter::ParseGltfText(model.Text());
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    EXPECT_EQ(parsed->materials.at(0)->baseColorTexture, nullptr);
    EXPECT_EQ(parsed->warnings.size(), 1u);
}

TEST_F(GltfImporterTest, MainSceneIsTheFilesSceneElseTheFirst) {
    GltfBuilder model = test::TwoSceneModel();
    struct Case {
        bool hasScene;
        const char* root;
        const char* child;
    };
    // The order of the cases matters: both use the same model, and the key erased in the second
    // round would be missing for a round placed after it.
    for (const Case& entry : {Case{true, "Second", "B"}, Case{false, "First", "A"}}) {
        SCOPED_TRACE(entry.root);
        if (!entry.hasScene) model.json.erase("scene");
        const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        const ImportedScene imported = GltfImporter::Instantiate(world, *parsed, nullptr);
        EXPECT_EQ(imported.root->name, entry.root);
        ASSERT_EQ(imported.root->ChildCount(), 1u);
        EXPECT_EQ(imported.root->Child(0).name, entry.child);
    }
}

TEST_F(GltfImporterTest, AnimatedBoxPutsEveryClipOnTheRootsAnimation) {
    const Result<ParsedModel> parsed = GltfImporter::ParseGlb(test::AnimatedBoxModel().Glb());
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    const ImportedScene imported = GltfImporter::Instantiate(world, *parsed, nullptr);
    ASSERT_NE(imported.animation, nullptr);
    EXPECT_EQ(&imported.animation->Owner(), imported.root);
    ASSERT_EQ(imported.clips.size(), 3u);
    EXPECT_EQ(imported.clips[0]->name, "Move");
    EXPECT_EQ(imported.clips[1]->name, "Turn");
    EXPECT_EQ(imported.clips[2]->name, "Grow");
    EXPECT_FLOAT_EQ(imported.clips[0]->Length(), 2.0f);
    EXPECT_EQ(imported.animation->ClipCount(), 3u);
    EXPECT_EQ(imported.animation->GetClip("Turn"), imported.clips[1]);

    // At 1.5 s the time is halfway between the keys at 1 s (2, 0, 0) and 2 s (2, 4, 0), which
    // gives (2, 2, 0). The clip is sampled on the root and moves the box below it.
    imported.clips[0]->SampleAnimation(*imported.root, 1.5f);
    ExpectVector(imported.root->Child(0).transform.localPosition, {2, 2, 0});
}

TEST_F(GltfImporterTest, SharedSamplesImport) {
    struct Sample {
        const char* file;
        std::size_t renderers;
        glm::vec3 size;
    };
    const Sample samples[] = {
        {"Box.glb", 1, {1, 1, 1}},
        {"Box-embedded.gltf", 1, {1, 1, 1}},
        {"BoxVertexColors.glb", 1, {1, 1, 1}},
        {"TwoCubes.glb", 2, {6, 2, 2}},
    };
    // The extension picks the parser, as the importer is given content and not a path. Nothing
    // here destroys the earlier samples, so counting and measuring start at this import's own root
    // to keep them apart.
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        const std::string path = SourceDir() + "/tests/engine/gltf/data/samples/" + sample.file;
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << "missing " << path;
        const bool text = std::string(sample.file).ends_with(".gltf");
        const Result<ParsedModel> parsed =
            text ? GltfImporter::ParseGltfText(std::string(bytes.begin(), bytes.end()))
                 : GltfImporter::ParseGlb(bytes);
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        const ImportedScene imported = GltfImporter::Instantiate(world, *parsed, nullptr);
        EXPECT_EQ(imported.root->GetComponentsInChildren<render::MeshRenderer>().size(),
                  sample.renderers);
        const auto bounds = render::CombinedBounds(*imported.root, IncludeInactive::No);
        ASSERT_TRUE(bounds);
        EXPECT_NEAR(bounds->Size().x, sample.size.x, 1e-5);
        EXPECT_NEAR(bounds->Size().y, sample.size.y, 1e-5);
        EXPECT_NEAR(bounds->Size().z, sample.size.z, 1e-5);
    }
}

TEST_F(GltfImporterTest, ParsesOnAWorker) {
    WorkerPool pool{1};
    auto job = GltfImporter::ParseGlbAsync(test::AnimatedBoxModel().Glb(), pool);
    // The wait polls with a 10-second limit, so a job that hangs fails the assertion below instead
    // of waiting here forever. Take is called after IsDone has been asserted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(job.IsDone());
    const Result<ParsedModel> parsed = job.Take();
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    EXPECT_EQ(parsed->clips.size(), 3u);
}

// Each case breaks a good file in one way; every one must come back as a failure naming it.
TEST_F(GltfImporterTest, MalformedFilesAreImportFailures) {
    // A case fills one of the two makers and leaves the other null; an empty std::function tests
    // as false, and this is how the loop below picks the parser.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> glb;  // or
        std::function<std::string()> text;
        const char* error;
    };
    // Returns a maker that builds a fresh box at each call, so one case's damage cannot reach
    // another. The edit is captured by copy because the parameter is gone when the maker runs.
    auto edited = [](std::function<void(GltfBuilder&)> edit) {
        return [edit] {
            GltfBuilder model = test::BoxModel();
            edit(model);
            return model.Glb();
        };
    };
    auto editedBytes = [](std::function<void(std::vector<std::uint8_t>&)> edit) {
        return [edit] {
            std::vector<std::uint8_t> bytes = test::BoxModel().Glb();
            edit(bytes);
            return bytes;
        };
    };
    auto editedText = [](std::function<void(GltfBuilder&)> edit) {
        return [edit] {
            GltfBuilder model = test::BoxModel();
            edit(model);
            return model.Text();
        };
    };
    // Byte layout the edits count on: magic at 0, version at 4, total length at 8, JSON chunk
    // length at 12, its type at 16, JSON text from 20. The box's first accessor has 8 elements of
    // 12 bytes in a view of 96, so a count of 9 needs 108 bytes and an offset of 4 ends at 100,
    // both past the view.
    const Case cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, nullptr, "too short"},
        {"truncated GLB", editedBytes([](auto& bytes) { bytes.resize(bytes.size() - 10); }),
         nullptr, "truncated"},
        {"cut inside the header", editedBytes([](auto& bytes) { bytes.resize(10); }), nullptr,
         "too short"},
        {"wrong magic", editedBytes([](auto& bytes) { bytes[0] = 'x'; }), nullptr, "not GLB"},
        {"version 1", editedBytes([](auto& bytes) { Write32(bytes, 4, 1); }), nullptr, "version 1"},
        {"JSON chunk longer than the file",
         editedBytes([](auto& bytes) { Write32(bytes, 12, std::uint32_t(bytes.size())); }), nullptr,
         "runs past"},
        {"JSON chunk shorter than its JSON",
         editedBytes([](auto& bytes) { Write32(bytes, 12, 16); }), nullptr, ""},
        {"binary chunk longer than the file", editedBytes([](auto& bytes) {
             // The binary chunk's header follows the JSON text, so its length field sits at 20
             // plus the JSON length, which is read from the file because it depends on the
             // document.
             std::uint32_t jsonLength;
             std::memcpy(&jsonLength, bytes.data() + 12, 4);
             Write32(bytes, 20 + jsonLength, std::uint32_t(bytes.size()));
         }),
         nullptr, "runs past"},
        {"first chunk not JSON", editedBytes([](auto& bytes) { Write32(bytes, 16, 0x004E4942); }),
         nullptr, "not JSON"},
        {"JSON that does not parse", editedBytes([](auto& bytes) { bytes[20] = '['; }), nullptr,
         "does not parse"},
        {"accessor out of its buffer view",
         edited([](auto& model) { model.json["accessors"][0]["count"] = 9; }), nullptr,
         "Accessor 0 lies outside its buffer view"},
        {"accessor offset past its buffer view",
         edited([](auto& model) { model.json["accessors"][0]["byteOffset"] = 4; }), nullptr,
         "outside its buffer view"},
        {"buffer view out of its buffer",
         edited([](auto& model) { model.json["bufferViews"][0]["byteLength"] = 100000; }), nullptr,
         "Buffer view 0 lies outside its buffer"},
        {"buffer view of a missing buffer",
         edited([](auto& model) { model.json["bufferViews"][0]["buffer"] = 3; }), nullptr,
         "does not exist"},
        {"missing accessor",
         edited([](auto& model) { model.json["meshes"][0]["primitives"][0]["indices"] = 42; }),
         nullptr, "ccessor"},
        {"mesh that does not exist",
         edited([](auto& model) { model.json["nodes"][0]["mesh"] = 5; }), nullptr,
         "names a mesh that does not exist"},
        {"node with two parents", edited([](auto& model) {
             model.Add("nodes", {{"name", "P"}, {"children", {0}}});
             model.Add("nodes", {{"name", "Q"}, {"children", {0}}});
         }),
         nullptr, "more than one parent"},
        {"node that is its own child",
         edited([](auto& model) { model.json["nodes"][0]["children"] = {0}; }), nullptr,
         "more than one parent"},
        {"scene root that is a child", edited([](auto& model) {
             // Node 0 is still listed as a root of the scene while P now claims it as a child.
             model.Add("nodes", {{"name", "P"}, {"children", {0}}});
         }),
         nullptr, "not a root"},
        {"scene that does not exist", edited([](auto& model) { model.json["scene"] = 4; }), nullptr,
         ""},
        {"sampler with fewer values than times",
         [] {
             GltfBuilder model = test::AnimatedBoxModel();
             // Accessor 4 holds the three values of Move; with a count of 2 they no longer match
             // its three times.
             model.json["accessors"][4]["count"] = 2;
             return model.Glb();
         },
         nullptr, "differ in count"},
        {"external buffer URI", nullptr, editedText([](auto& model) {
             // Setting buffers here keeps Finished from adding its embedded one, so the outside
             // name reaches the parser.
             model.json["buffers"] = {{{"byteLength", model.binary.size()}, {"uri", "box.bin"}}};
         }),
         "external file"},
        {"external buffer URI in a GLB", edited([](auto& model) {
             // The binary chunk is still written and could supply the bytes, but a URI on the
             // buffer must lead to a refusal all the same.
             model.json["buffers"] = {
                 {{"byteLength", model.binary.size()}, {"uri", "file:///etc/passwd"}}};
         }),
         nullptr, "external file"},
        {"external image URI", nullptr, editedText([](auto& model) {
             model.json["images"] = {{{"uri", "../texture.png"}}};
         }),
         "external file"},
        {"text that is no glTF", nullptr, [] { return std::string("[1, 2, 3]"); },
         "does not parse"},
        {"text cut short", nullptr, [] { return test::BoxModel().Text().substr(0, 100); },
         "does not parse"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Result<ParsedModel> parsed = entry.glb ? GltfImporter::ParseGlb(entry.glb())
                                                     : GltfImporter::ParseGltfText(entry.text());
        ASSERT_FALSE(parsed);
        EXPECT_FALSE(parsed.ErrorText().empty());
        EXPECT_NE(parsed.ErrorText().find(entry.error), std::string::npos) << parsed.ErrorText();
    }
}

TEST_F(GltfImporterTest, SmallFileThatWouldFillTheMemoryIsRefused) {
    // One accessor of 100,000 positions shared by 2,000 primitives: 1.2 MB of file, gigabytes read.
    const Result<ParsedModel> parsed = GltfImporter::ParseGlb(test::SharedAccessorModel().Glb());
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.ErrorText().find("too large"), std::string::npos) << parsed.ErrorText();
}

TEST_F(GltfImporterTest, ImageThatWouldDecodeTooLargeIsRefusedBeforeDecoding) {
    GltfBuilder model = test::TexturedBoxModel(true);
    // A PNG keeps its width at bytes 16 to 19 and its height at 20 to 23, high byte first, so 00
    // 00 FF FF reads as 65535. The pixel data stay those of a 2x2 image.
    std::vector<std::uint8_t> png = test::TwoByTwoPng();
    // Declare 65535 x 65535 pixels in the header: 16 GiB once decoded.
    for (std::size_t at : {16u, 20u})
        png[at] = 0, png[at + 1] = 0, png[at + 2] = 0xFF, png[at + 3] = 0xFF;
    model.json["images"][0]["uri"] = "data:image/png;base64," + test::Base64(png);
    const Result<ParsedModel> parsed = GltfImporter::ParseGltfText(model.Text());
    // Unlike an image that does not decode, this one fails the whole file rather than adding a
    // warning.
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.ErrorText().find("too large"), std::string::npos) << parsed.ErrorText();
}

// A file that nests its JSON deeper than the parser's stack allows is refused before it is
// parsed, counting only brackets outside strings. The deep files are the fuzz corpus's
// regression inputs: 20,000 levels in 40 KB crashed every headset that opened them.
TEST_F(GltfImporterTest, DeeplyNestedJsonIsRefusedBeforeParsing) {
    for (const char* file : {"gltf_glb/deep-nesting.glb", "gltf_text/deep-nesting.gltf",
                             "gltf_text/deep-objects.gltf"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes =
            ReadBytes(SourceDir() + "/tests/fuzz/corpus/" + file);
        ASSERT_FALSE(bytes.empty());
        const Result<ParsedModel> parsed =
            std::string(file).ends_with(".glb")
                ? GltfImporter::ParseGlb(bytes)
                : GltfImporter::ParseGltfText(std::string(bytes.begin(), bytes.end()));
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.ErrorText().find("nests deeper than 128 levels"), std::string::npos)
            << parsed.ErrorText();
    }
    // In the string case, 500 brackets would exceed the limit if they counted. The escape case
    // starts with an escaped quote and ends with an escaped backslash before the real closing
    // quote, so a scanner has to take escapes in pairs. In the last case 3 + 1 + 130 = 134 levels
    // are open, which the 300 brackets in the string would hide if they counted as closing.
    struct Case {
        const char* name;
        std::string extras;
        bool refused;
    };
    // The node's extras sit inside three levels (the document, its node list and the node), so
    // 125 more is the limit.
    const Case cases[] = {
        {"at the limit", std::string(125, '[') + std::string(125, ']'), false},
        {"one past the limit", std::string(126, '[') + std::string(126, ']'), true},
        {"brackets inside a string", "\"" + std::string(500, '[') + "\"", false},
        {"escaped quotes do not end the string", "\"\\\"" + std::string(500, '{') + "\\\\\"",
         false},
        {"closing brackets in a string do not lower the depth",
         "[\"" + std::string(300, ']') + "\"" + std::string(130, '[') + std::string(131, ']'),
         true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        GltfBuilder model = test::BoxModel();
        // An empty object holds the place and the case's text is put in afterwards, so the
        // brackets reach the importer exactly as written. The marker matches because dump without
        // an indent puts no space after a colon.
        model.json["nodes"][0]["extras"] = nlohmann::json::object();
        std::string text = model.Text();
        const std::string marker = "\"extras\":{}";
        const std::size_t at = text.find(marker);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, marker.size(), "\"extras\":" + entry.extras);
        const Result<ParsedModel> parsed = GltfImporter::ParseGltfText(text);
        EXPECT_EQ(!parsed, entry.refused) << parsed.ErrorText();
        if (!parsed) EXPECT_NE(parsed.ErrorText().find("nests deeper"), std::string::npos);
    }
}

// A required extension the importer cannot read is named, before any accessor or buffer it
// leaves empty could give a misleading error (or a mesh of zeros).
TEST_F(GltfImporterTest, UnsupportedRequiredExtensionsAreRefusedByName) {
    for (const char* file : {"gltf_glb/draco-required.glb", "gltf_text/meshopt-required.gltf"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes =
            ReadBytes(SourceDir() + "/tests/fuzz/corpus/" + file);
        const bool glb = std::string(file).ends_with(".glb");
        const Result<ParsedModel> parsed =
            glb ? GltfImporter::ParseGlb(bytes)
                : GltfImporter::ParseGltfText(std::string(bytes.begin(), bytes.end()));
        ASSERT_FALSE(parsed);
        const char* extension = glb ? "KHR_draco_mesh_compression" : "EXT_meshopt_compression";
        EXPECT_EQ(parsed.ErrorText(), std::string("The glTF requires the extension ") + extension +
                                          ", which is not supported.");
    }
    struct Case {
        nlohmann::json used;
        nlohmann::json required;
        const char* error;  // none: the box loads
    };
    // An extension that is used but not required may be ignored; a required one must be known. In
    // a list with a known and an unknown name, the unknown one is reported. The space and the line
    // break of the bad name come out as '?' in the message. An entry that is no string and a value
    // that is no list have messages of their own. A null leaves the key out of the document.
    const Case cases[] = {
        {{"KHR_draco_mesh_compression"}, nullptr, nullptr},  // used, not required: ignored
        {{"KHR_mesh_quantization"}, {"KHR_mesh_quantization"}, nullptr},
        {{"KHR_mesh_quantization", "EXT_x"}, {"KHR_mesh_quantization", "EXT_x"}, "EXT_x"},
        {nullptr, {"bad name\n"}, "bad?name?"},
        {nullptr, {7}, "(not a name)"},
        {nullptr, "EXT_x", "not a list"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.required.dump());
        GltfBuilder model = test::BoxModel();
        if (!entry.used.is_null()) model.json["extensionsUsed"] = entry.used;
        if (!entry.required.is_null()) model.json["extensionsRequired"] = entry.required;
        const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
        if (!entry.error) {
            EXPECT_TRUE(parsed) << parsed.ErrorText();
            continue;
        }
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.ErrorText().find(entry.error), std::string::npos) << parsed.ErrorText();
    }
}

// Each node will be a scene object: a few bytes of JSON per node must not buy unbounded memory.
TEST_F(GltfImporterTest, NodeCountIsBoundedByTheMemoryBudget) {
    std::string nodes;
    for (int node = 0; node < 1100000; ++node) nodes += "{},";
    // Without this the list would end in a comma, the JSON would not parse, and the failure would
    // come from the wrong check.
    nodes.pop_back();
    const std::string text = R"({"asset":{"version":"2.0"},"nodes":[)" + nodes + "]}";
    const Result<ParsedModel> parsed = GltfImporter::ParseGltfText(text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.ErrorText().find("too large"), std::string::npos) << parsed.ErrorText();

    // A large but plausible tree still loads.
    GltfBuilder model = test::BoxModel();
    for (int node = 0; node < 20000; ++node) model.Add("nodes", {{"name", "N"}});
    EXPECT_TRUE(GltfImporter::ParseGlb(model.Glb()));
}

// Three elements of `components` values each, `stride` bytes apart (0: packed).
template <typename Stored>
std::vector<std::uint8_t> Elements(std::vector<Stored> values, int components, int stride = 0) {
    // The values must make whole elements, and a stride other than 0 must be at least the size of
    // one. Nine floats of 3 components with stride 16 give 48 bytes, with elements at 0, 16 and
    // 32; the 4 bytes after each stay zero, so a reader that ignores the stride gets wrong values.
    const std::size_t size = sizeof(Stored) * std::size_t(components);
    const std::size_t step = stride ? std::size_t(stride) : size;
    std::vector<std::uint8_t> bytes(step * (values.size() / std::size_t(components)));
    for (std::size_t element = 0; element * components < values.size(); ++element)
        std::memcpy(bytes.data() + element * step, values.data() + element * components, size);
    return bytes;
}

// Every component type, normalised or not, packed or interleaved, reads as its value in each
// vertex list; elements narrower than the list take the rest from its default.
TEST_F(GltfImporterTest, AccessorsOfEveryComponentTypeReadAsTheirValues) {
    struct Case {
        const char* attribute;
        int componentType;
        bool normalized;
        const char* type;
        std::vector<std::uint8_t> bytes;  // three elements
        int stride;
        std::vector<glm::vec4> expected;  // as read into the list, padded with zeros
    };
    // Normalised integers are divided by their largest value and clamped at -1: in 16 bits, -32768
    // and -32767 both give -1, and 16384 gives 16384 / 32767; as an unsigned byte, 51 gives 51 /
    // 255 = 0.2. Without the flag 65535 stays 65535. A three-part colour takes alpha 1 from the
    // list's default, while the last case, with no bytes and so no buffer view, reads as zeros
    // including alpha, because its type has all four parts.
    const std::vector<Case> cases = {
        {"POSITION",
         5126,
         false,
         "VEC3",
         Elements<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 16),
         16,
         {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}},
        {"POSITION",
         5122,
         true,
         "VEC3",
         Elements<std::int16_t>({-32768, -32767, 0, 32767, 16384, 0, 1, 2, 3}, 3, 8),
         8,
         {{-1, -1, 0, 0},
          {1, 16384 / 32767.0f, 0, 0},
          {1 / 32767.0f, 2 / 32767.0f, 3 / 32767.0f, 0}}},
        {"POSITION",
         5120,
         false,
         "VEC3",
         Elements<std::int8_t>({-5, 0, 5, 1, 2, 3, 4, 5, 6}, 3, 4),
         4,
         {{-5, 0, 5, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}}},
        {"POSITION",
         5123,
         false,
         "VEC3",
         Elements<std::uint16_t>({65535, 0, 1, 2, 3, 4, 5, 6, 7}, 3, 8),
         8,
         {{65535, 0, 1, 0}, {2, 3, 4, 0}, {5, 6, 7, 0}}},
        {"TEXCOORD_0",
         5121,
         true,
         "VEC2",
         Elements<std::uint8_t>({255, 0, 51, 102, 0, 255}, 2, 4),
         4,
         {{1, 0, 0, 0}, {0.2f, 0.4f, 0, 0}, {0, 1, 0, 0}}},
        {"TEXCOORD_0",
         5123,
         true,
         "VEC2",
         Elements<std::uint16_t>({65535, 0, 0, 65535, 13107, 0}, 2),
         0,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.2f, 0, 0, 0}}},
        {"TEXCOORD_0",
         5126,
         false,
         "VEC2",
         Elements<float>({0.5f, 1, 2, 3, 4, 5}, 2),
         0,
         {{0.5f, 1, 0, 0}, {2, 3, 0, 0}, {4, 5, 0, 0}}},
        {"NORMAL",
         5120,
         true,
         "VEC3",
         Elements<std::int8_t>({127, -128, 0, 0, 127, 0, 0, 0, -127}, 3, 4),
         4,
         {{1, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}}},
        {"COLOR_0",
         5126,
         false,
         "VEC3",
         Elements<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}, 3),
         0,
         {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}},
        {"COLOR_0",
         5121,
         true,
         "VEC4",
         Elements<std::uint8_t>({255, 0, 0, 51, 0, 255, 0, 255, 0, 0, 255, 0}, 4),
         0,
         {{1, 0, 0, 0.2f}, {0, 1, 0, 1}, {0, 0, 1, 0}}},
        {"COLOR_0", 5123, true, "VEC4", {}, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " of type " + std::to_string(c.componentType));
        GltfBuilder model;
        nlohmann::json accessor = {
            {"componentType", c.componentType}, {"count", 3}, {"type", c.type}};
        if (!c.bytes.empty()) {
            accessor["bufferView"] = model.AddView(c.bytes.data(), c.bytes.size());
            if (c.stride) model.json["bufferViews"].back()["byteStride"] = c.stride;
        }
        if (c.normalized) accessor["normalized"] = true;
        const int read = model.Add("accessors", accessor);
        nlohmann::json attributes = {{c.attribute, read}};
        // The other attributes need as many positions beside them, so a plain triangle supplies
        // three. In a POSITION case the tested accessor is itself the positions, and adding these
        // would replace it.
        if (std::string(c.attribute) != "POSITION")
            attributes["POSITION"] = model.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        model.Add("meshes", {{"primitives", {{{"attributes", attributes}}}}});
        model.Add("nodes", {{"mesh", 0}});

        const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        const render::Mesh& mesh = *parsed->meshes.at(0).mesh;
        // Lists of two and three parts are widened with zeros to the form of the expected values.
        // Colours are four wide already, so their alpha is compared as it was read and not as
        // padding.
        std::vector<glm::vec4> actual;
        const std::string attribute = c.attribute;
        for (std::size_t vertex = 0; vertex < 3; ++vertex) {
            if (attribute == "POSITION") actual.emplace_back(mesh.positions.at(vertex), 0);
            if (attribute == "NORMAL") actual.emplace_back(mesh.normals.at(vertex), 0);
            if (attribute == "TEXCOORD_0") actual.emplace_back(mesh.uvs.at(vertex), 0, 0);
            if (attribute == "COLOR_0") actual.push_back(mesh.colors.at(vertex));
        }
        for (std::size_t vertex = 0; vertex < 3; ++vertex) {
            for (int component = 0; component < 4; ++component) {
                EXPECT_FLOAT_EQ(actual[vertex][component], c.expected[vertex][component])
                    << "vertex " << vertex << ", component " << component;
            }
        }
    }
}

// Each unsigned index type is read as its value, and one index at the vertex count is refused.
TEST_F(GltfImporterTest, IndicesOfEveryUnsignedTypeReadAsTheirValues) {
    struct Case {
        int componentType;
        std::vector<std::uint8_t> bytes;    // indices 2, 0, 1
        std::vector<std::uint8_t> pastEnd;  // indices 0, 1, 3
    };
    const std::vector<Case> cases = {
        {5121, Elements<std::uint8_t>({2, 0, 1}, 1), Elements<std::uint8_t>({0, 1, 3}, 1)},
        {5123, Elements<std::uint16_t>({2, 0, 1}, 1), Elements<std::uint16_t>({0, 1, 3}, 1)},
        {5125, Elements<std::uint32_t>({2, 0, 1}, 1), Elements<std::uint32_t>({0, 1, 3}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.componentType));
        // Three vertices make 2 the last valid index. The byte indices take 3 bytes, and AddView
        // then pads to 4 before the positions.
        for (bool past : {false, true}) {
            GltfBuilder model;
            const std::vector<std::uint8_t>& bytes = past ? c.pastEnd : c.bytes;
            const int view = model.AddView(bytes.data(), bytes.size());
            const int indices = model.AddAccessor(view, c.componentType, 3, "SCALAR");
            const int positions = model.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
            model.Add("meshes",
                      {{"primitives",
                        {{{"attributes", {{"POSITION", positions}}}, {"indices", indices}}}}});
            model.Add("nodes", {{"mesh", 0}});
            const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
            if (past) {
                ASSERT_FALSE(parsed);
                EXPECT_NE(parsed.ErrorText().find("index past its vertices"), std::string::npos);
            } else {
                ASSERT_TRUE(parsed) << parsed.ErrorText();
                EXPECT_EQ(parsed->meshes.at(0).mesh->indices,
                          (std::vector<std::uint32_t>{2, 0, 1}));
            }
        }
    }
}

// A second primitive's indices land after the first's, shifted past its vertices, as whole
// points, lines or triangles of each mode (a trailing part of one is dropped), with or without
// an index accessor.
TEST_F(GltfImporterTest, EachModeBecomesAListAfterTheFirstPrimitive) {
    struct Case {
        int mode;
        std::vector<std::uint16_t> indices;   // none: the vertices in order
        std::vector<std::uint32_t> expected;  // of the second primitive, which starts at vertex 3
        render::Topology topology;
    };
    using render::Topology;
    // With 3 added to each index: five indices as lines (1) keep two pairs and drop the fifth. A
    // loop (2) over 0, 1, 2 closes with the pair 2 0, a line strip (3) does not. A triangle strip
    // (5) gives 0 1 2 and then 1 3 2, the second with two corners swapped to keep the same facing.
    // A fan (6) gives 1 2 0 and 2 3 0, with the shared corner last. Four vertices without indices
    // make one triangle.
    const std::vector<Case> cases = {
        {0, {3, 1}, {6, 4}, Topology::Points},
        {1, {0, 1, 2, 3, 0}, {3, 4, 5, 6}, Topology::Lines},
        {1, {}, {3, 4, 5, 6}, Topology::Lines},
        {2, {0, 1, 2}, {3, 4, 4, 5, 5, 3}, Topology::Lines},
        {3, {0, 1, 2}, {3, 4, 4, 5}, Topology::Lines},
        {4, {3, 2, 1, 0, 1, 2, 3}, {6, 5, 4, 3, 4, 5}, Topology::Triangles},
        {4, {}, {3, 4, 5}, Topology::Triangles},
        {5, {0, 1, 2, 3}, {3, 4, 5, 4, 6, 5}, Topology::Triangles},
        {6, {0, 1, 2, 3}, {4, 5, 3, 5, 6, 3}, Topology::Triangles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " with " +
                     std::to_string(c.indices.size()) + " indices");
        GltfBuilder model;
        const int first = model.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
        // Four vertices rather than three, so that index 3 is valid in the second primitive and
        // triangle mode without indices has one vertex left over.
        const int second = model.AddFloats({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}, "VEC3");
        nlohmann::json primitive = {{"attributes", {{"POSITION", second}}}, {"mode", c.mode}};
        if (!c.indices.empty()) primitive["indices"] = model.AddIndices(c.indices);
        model.Add(
            "meshes",
            {{"primitives",
              {{{"attributes", {{"POSITION", first}}}, {"indices", model.AddIndices({0, 1, 2})}},
               primitive}}});
        model.Add("nodes", {{"mesh", 0}});
        const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        const render::Mesh& mesh = *parsed->meshes.at(0).mesh;
        ASSERT_EQ(mesh.subMeshes.size(), 2u);
        // The first primitive's own indices come first and unshifted, so the second one starts at
        // 3 both in the index list and in the vertices.
        std::vector<std::uint32_t> expected = {0, 1, 2};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(mesh.indices, expected);
        EXPECT_EQ(mesh.subMeshes[1].indexStart, 3u);
        EXPECT_EQ(mesh.subMeshes[1].indexCount, c.expected.size());
        EXPECT_EQ(mesh.subMeshes[1].topology, c.topology);
    }
}

TEST_F(GltfImporterTest, IndexPastTheVerticesIsRefused) {
    GltfBuilder model = test::BoxModel();
    // Point the second primitive at the first primitive's indices with only four positions.
    model.json["accessors"][1]["count"] = 4;
    // Both halves share one index list, and its second entry is already 5, while four positions
    // allow at most 3. The first half keeps its eight positions and is not the cause.
    const Result<ParsedModel> parsed = GltfImporter::ParseGlb(model.Glb());
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.ErrorText().find("index past its vertices"), std::string::npos)
        << parsed.ErrorText();
}

}  // namespace
}  // namespace engine::gltf

namespace engine::gltf {
namespace {

// Flipped bytes anywhere in a textured, animated GLB must give a model or a failure, never a
// crash or a read outside the input (run under the sanitizer build to see the latter).
TEST(GltfImporterCorruptionTest, CorruptedBytesNeverCrashTheParser) {
    // This model has clips but no texture, so a PNG is added to its buffer; damage can then reach
    // the image as well as the vertices and key times.
    test::GltfBuilder model = test::AnimatedBoxModel();
    const std::vector<std::uint8_t> png = test::TwoByTwoPng();
    const int view = model.AddView(png.data(), png.size());
    model.Add("images", {{"bufferView", view}, {"mimeType", "image/png"}});
    model.Add("textures", {{"source", 0}});
    model.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    const std::vector<std::uint8_t> good = model.Glb();
    // The undamaged file must parse, or the failures counted below would prove nothing.
    ASSERT_TRUE(GltfImporter::ParseGlb(good));
    // A fixed seed gives the same damage in each run, so a crash can be reproduced.
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps (the lowest simply alternates),
        // so the low 8 are dropped. What is left has 24 bits, enough to reach each position in a
        // file of up to 16 MiB.
        return state >> 8;
    };
    std::size_t failures = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // One to four hits per round. A hit may write the value that was already there, so a round
        // can leave the file intact.
        const int flips = 1 + int(next() % 4);
        for (int flip = 0; flip < flips; ++flip) {
            const std::size_t at = next() % bytes.size();
            // Digits in the JSON make the interesting damage: counts, offsets and indices.
            bytes[at] = (next() % 2) ? std::uint8_t('0' + next() % 10) : std::uint8_t(next());
        }
        if (!GltfImporter::ParseGlb(bytes)) ++failures;
    }
    // At least one refusal shows that the damage reaches the importer's checks; a round that still
    // parses is accepted too.
    EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace engine::gltf
