#pragma once

#include "engine/core/Component.h"
#include "engine/render/Forward.h"

#include <memory>

namespace engine::render {

// Holds the mesh that the object's renderer draws and its mesh collider may take.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;

    void DescribeState(nlohmann::json& state) const override;
};

}  // namespace engine::render
