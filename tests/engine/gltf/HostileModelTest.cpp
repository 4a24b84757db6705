#include "tests/engine/gltf/GltfFixtures.h"
#include "tests/support/ResidentMemory.h"

#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gltf/GltfImporter.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace engine::gltf {
namespace {

using test::GltfBuilder;
using test_support::ResidentMemory;

// A scene that lists node 0 `listings` times; node 0 has `leaves` children without children.
// 29 KB of JSON for 3,000 of each, and 9 million objects if each listing were built.
std::string InstancedRoots(int listings, int leaves) {
    std::string roots, children, nodes;
    for (int listing = 0; listing < listings; ++listing) roots += "0,";
    for (int leaf = 1; leaf <= leaves; ++leaf) children += std::to_string(leaf) + ",";
    for (int leaf = 0; leaf < leaves; ++leaf) nodes += ",{}";
    roots.pop_back();
    if (!children.empty()) children.pop_back();
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)" + roots +
           R"(]}],"nodes":[{"children":[)" + children + "]}" + nodes + "]}";
}

// `count` nodes, each the only child of the one before.
std::string NodeChain(int count) {
    std::string nodes;
    for (int node = 0; node + 1 < count; ++node)
        nodes += R"({"children":[)" + std::to_string(node + 1) + "]},";
    nodes += "{}";
    return R"({"asset":{"version":"2.0"},"nodes":[)" + nodes + "]}";
}

std::string ParentlessNodes(int count) {
    std::string nodes;
    for (int node = 0; node < count; ++node) nodes += "{},";
    nodes.pop_back();
    return R"({"asset":{"version":"2.0"},"nodes":[)" + nodes + "]}";
}

std::size_t ObjectsUnder(const SceneObject& object) {
    std::size_t count = 1;
    for (const SceneObject* child : object.Children()) count += ObjectsUnder(*child);
    return count;
}

// Instancing counts per instance: each listing of a root is built anew, so each counts, and the
// limit is met before anything is built.
TEST(GltfInstancingTest, EveryInstanceCountsTowardTheObjectLimit) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t limit;
        std::uint64_t objects;  // 0: refused
    };
    const Case cases[] = {
        {"a root listed once", InstancedRoots(1, 2), 4, 4},
        {"a root listed twice counts twice", InstancedRoots(2, 2), 7, 7},
        {"one past the limit", InstancedRoots(2, 2), 6, 0},
        {"a root listed 3,000 times over 3,000 leaves", InstancedRoots(3000, 3000),
         ImportLimits::DEFAULT_MAX_OBJECTS, 0},
        {"no scene: each parentless node once", ParentlessNodes(5), 6, 6},
        {"no scene, past the limit", ParentlessNodes(6), 6, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Result<ParsedModel> parsed =
            GltfImporter::ParseGltfText(entry.text, ImportLimits{entry.limit});
        if (entry.objects == 0) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.ErrorText(),
                      "The model has more than " + std::to_string(entry.limit) +
                          " objects (a node listed or reached again counts again).");
            continue;
        }
        ASSERT_TRUE(parsed) << parsed.ErrorText();
        EXPECT_EQ(parsed->objectCount, entry.objects);
        ManualClock clock;
        World world{clock};
        const ImportedScene imported = GltfImporter::Instantiate(world, *parsed, nullptr);
        EXPECT_EQ(ObjectsUnder(*imported.root), entry.objects) << "counted as built";
    }
}

// Hostile files, each refused with its message through the parse a headset runs, within a bound
// on the memory the attempt takes. The figures are printed for the record.
TEST(GltfHostileModelTest, HostileFilesAreRefusedWithinAMemoryBound) {
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> glb;  // or
        std::function<std::string()> text;
        const char* error;
    };
    const Case cases[] = {
        {"a root listed 3,000 times over 3,000 leaves (29 KB)", nullptr,
         [] { return InstancedRoots(3000, 3000); }, "more than 100000 objects"},
        {"a root listed 30,000 times over 30,000 leaves", nullptr,
         [] { return InstancedRoots(30000, 30000); }, "more than 100000 objects"},
        {"200,000 parentless nodes", nullptr, [] { return ParentlessNodes(200000); },
         "more than 100000 objects"},
        {"1,100,000 empty nodes", nullptr, [] { return ParentlessNodes(1100000); }, "too large"},
        {"a chain of 2,000 nodes", nullptr, [] { return NodeChain(2000); }, "nested too deeply"},
        {"one accessor of 100,000 positions shared by 2,000 primitives",
         [] { return test::SharedAccessorModel().Glb(); }, nullptr, "too large"},
        {"an image declaring 65535 x 65535 pixels", nullptr,
         [] {
             GltfBuilder model = test::TexturedBoxModel(true);
             std::vector<std::uint8_t> png = test::TwoByTwoPng();
             for (std::size_t at : {16u, 20u})
                 png[at] = 0, png[at + 1] = 0, png[at + 2] = 0xFF, png[at + 3] = 0xFF;
             model.json["images"][0]["uri"] = "data:image/png;base64," + test::Base64(png);
             return model.Text();
         },
         "too large"},
        {"JSON nested 20,000 levels", nullptr,
         [] {
             return R"({"asset":{"version":"2.0"},"extras":)" + std::string(20000, '[') +
                    std::string(20000, ']') + "}";
         },
         "nests deeper than 128 levels"},
    };
    const bool measured = ResidentMemory::ResetPeak();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::vector<std::uint8_t> glb = entry.glb ? entry.glb() : std::vector<std::uint8_t>{};
        const std::string text = entry.text ? entry.text() : std::string{};
        // Freed memory goes back to the system first, so the parse cannot hide in it.
        ::malloc_trim(0);
        ResidentMemory::ResetPeak();
        const std::uint64_t before = ResidentMemory::CurrentBytes();
        const Result<ParsedModel> parsed =
            entry.glb ? GltfImporter::ParseGlb(glb) : GltfImporter::ParseGltfText(text);
        const std::uint64_t taken = ResidentMemory::PeakBytes() - before;
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.ErrorText().find(entry.error), std::string::npos) << parsed.ErrorText();
        const std::size_t size = entry.glb ? glb.size() : text.size();
        std::printf("%-62s %8zu KB of file, %6.1f MB taken\n", entry.name, size / 1024,
                    double(taken) / (1 << 20));
        // The largest, the million-node file, takes about a hundred bytes of parsed JSON a node.
        if (measured) EXPECT_LT(taken, std::uint64_t(256) << 20);
    }
}

}  // namespace
}  // namespace engine::gltf
