/*
 * Draws highlights in screen space using the stencil buffer. Render first gathers the outlines
 * worth drawing and returns without touching GL state if there are none. For each one it collects
 * the visible meshes below its object, marks their silhouette in the stencil, then draws shifted
 * copies in the outline's colour where the stencil is still zero. On the way out it turns stencil
 * test and blending off and depth testing on, and leaves culling off.
 */
#include "engine/gpu/OutlinePass.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/GpuResources.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/xr/MeshOutline.h"

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::gpu {
namespace {

// The offset is multiplied by w because the GPU divides by w afterwards; the shift is then the
// same on screen at any distance.
constexpr const char* OUTLINE_VERTEX = R"(#version 450 core
layout(location = 0) in vec3 position;
uniform mat4 modelViewProjection;
uniform vec2 offset;  // in normalised device units
void main() {
    gl_Position = modelViewProjection * vec4(position, 1.0);
    gl_Position.xy += offset * gl_Position.w;
}
)";

constexpr const char* OUTLINE_FRAGMENT = R"(#version 450 core
uniform vec4 color;
out vec4 fragColor;
void main() {
    fragColor = color;
}
)";

// The widest outline drawn, in pixels: wider ones would need more shifted copies than a
// highlight is worth.
constexpr float WIDEST = 8.0f;

// Borrows its pointers from the resource cache and the mesh filter, so it is used only within one
// Render call.
struct Part {
    const GpuMesh* mesh;
    const render::Mesh* source;
    glm::mat4 model;
};

}  // namespace

Result<std::unique_ptr<OutlinePass>> OutlinePass::Create() {
    ShaderProgram program = ENGINE_TRY(ShaderProgram::Create(OUTLINE_VERTEX, OUTLINE_FRAGMENT));
    return std::unique_ptr<OutlinePass>(new OutlinePass(std::move(program)));
}

void OutlinePass::Render(const World& world, const CameraView& view, const glm::ivec4& viewport,
                         GpuResources& resources) {
    // Starts again on each call, so the count covers the latest view only.
    drawCalls = 0;
    std::vector<const xr::MeshOutline*> outlines;
    for (const xr::MeshOutline* outline : xr::MeshOutline::Live(world)) {
        if (outline->IsShown() && outline->width > 0.0f && outline->color.a > 0.0f)
            outlines.push_back(outline);
    }
    if (outlines.empty()) return;

    program.Use();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    // glClear obeys this mask as well, so clearStencil relies on all eight bits being writable.
    glStencilMask(0xFF);
    glEnable(GL_BLEND);
    // Alpha has its own factors so the target stays premultiplied: a colour with alpha 0.5 over an
    // empty pixel leaves half the colour and alpha 0.5, where GL_SRC_ALPHA would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 viewProjection = view.ViewProjection();
    std::vector<Part> parts;
    auto draw = [&](glm::vec2 offset) {
        program.Set("offset", offset);
        for (const Part& part : parts) {
            program.Set("modelViewProjection", viewProjection * part.model);
            glBindVertexArray(part.mesh->vertexArray);
            for (const render::SubMesh& subMesh : part.source->subMeshes) {
                // Submeshes that are not triangles, are empty or run past the index array are
                // skipped, as GL would otherwise read outside the index buffer.
                if (subMesh.topology != render::Topology::Triangles || subMesh.indexCount == 0 ||
                    std::size_t(subMesh.indexStart) + subMesh.indexCount >
                        part.source->indices.size())
                    continue;
                // The offset is in bytes: an indexStart of 6 becomes 24.
                glDrawElements(GL_TRIANGLES, GLsizei(subMesh.indexCount), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(std::size_t(subMesh.indexStart) *
                                                             sizeof(std::uint32_t)));
                ++drawCalls;
            }
        }
    };
    // glClear ignores the viewport but obeys the scissor box, which keeps the clear away from
    // another eye's half of the same target.
    auto clearStencil = [&] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    };

    for (const xr::MeshOutline* outline : outlines) {
        parts.clear();
        for (const render::MeshRenderer* renderer :
             outline->Owner().GetComponentsInChildren<render::MeshRenderer>()) {
            if (!renderer->IsVisible()) continue;
            const int layer = renderer->Owner().layer;
            // The range is checked before the shift, since shifting a 32-bit value by a negative
            // amount or by more than 31 is undefined.
            if (layer < 0 || layer > 31 || (view.cullingMask & (1u << unsigned(layer))) == 0)
                continue;
            const auto* filter = renderer->Owner().GetComponent<render::MeshFilter>();
            if (!filter || !filter->mesh) continue;
            const GpuMesh* mesh = resources.MeshFor(filter->mesh);
            if (!mesh) continue;
            parts.push_back(
                {mesh, filter->mesh.get(), renderer->GetTransform().LocalToWorldMatrix()});
        }
        if (parts.empty()) continue;

        // Each outline starts with a clear stencil, so the silhouette of one object does not cut
        // into the outline of the next.
        clearStencil();
        // The silhouette, into the stencil only.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Writes 1 wherever a mesh covers a pixel. With depth testing off nothing is rejected, so
        // hidden parts are marked too.
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        draw(glm::vec2(0.0f));

        // Shifted copies round the silhouette, each pixel once (so a see-through colour stays
        // even), never over the object itself.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Passes only untouched pixels and raises them to 1 as they are drawn, so later copies
        // fail there and the silhouette's pixels fail from the start.
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        program.Set("color", outline->color);
        const float width = std::min(outline->width, WIDEST);
        // Device coordinates run from -1 to 1, so one pixel is 2 / size: 0.002 across a viewport
        // 1000 pixels wide.
        const glm::vec2 pixel(2.0f / float(viewport.z), 2.0f / float(viewport.w));
        // Works inwards in rings so that thin meshes leave no gap between outline and silhouette.
        // A width of 4 gives radii 4, 2.5 and 1; a width of 0.5 or less draws nothing. At radius 4
        // the circle is about 25.1 pixels long, which takes 17 copies.
        for (float radius = width; radius > 0.5f; radius -= 1.5f) {
            // Neighbouring copies no more than about a pixel apart along the circle.
            const int copies = std::max(8, int(std::ceil(glm::two_pi<float>() * radius / 1.5f)));
            for (int copy = 0; copy < copies; ++copy) {
                const float angle = glm::two_pi<float>() * float(copy) / float(copies);
                draw(glm::vec2(std::cos(angle), std::sin(angle)) * radius * pixel);
            }
        }
    }
    clearStencil();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace engine::gpu
