#pragma once

#include "src/modelspace/vistrium/ZidoVozo.h"

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/render/Forward.h"

#include <glm/vec3.hpp>

#include <optional>
#include <string>

class VistriumObject;

// What a wrapper gets once its model is imported under it and before it takes its place: the
// knob's handle and colliders, the model's layer, the interactions switched off for the outliner
// to switch on, and the tabletop size with a pedestal.
class VistriumModelPlacement {
public:
    static constexpr float PARK_HEIGHT = 1000.0f;
    static constexpr float TABLETOP_SIZE = 0.4f;
    static constexpr float TABLETOP_HEIGHT = 0.85f;

    // Whether the size rule scaled the model or it kept its own scale.
    enum class Scaled { Kept, Fitted };

    // The knob takes the wrapper's first child as its handle (with a mesh collider on its list
    // when the handle has a mesh, and one on each direct child with a mesh), the wrapper and its
    // parts go on the model's layer, and the knob, grab and transformer are switched off. Fails
    // for a wrapper without a knob.
    static engine::Status PrepareWrapper(VistriumObject& model, ZidoVozo inZidoVozo);

    // Parks the model inactive at (0, 1000, `zOffset`), gives it a box collider when it has none,
    // measures its largest renderer, makes its pedestal from `pedestalTemplate` (inactive, on the
    // model's layer), fits it to tabletop size and stands it at tabletop height. Fails when the
    // model has no renderer to measure.
    static engine::Result<Scaled> SizeForTabletop(VistriumObject& model,
                                                  const std::string& pedestalTemplate,
                                                  float zOffset, ZidoVozo inZidoVozo);

    // A pedestal from `pedestalTemplate`, inactive, with every part on the model's layer, so no
    // part of a ZidoVozo pedestal shows outside the mode; none without a template.
    static engine::SceneObject* MakePedestal(engine::SceneObject& model,
                                             const std::string& pedestalTemplate,
                                             ZidoVozo inZidoVozo);

    static void UpdateObjectLayers(engine::Transform& transform, ZidoVozo inZidoVozo);
    static engine::render::Renderer* LargestRenderer(const engine::SceneObject& object);
    // The renderer's world size; logs "Object Volume: (x, y, z)".
    static glm::vec3 CalculateObjectVolume(const engine::render::Renderer& renderer);
    // The uniform tabletop scale for a model of that size; none when it keeps its own scale.
    static std::optional<float> TabletopScale(const glm::vec3& volume);
};
