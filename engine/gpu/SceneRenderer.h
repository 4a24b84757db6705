#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/Forward.h"
#include "engine/gpu/GpuResources.h"
#include "engine/gpu/ShaderProgram.h"
#include "engine/render/Bounds.h"
#include "engine/render/Forward.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <span>
#include <vector>

namespace engine::gpu {

// Draws a world as one camera sees it into the bound framebuffer: every visible
// mesh renderer on a layer of the camera's mask whose bounds meet the view, each sub-mesh with
// its material slot. Opaque and cut-out surfaces first, then blended ones from the farthest to
// the nearest, then the outlines of hovered objects (OutlinePass), then the world-space canvases
// (CanvasRenderer), and last the real room behind it all where the passthrough backend has an
// underlay (PassthroughUnderlay), and over the finished view the camera's vignette darkens its
// edges (VignettePass). Colours in the target are premultiplied by their alpha, so a transparent
// clear leaves transparent black. Lit by one directional light and an
// ambient term; colours are computed in linear light and written as sRGB.
class SceneRenderer {
public:
    // The light's direction (where it shines to), in world space: from above, a little from the
    // front left.
    static constexpr glm::vec3 LIGHT_DIRECTION{0.35f, -0.85f, 0.4f};
    static constexpr float AMBIENT = 0.45f;

    // Needs a current GL 4.5 context.
    static Result<std::unique_ptr<SceneRenderer>> Create();
    ~SceneRenderer();

    struct Stats {
        int drawCalls = 0;
        int drawnRenderers = 0;
    };

    // One view of a picture and the part of the framebuffer it fills.
    struct ViewIn {
        CameraView view;
        glm::ivec4 viewport;
    };

    // Draws the views of one moment (a picture's eyes): clears each viewport to its view's
    // background, then draws what the view sees. What the views share (the canvases' geometry
    // and pictures) is brought up to date once.
    void Render(const World& world, std::span<const ViewIn> views);
    void Render(const World& world, const CameraView& view, const glm::ivec4& viewport);
    // Of the last view drawn, and of each view of the last picture.
    const Stats& LastStats() const { return viewStats.back(); }
    const std::vector<Stats>& ViewStats() const { return viewStats; }
    GpuResources& Resources() { return resources; }
    const CanvasRenderer& Canvases() const { return *canvases; }

private:
    SceneRenderer(ShaderProgram surface, std::unique_ptr<CanvasRenderer> canvases,
                  std::unique_ptr<OutlinePass> outlines,
                  std::unique_ptr<PassthroughUnderlay> underlay,
                  std::unique_ptr<VignettePass> vignette);

    struct Item {
        const render::Renderer* renderer;
        const GpuMesh* mesh;
        const render::SubMesh* subMesh;
        const render::Material* material;
        glm::mat4 model;
        float distance;
        float opacity;  // the animators' fades over it
    };
    // Below this a fade leaves nothing to draw.
    static constexpr float MIN_OPACITY = 1.0f / 255.0f;
    // A mesh renderer on a layer some view of the picture shows, as the picture found it.
    struct Candidate {
        const render::MeshRenderer* renderer;
        const render::Mesh* source;
        const GpuMesh* mesh;
        render::Bounds bounds;
        glm::mat4 model;
        int layer;
        float opacity;
    };
    void RenderView(const World& world, const CameraView& view, const glm::ivec4& viewport);
    // Once per picture: what its views may draw, with world bounds and matrices.
    void Gather(const World& world, unsigned cullingMask);
    // Of those, what the view sees, sorted into opaque and blended.
    void Collect(const CameraView& view);
    void Draw(const Item& item);

    ShaderProgram surface;
    GpuResources resources;
    std::unique_ptr<CanvasRenderer> canvases;
    std::unique_ptr<OutlinePass> outlines;
    std::unique_ptr<PassthroughUnderlay> underlay;
    std::unique_ptr<VignettePass> vignette;
    std::shared_ptr<render::Material> fallback;
    std::vector<Candidate> candidates;
    std::vector<Item> opaque;
    std::vector<Item> blended;
    Stats stats;
    std::vector<Stats> viewStats{Stats{}};
};

}  // namespace engine::gpu
