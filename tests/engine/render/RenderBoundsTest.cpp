/*
 * Checks axis-aligned boxes from the bare arithmetic up to queries over a scene. The fixture
 * builds objects whose mesh fills a chosen box; renderers turn that box into world space through
 * their parent chain, and the free functions combine or compare renderers below a root. Inactive
 * objects still have bounds, so the caller of those functions states whether they count.
 */
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBounds.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine::render {
namespace {

// The tolerance absorbs the rounding of a quarter turn, whose cosine is not exactly zero in
// floats. Near 1000 neighbouring floats lie about 6e-5 apart, so there the check amounts to
// equality.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

// The two corners alone fix the box; the third point reuses their coordinates and cannot widen it.
// The bounds are computed from the positions, so the recalculation has to come after they are set.
std::shared_ptr<Mesh> BoxMesh(const glm::vec3& min, const glm::vec3& max) {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {min, max, {min.x, max.y, min.z}};
    mesh->RecalculateBounds();
    return mesh;
}

TEST(BoundsTest, EncapsulateAndTransform) {
    Bounds bounds = Bounds::FromMinMax({0, 0, 0}, {1, 2, 3});
    bounds.Encapsulate(glm::vec3(-1, 0, 0));
    ExpectNear(bounds.Min(), {-1, 0, 0});
    // This box is flat in x and z but reaches y = 6, so only the upper y grows, from 2 to 6.
    bounds.Encapsulate(Bounds::FromMinMax({0, 5, 0}, {0, 6, 0}));
    ExpectNear(bounds.Max(), {1, 6, 3});

    // A quarter turn about z maps x to y: the box (0..1, 0..2, 0..3) becomes (-2..0, 0..1, 0..3).
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
    const Bounds turned = Bounds::FromMinMax({0, 0, 0}, {1, 2, 3}).Transformed(turn);
    ExpectNear(turned.Min(), {-2, 0, 0});
    ExpectNear(turned.Max(), {0, 1, 3});
}

class RenderBoundsTest : public ::testing::Test {
protected:
    SceneObject& Drawn(const char* name, SceneObject* parent, const glm::vec3& min,
                       const glm::vec3& max) {
        SceneObject& object = world.CreateObject(name, parent);
        object.AddComponent<MeshFilter>().mesh = BoxMesh(min, max);
        object.AddComponent<MeshRenderer>();
        return object;
    }

    // Members are built in declaration order, and the world takes the clock.
    ManualClock clock;
    World world{clock};
};

// The turn about y sends x to -z and z to x, so the 2 x 4 x 6 box spans x 0..6, y 0..4, z -2..0.
// The wrapper halves that to 3 x 2 x 1 and lifts it by 1000. The inactive wrapper hides the part
// but must not change its bounds.
TEST_F(RenderBoundsTest, WorldBoundsFollowTheTransformChainEvenWhileInactive) {
    SceneObject& wrapper = world.CreateObject("Wrapper");
    wrapper.SetActive(false);
    wrapper.transform.localPosition = {0, 1000, 0};
    wrapper.transform.localScale = glm::vec3(0.5f);
    SceneObject& part = Drawn("Part", &wrapper, {0, 0, 0}, {2, 4, 6});
    part.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const Bounds bounds = part.GetComponent<MeshRenderer>()->WorldBounds();
    ExpectNear(bounds.Size(), {3, 2, 1});
    ExpectNear(bounds.Min(), {0, 1000, -1});
    EXPECT_FALSE(part.GetComponent<MeshRenderer>()->IsVisible());
}

TEST_F(RenderBoundsTest, CombinedBoundsCoverChildrenAndHonourInactive) {
    SceneObject& root = world.CreateObject("Root");
    Drawn("A", &root, {0, 0, 0}, {1, 1, 1});
    SceneObject& hidden = Drawn("B", &root, {4, 0, 0}, {5, 1, 1});
    hidden.SetActive(false);
    ExpectNear(render::CombinedBounds(root, IncludeInactive::No)->Max(), {1, 1, 1});
    ExpectNear(render::CombinedBounds(root, IncludeInactive::Yes)->Max(), {5, 1, 1});
    // Without a renderer there is no box at all, which differs from an empty box at the origin.
    EXPECT_FALSE(render::CombinedBounds(world.CreateObject("Empty"), IncludeInactive::Yes));
}

TEST_F(RenderBoundsTest, LargestRendererIsTheLongestDiagonalAndTheFirstOfEquals) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& first = Drawn("First", &root, {0, 0, 0}, {1, 1, 1});
    Drawn("Equal", &root, {3, 3, 3}, {4, 4, 4});
    EXPECT_EQ(&LargestRenderer(root, IncludeInactive::Yes)->Owner(), &first);
    // This box has no volume, yet its diagonal of 2 beats the unit cube's 1.73, so size is judged
    // by length and not by volume.
    SceneObject& large = Drawn("Large", &root, {0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(&LargestRenderer(root, IncludeInactive::Yes)->Owner(), &large);
    EXPECT_EQ(LargestRenderer(world.CreateObject("Empty"), IncludeInactive::Yes), nullptr);
}

}  // namespace
}  // namespace engine::render
