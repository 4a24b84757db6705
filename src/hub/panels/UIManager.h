#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

#include <map>
#include <string>

// The app-wide panel registry. A panel is a scene object made from the panel template of its
// name ("Prefabs/" + name). LaunchUI reuses the registered panel of a name, else a loaded panel
// of that name, else a new one from the template, shows it and places it about 1 m ahead of the
// head, facing the user, never lower than 1.5 m.
class UIManager : public engine::Component {
public:
    // The live manager; makes an object "UIManager" with one when none exists.
    static UIManager& instance();

    // Shows and places the panel `UIName`; with `createMultiple` a new copy of the template each
    // time. Completes after a main camera exists, with the panel, or with none (logged "can't
    // create ORVEL UI...") when there is neither a live registered panel, a loaded one nor a
    // template, and with none (logged) when no main camera appears within cameraWaitSeconds. A
    // registered panel that has been destroyed counts as absent and is replaced.
    engine::Task<engine::Handle<engine::SceneObject>> LaunchUI(std::string UIName,
                                                               bool createMultiple);
    // Hides the registered panel of that name; nothing for an unknown or destroyed one.
    void CloseUI(const std::string& UIName);
    void CloseUI(engine::SceneObject* UI);
    // Destroys the panel; its registry entry stays and reads as absent.
    void DestroyUI(engine::SceneObject* UI);

    engine::Handle<engine::SceneObject> launchedUI;
    std::map<std::string, engine::Handle<engine::SceneObject>> activeUI;
    // The lowest height of a placed panel besides the fixed 1.5 m; 0 from the first frame on
    // when the XR runtime shows a display.
    float CameraHeightAdjuster = 1.5f;

    static constexpr float MINIMUM_PANEL_HEIGHT = 1.5f;
    // How often a launch looks for a main camera, and how long it looks before it gives up
    // (logged; the launch completes with none).
    static constexpr double CAMERA_LOOK_MILLISECONDS = 25.0;
    double cameraWaitSeconds = 10.0;

    // The placement of step 8 and 9, for a camera at `cameraPosition` looking along `forward`,
    // `eyeHeight` above its tracking origin, for a panel of half-height `halfHeight`. Updates
    // CameraHeightAdjuster as a launch does and returns the panel's position.
    glm::vec3 PlacePanel(glm::vec3 cameraPosition, glm::vec3 forward, float eyeHeight,
                         float halfHeight);

    // The XR origin that holds the camera, or none.
    static engine::xr::XROrigin* OriginAbove(const engine::xr::Camera& camera);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::SceneObject* FindLoadedPanel(const std::string& UIName) const;

    static inline engine::Handle<UIManager> _instance;
};
