#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

// The data every object of Vistrium carries: a model's wrapper or a pop-out window. The pipeline,
// the outliner, the passthrough switch and the pose sync read and write it; it has no behaviour.
class VistriumObject : public engine::Component {
public:
    enum class ObjectType : std::int32_t { MODEL = 0, VIDEO = 1, AUDIO = 2, IMAGE = 3 };

    // Shown in the outliner and published with poses.
    std::string ObjectName;
    ObjectType SceneObjectType = ObjectType::MODEL;
    // The model's measured size in metres.
    glm::vec3 ObjectVolume{0.0f};
    // The model's pedestal; none for pop-out windows.
    engine::Handle<engine::SceneObject> Pedestal;
    // The model's spawn (tabletop) scale.
    glm::vec3 ObjectScale{1.0f};
    // When true, the passthrough switch leaves the pedestal's visibility alone.
    bool PedestalIsHidden = false;

    void DescribeState(nlohmann::json& state) const override;
};
