/*
 * Finds or makes a named panel, shows it and stands it in front of the user's head. LaunchUI is a
 * coroutine: it picks the panel, activates it, waits if need be for a main camera, then measures
 * the panel's first child with HalfHeightOf and lets PlacePanel choose the position. activeUI
 * keeps one panel per name for reuse and for closing by name, while CameraHeightAdjuster carries a
 * height floor from one launch to the next. _instance holds the single manager from its creation
 * until OnDestroy.
 */
#include "src/hub/panels/UIManager.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XROrigin.h"
#include "engine/xr/XRRuntime.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Starts inverted, with min at the largest float and max at the lowest, so the first point added
// sets both corners. While empty is true the corners mean nothing.
struct Box {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    bool empty = true;
    void Add(const glm::vec3& point) {
        min = glm::min(min, point);
        max = glm::max(max, point);
        empty = false;
    }
};

// Half the height of what the object and its descendants draw; without a drawn area, of the box
// their positions span. What is hidden draws nothing, and a scroll view draws its content only
// inside its viewport, so neither the cards below the fold nor a hidden pane move the panel.
float HalfHeightOf(engine::SceneObject& object) {
    Box drawn;
    Box positions;
    std::vector<const engine::SceneObject*> clippedContents;
    std::function<void(engine::SceneObject&, bool)> visit = [&](engine::SceneObject& current,
                                                                bool counted) {
        // Hidden and clipped objects count here too, because this box is only the fallback for a
        // panel that draws nothing.
        positions.Add(current.transform.Position());
        // The flag is handed down to the children, so one hidden object or clipped content leaves
        // out its whole subtree.
        counted = counted && current.ActiveSelf() &&
                  std::find(clippedContents.begin(), clippedContents.end(), &current) ==
                      clippedContents.end();
        if (counted && current.GetComponent<engine::ui::Graphic>() != nullptr) {
            if (auto* rect = current.GetComponent<engine::ui::RectTransform>()) {
                for (const glm::vec3& corner : rect->WorldCorners()) drawn.Add(corner);
            }
        }
        auto* scroll = counted ? current.GetComponent<engine::ui::ScrollRect>() : nullptr;
        if (scroll != nullptr) {
            // A scroll view without a separate viewport is measured by its own rectangle.
            engine::ui::RectTransform* view =
                scroll->viewport ? scroll->viewport.Get()
                                 : current.GetComponent<engine::ui::RectTransform>();
            if (view != nullptr) {
                for (const glm::vec3& corner : view->WorldCorners()) drawn.Add(corner);
            }
            // The content has to be listed before the loop below visits the children, or it would
            // be measured at its full scrolled length.
            if (scroll->content) clippedContents.push_back(&scroll->content->Owner());
        }
        for (engine::SceneObject* child : current.Children()) visit(*child, counted);
    };
    visit(object, true);
    // Drawn corners from y 1.0 to 1.8 give 0.4. A drawn box without height falls back to the
    // positions, which hold at least the object itself, so a lone object gives 0.
    const Box& box = (!drawn.empty && drawn.max.y > drawn.min.y) ? drawn : positions;
    return (box.max.y - box.min.y) / 2.0f;
}

}  // namespace

UIManager& UIManager::instance() {
    if (UIManager* live = _instance.Get()) return *live;
    engine::SceneObject& object = engine::World::Current().CreateObject("UIManager");
    UIManager& manager = object.AddComponent<UIManager>();
    // Set here as well, so the next call finds this manager whenever its Awake runs.
    _instance = &manager;
    return manager;
}

void UIManager::Awake() {
    _instance = this;
}

void UIManager::Start() {
    // On a headset the user's own eye height places panels; the fixed floor of 1.5 m stays.
    engine::xr::XRRuntime* runtime = engine::xr::XRRuntime::Current();
    if (runtime != nullptr && runtime->DisplaySubsystemCount() >= 1) CameraHeightAdjuster = 0.0f;
}

engine::xr::XROrigin* UIManager::OriginAbove(const engine::xr::Camera& camera) {
    // The search begins at the parent, so an origin on the camera's own object is not found.
    for (engine::SceneObject* object = camera.Owner().Parent(); object != nullptr;
         object = object->Parent()) {
        if (auto* origin = object->GetComponent<engine::xr::XROrigin>()) return origin;
    }
    return nullptr;
}

void UIManager::OnDestroy() {
    // Only the registered manager empties the handle; another one going away must not unregister
    // it.
    if (_instance.Get() == this) _instance.Reset();
}

// A panel is recognised by a canvas directly below an object of that name, and that parent is
// returned. Inactive canvases are searched too, so a closed panel is found again. With several
// matches the last one listed wins.
engine::SceneObject* UIManager::FindLoadedPanel(const std::string& UIName) const {
    engine::SceneObject* candidate = nullptr;
    for (engine::ui::Canvas* canvas :
         GetWorld().FindAll<engine::ui::Canvas>(engine::IncludeInactive::Yes)) {
        engine::SceneObject* parent = canvas->Owner().Parent();
        if (parent != nullptr && parent->name == UIName) candidate = parent;
    }
    return candidate;
}

glm::vec3 UIManager::PlacePanel(glm::vec3 cameraPosition, glm::vec3 forward, float eyeHeight,
                                float halfHeight) {
    // A panel taller than the eye height sets a new floor. At eye height 1.6, a half height of 0.9
    // makes it 1.6, and one of 1.7 makes it 1.9. A panel that fits leaves the floor of an earlier
    // launch in place.
    if (2.0f * halfHeight > eyeHeight) {
        CameraHeightAdjuster = halfHeight < eyeHeight ? eyeHeight : halfHeight + 0.2f;
    }
    // Looking down can't sink the panel: a camera at 1.6 with forward.y at -0.5 asks for 1.1, and
    // with the adjuster at 0 the fixed 1.5 wins.
    float height =
        std::max({CameraHeightAdjuster, cameraPosition.y + forward.y, MINIMUM_PANEL_HEIGHT});
    return {cameraPosition.x + forward.x, height, cameraPosition.z + forward.z};
}

engine::Task<engine::Handle<engine::SceneObject>> UIManager::LaunchUI(std::string UIName,
                                                                      bool createMultiple) {
    // Manager and panel are held by handle because either can be destroyed while the launch is
    // suspended; both are checked again after the wait. UIName is taken by value for the same
    // reason, as a caller's string might not outlive the wait.
    engine::Handle<UIManager> self(this);
    engine::Handle<engine::SceneObject> panel;
    auto registered = activeUI.find(UIName);
    if (registered != activeUI.end() && !createMultiple) panel = registered->second;
    if (!panel) {
        engine::SceneObject* candidate = FindLoadedPanel(UIName);
        std::string templateName = "Prefabs/" + UIName;
        // With createMultiple a template is instantiated even if a panel is loaded; without a
        // template the loaded panel is used after all.
        if ((candidate == nullptr || createMultiple) && engine::Prefabs::Has(templateName)) {
            candidate = engine::Prefabs::Instantiate(GetWorld(), templateName);
        }
        panel = candidate;
    }
    if (!panel) {
        engine::log::Error("can't create ORVEL UI...");
        co_return engine::Handle<engine::SceneObject>();
    }
    launchedUI = panel;
    panel->SetActive(true);

    // A headset shows its camera within moments; one that never does would keep the launch
    // waiting for good, so it gives up after cameraWaitSeconds with the panel shown but unplaced.
    const int looks =
        static_cast<int>(std::ceil(cameraWaitSeconds * 1000.0 / CAMERA_LOOK_MILLISECONDS));
    // The first look comes before any wait, so a launch with a camera present goes straight on.
    // With 10 s and 25 ms there are 400 waits before it gives up.
    for (int look = 0; engine::xr::Camera::Main() == nullptr; ++look) {
        if (look >= looks) {
            char waited[32];
            std::snprintf(waited, sizeof waited, "%g", cameraWaitSeconds);
            engine::log::Error("The panel " + UIName + " is not placed: no main camera after " +
                               waited + " s");
            co_return engine::Handle<engine::SceneObject>();
        }
        co_await engine::WaitForRealMilliseconds{CAMERA_LOOK_MILLISECONDS};
    }
    if (!self || !panel) co_return engine::Handle<engine::SceneObject>();
    engine::xr::Camera& camera = *engine::xr::Camera::Main();
    engine::xr::XROrigin* origin = OriginAbove(camera);
    // The player rig puts its camera under the origin, and every panel template has its body
    // as its first child.
    ENGINE_ASSERT(origin != nullptr, "the main camera has no XR origin");
    ENGINE_ASSERT(panel->ChildCount() > 0, "a panel has no first child");

    engine::Transform& head = camera.GetTransform();
    // Measured in the origin's space, so a rig standing on raised ground does not add to the eye
    // height.
    float eyeHeight = origin->GetTransform().InverseTransformPoint(head.Position()).y;
    glm::vec3 forward = head.Forward();
    glm::vec3 place =
        PlacePanel(head.Position(), forward, eyeHeight, HalfHeightOf(panel->Child(0)));
    panel->transform.SetPosition(place);
    // This is the turn about Y that brings +Z onto the gaze: a forward of (1, 0, 0) gives 90
    // degrees. Pitch and roll are left out, so the panel stays upright however the head tilts.
    float yaw = std::atan2(forward.x, forward.z);
    panel->transform.SetRotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));

    // A dead entry is replaced; a live one stays, so only the first window of a name is kept.
    engine::Handle<engine::SceneObject>& entry = activeUI[UIName];
    if (!entry) entry = panel;
    co_return panel;
}

void UIManager::CloseUI(const std::string& UIName) {
    auto found = activeUI.find(UIName);
    if (found == activeUI.end() || !found->second) return;
    found->second->SetActive(false);
}

void UIManager::CloseUI(engine::SceneObject* UI) {
    if (UI != nullptr) UI->SetActive(false);
}

void UIManager::DestroyUI(engine::SceneObject* UI) {
    if (UI != nullptr) GetWorld().Destroy(*UI);
}
