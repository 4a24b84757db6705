#pragma once

#include "engine/gltf/AnimationClip.h"
#include "engine/render/Forward.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::gltf {

// A glTF file read into engine types, not yet in any scene. Made on a worker; nothing in it
// refers to a world, so it may cross threads.
struct ParsedModel {
    struct Node {
        std::string name;
        glm::vec3 translation{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        int mesh = -1;
        std::vector<int> children;
    };
    struct MeshEntry {
        std::shared_ptr<render::Mesh> mesh;
        // One per sub-mesh (glTF primitive): an index into `materials`, or -1 for the default.
        std::vector<int> materialSlots;
    };
    struct Scene {
        std::string name;
        std::vector<int> nodes;
    };
    struct Channel {
        int node = -1;
        // Path and target are left empty; instancing binds the channel to the node's object.
        AnimationChannel channel;
    };
    struct Clip {
        std::string name;
        std::vector<Channel> channels;
    };

    std::vector<Node> nodes;
    std::vector<MeshEntry> meshes;
    std::vector<std::shared_ptr<render::Material>> materials;
    // For primitives without a material.
    std::shared_ptr<render::Material> defaultMaterial;
    std::vector<Scene> scenes;
    // The file's `scene`, else 0; -1 when the file has no scene (its parentless nodes are then
    // taken as the scene).
    int mainScene = -1;
    std::vector<Clip> clips;
    // The scene objects Instantiate makes of the main scene, its root included; counted and
    // checked against the import's limits before anything is built.
    std::uint64_t objectCount = 0;
    // What was left out without failing the import (an image that does not decode, ...).
    std::vector<std::string> warnings;
};

}  // namespace engine::gltf
