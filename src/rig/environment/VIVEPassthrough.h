#pragma once

#include "engine/core/Component.h"

// The view of the real room behind the scene: on its first frame it asks the headset for a
// full-opacity passthrough underlay and keeps its id; the layer ends with the component.
class VIVEPassthrough : public engine::Component {
public:
    static constexpr float OPACITY = 1.0f;
    static constexpr int COMPOSITION_DEPTH = 0;

    // The layer's id; 0 while none is held.
    int ID = 0;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override;
    void OnDestroy() override;
};
