/*
 * Builds small object trees and checks how they are searched, replaced by scene loads, copied from
 * prefab factories, dumped as JSON and moved between parents. Searches from the world skip
 * inactive objects unless asked not to. A scene load outside a frame happens at once, and one
 * asked for inside a frame waits for its end. Handles and lookups by name show which objects
 * survived.
 */
#include "engine/core/Layers.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneDump.h"
#include "engine/core/World.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

struct Marker : Component {
    int value = 0;
    // The dump places these fields beside the component's type name, which is how value appears
    // next to "type" in the dump test.
    void DescribeState(nlohmann::json& state) const override { state["value"] = value; }
};
struct OtherMarker : Component {};

class SceneTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
};

TEST_F(SceneTest, FindsComponentsAndObjectsWithOrWithoutInactiveOnes) {
    SceneObject& canvas = world.CreateObject("Canvas_Hub");
    SceneObject& blocker = world.CreateObject("Blocker", &canvas);
    SceneObject& hidden = world.CreateObject("Hidden", &canvas);
    hidden.AddComponent<Marker>().value = 1;
    hidden.SetActive(false);
    blocker.AddComponent<OtherMarker>();

    EXPECT_EQ(world.Find("Canvas_Hub/Blocker"), &blocker);
    EXPECT_EQ(world.Find("Blocker"), &blocker);
    // The world's search passes over an inactive object even when given its full path, while
    // FindChild on the parent still returns it.
    EXPECT_EQ(world.Find("Canvas_Hub/Hidden"), nullptr);
    EXPECT_EQ(canvas.FindChild("Hidden"), &hidden);
    EXPECT_EQ(world.FindFirst<Marker>(), nullptr);
    ASSERT_NE(world.FindFirst<Marker>(IncludeInactive::Yes), nullptr);
    EXPECT_EQ(world.FindFirst<Marker>(IncludeInactive::Yes)->value, 1);
    EXPECT_EQ(canvas.GetComponentInChildren<OtherMarker>(), blocker.GetComponent<OtherMarker>());
    // One Marker on the inactive child and one OtherMarker on the active one make two; asking for
    // the base type matches both.
    EXPECT_EQ(canvas.GetComponentsInChildren<Component>(IncludeInactive::Yes).size(), 2u);
    EXPECT_EQ(blocker.Path(), "Canvas_Hub/Blocker");
}

TEST_F(SceneTest, LoadingASceneReplacesAllButKeptObjects) {
    world.RegisterScene(0, "SignIn", [](World& target) { target.CreateObject("SignInRoot"); });
    world.RegisterScene(2, "Scene_Vistrium", [](World& target) { target.CreateObject("Shared"); });
    ASSERT_TRUE(world.LoadScene(0));
    SceneObject& loader = world.CreateObject("ImageLoader");
    SceneObject& child = world.CreateObject("Child", &loader);
    world.KeepAcrossLoads(child);  // keeps its root
    // A handle rather than a pointer, because it can still be asked about the object after the
    // load has destroyed it.
    Handle<SceneObject> signInRoot(world.Find("SignInRoot"));

    ASSERT_TRUE(world.LoadScene("Scene_Vistrium"));
    EXPECT_EQ(world.ActiveScene().buildIndex, 2);
    EXPECT_EQ(world.ActiveScene().name, "Scene_Vistrium");
    EXPECT_FALSE(signInRoot);
    EXPECT_NE(world.Find("ImageLoader/Child"), nullptr);
    EXPECT_NE(world.Find("Shared"), nullptr);
    // No scene was registered under 7, so the load is refused.
    EXPECT_FALSE(world.LoadScene(7));
}

TEST_F(SceneTest, SceneLoadAskedForDuringAFrameHappensAtItsEnd) {
    struct Loader : Component {
        // The load would destroy the object whose Update is running, so it has to wait until the
        // frame is over.
        void Update() override { GetWorld().LoadScene(1); }
    };
    world.RegisterScene(1, "Next", [](World& target) { target.CreateObject("NextRoot"); });
    world.CreateObject("Old").AddComponent<Loader>();
    world.Step(0.01);
    EXPECT_EQ(world.Find("Old"), nullptr);
    EXPECT_NE(world.Find("NextRoot"), nullptr);
}

TEST_F(SceneTest, PrefabFactoriesBuildCopiesUnderAParent) {
    Prefabs::Register("Prefabs/Test_Panel", [](World& target, SceneObject* parent) -> SceneObject& {
        SceneObject& panel = target.CreateObject("Test_Panel", parent);
        target.CreateObject("Title", &panel);
        panel.AddComponent<Marker>().value = 7;
        return panel;
    });
    SceneObject& holder = world.CreateObject("Holder");
    SceneObject* first = Prefabs::Instantiate(world, "Prefabs/Test_Panel", &holder);
    SceneObject* second = Prefabs::Instantiate(world, "Prefabs/Test_Panel", &holder);
    // Guards the dereferences below, since Instantiate returns null for an unregistered path, as
    // the last check shows.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(holder.ChildCount(), 2u);
    EXPECT_NE(first->FindChild("Title"), nullptr);
    EXPECT_EQ(Prefabs::Instantiate(world, "Prefabs/Missing", &holder), nullptr);
}

TEST_F(SceneTest, DumpShowsActiveFlagsComponentsAndChildren) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root);
    child.AddComponent<Marker>().value = 3;
    child.SetActive(false);
    child.layer = layers::UI;
    nlohmann::json dump = engine::DumpScene(world);
    const auto& dumpedChild = dump["objects"][0]["children"][0];
    EXPECT_EQ(dumpedChild["name"], "Child");
    EXPECT_EQ(dumpedChild["active"], false);
    EXPECT_EQ(dumpedChild["layer"], 5);
    EXPECT_EQ(dumpedChild["components"][0]["type"], "Marker");
    EXPECT_EQ(dumpedChild["components"][0]["value"], 3);
    EXPECT_FALSE(dump["objects"][0].contains("rotation")) << "unturned";

    // A turned object shows its world rotation as x, y, z, w; its children inherit it.
    root.transform.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // The assignment replaces the tree that dumpedChild refers into, so that reference must not be
    // read from here on.
    dump = engine::DumpScene(world);
    const auto& rotation = dump["objects"][0]["children"][0]["rotation"];
    ASSERT_EQ(rotation.size(), 4u);
    // A 90 degree turn about y stores the sine of 45 degrees in y and the cosine in w, both about
    // 0.7071. The child was never turned itself, so the values come from its root.
    EXPECT_NEAR(rotation[1].get<float>(), std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(rotation[3].get<float>(), std::sqrt(0.5f), 1e-6);
}

TEST(LayersTest, NameTable) {
    EXPECT_EQ(layers::NameToLayer("Default"), 0);
    EXPECT_EQ(layers::NameToLayer("UI"), 5);
    EXPECT_EQ(layers::NameToLayer("ZidoVozo"), layers::ZIDO_VOZO);
    EXPECT_EQ(layers::NameToLayer("Ground"), layers::GROUND);
    // An unknown name gives -1, which cannot be confused with layer 0, "Default".
    EXPECT_EQ(layers::NameToLayer("Water"), -1);
    EXPECT_EQ(layers::LayerToName(5), "UI");
    // Default is layer 0 and UI is layer 5, so the mask is bit 0 plus bit 5: 1 + 32 = 33.
    EXPECT_EQ(layers::GetMask({"Default", "UI"}), 0b100001u);
}

TEST_F(SceneTest, ReparentingKeepsWorldPoseAndFollowsActivation) {
    SceneObject& inactive = world.CreateObject("Inactive");
    inactive.transform.localPosition = {1, 2, 3};
    inactive.SetActive(false);
    SceneObject& mover = world.CreateObject("Mover");
    mover.transform.localPosition = {5, 0, 0};
    auto& marker = mover.AddComponent<Marker>();
    ASSERT_TRUE(marker.IsActiveAndEnabled());
    // The world position stays at x = 5. The new parent sits at x = 1, so the local x has to
    // become 5 - 1 = 4. The marker also turns inactive, because its new parent is.
    mover.SetParent(&inactive);
    EXPECT_FALSE(marker.IsActiveAndEnabled());
    EXPECT_NEAR(mover.transform.Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(mover.transform.localPosition.x, 4.0f, 1e-5f);
    // The mover is already below this object, so the call would close a loop in the tree; it ends
    // the process instead.
    EXPECT_DEATH(inactive.SetParent(&mover), "its own descendant");
}

}  // namespace
}  // namespace engine
