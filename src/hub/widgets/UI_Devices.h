#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <string>
#include <utility>
#include <vector>

// The supported-devices list: one object per device platform, shown with the names of its
// devices.
class UI_Devices : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> platforms;
    // Each shown platform object with its device names, each name once, in the order first seen.
    std::vector<std::pair<engine::Handle<engine::SceneObject>, std::vector<std::string>>>
        devicesToPlatform;

    void ResetDevices();
    // Shows the first platform object whose name contains `platform` (ignoring case) and adds
    // `devices` to its names; a platform that matches no object changes nothing.
    void EnablePlatform(const std::string& platform, const std::vector<std::string>& devices);

protected:
    void Start() override;
};
