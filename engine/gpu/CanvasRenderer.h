#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/gpu/Forward.h"
#include "engine/gpu/ShaderProgram.h"
#include "engine/ui/Forward.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <vector>

namespace engine::gpu {

// Draws the world-space canvases a camera sees, over the 3D scene, farthest canvas first: each
// canvas's graphics in hierarchy order (a child over its parent), tinted by the colour state of
// the control that targets them. Images show their sprite's region (a sprite without a picture
// shows as a flat shape in the image's colour), raw images their texture (a video frame, a
// loaded picture), texts their glyphs; what lies in a scroll view's content is clipped to its
// viewport. Quads that share a texture go out in one draw call.
class CanvasRenderer {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<CanvasRenderer>> Create();
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Draws into the bound framebuffer, whose depth already holds the scene's.
    void Render(const World& world, const CameraView& view, GpuResources& resources);
    int DrawCalls() const { return drawCalls; }

    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 color;
        glm::vec2 clipPosition;  // in the clipping rectangle's space
        glm::vec4 clipRect;      // min x, min y, max x, max y; none when min > max
        float coverage;          // 1: the texture's red channel is the alpha (glyphs)
    };

private:
    CanvasRenderer(ShaderProgram program, std::unique_ptr<FontAtlas> atlas);
    struct Batch {
        unsigned texture;
        std::size_t first;
        std::size_t count;
    };
    void Flush();

    ShaderProgram program;
    std::unique_ptr<FontAtlas> atlas;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    std::size_t capacity = 0;
    unsigned white = 0;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    int drawCalls = 0;
};

}  // namespace engine::gpu
