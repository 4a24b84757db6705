/*
 * Turns the mesh renderers of a world into GL draw calls, for one or more views of the same
 * moment. Render gathers the candidates of all views once; then each view clears its part of the
 * framebuffer, culls and sorts the candidates into the opaque and blended lists, draws those, and
 * hands over to the outline, canvas, underlay and vignette passes. The lists are members reused
 * from view to view and hold raw pointers into the world and the GPU resources, so they mean
 * something only while Render runs and the world stays unchanged. The counts in stats belong to
 * the view under way and are copied to viewStats when it is done.
 */
#include "engine/gpu/SceneRenderer.h"

#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/CanvasRenderer.h"
#include "engine/gpu/FadeOpacity.h"
#include "engine/gpu/OutlinePass.h"
#include "engine/gpu/PassthroughUnderlay.h"
#include "engine/gpu/VignettePass.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <array>

namespace engine::gpu {
namespace {

// Locations 1 and 3 are the ones Draw fills with a constant when a mesh has no normals or colours,
// so the numbers here and there must change together. The world position goes on to the fragment
// shader for the view direction and for the derivatives that give a normal where the mesh has
// none.
constexpr const char* SURFACE_VERTEX = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
uniform mat4 model;
uniform mat3 normalMatrix;
uniform mat4 viewProjection;
out vec3 worldPosition;
out vec3 worldNormal;
out vec2 texCoord;
out vec4 vertexColor;
void main() {
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalMatrix * normal;
    texCoord = uv;
    vertexColor = color;
    gl_Position = viewProjection * world;
}
)";

// Normal maps need no tangents: the frame comes from the screen-space derivatives of position
// and texture coordinates.
constexpr const char* SURFACE_FRAGMENT = R"(#version 450 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 texCoord;
in vec4 vertexColor;
uniform vec4 baseColor;
uniform bool hasBaseTexture;
uniform sampler2D baseTexture;
uniform bool hasNormalTexture;
uniform sampler2D normalTexture;
uniform float normalScale;
uniform bool hasNormals;
uniform float metallic;
uniform float roughness;
uniform int alphaMode;
uniform float alphaCutoff;
uniform vec3 lightDirection;
uniform float ambient;
uniform vec3 cameraPosition;
uniform float opacity;
out vec4 fragColor;

vec3 LinearToSrgb(vec3 linear) {
    linear = clamp(linear, 0.0, 1.0);
    return mix(linear * 12.92, 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055,
               step(vec3(0.0031308), linear));
}

void main() {
    vec4 color = baseColor * vertexColor;
    if (hasBaseTexture) color *= texture(baseTexture, texCoord);
    if (alphaMode == 1 && color.a < alphaCutoff) discard;
    if (alphaMode != 2) color.a = 1.0;

    vec3 toCamera = normalize(cameraPosition - worldPosition);
    vec3 n;
    if (hasNormals) {
        n = normalize(worldNormal);
        if (!gl_FrontFacing) n = -n;
    } else {
        n = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
        if (dot(n, toCamera) < 0.0) n = -n;
    }
    if (hasNormalTexture) {
        vec3 dp1 = dFdx(worldPosition), dp2 = dFdy(worldPosition);
        vec2 duv1 = dFdx(texCoord), duv2 = dFdy(texCoord);
        vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
        vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
        vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
        float scale = inversesqrt(max(dot(t, t), dot(b, b)));
        if (scale < 1e30) {
            vec3 mapped = texture(normalTexture, texCoord).xyz * 2.0 - 1.0;
            mapped.xy *= normalScale;
            n = normalize(mat3(t * scale, b * scale, n) * mapped);
        }
    }
    vec3 toLight = -normalize(lightDirection);
    float diffuse = max(dot(n, toLight), 0.0);
    float shine = 1.0 - roughness;
    vec3 halfway = normalize(toLight + toCamera);
    vec3 specularColor = mix(vec3(0.04), color.rgb, metallic);
    vec3 specular = specularColor * shine *
                    pow(max(dot(n, halfway), 0.0), mix(8.0, 128.0, shine)) * step(0.0, diffuse);
    vec3 diffuseColor = color.rgb * (1.0 - 0.5 * metallic * shine);
    vec3 lit = diffuseColor * (ambient + (1.0 - ambient) * diffuse) + specular;
    fragColor = vec4(LinearToSrgb(lit), color.a * opacity);
}
)";

// Triangles leaves the switch for the last return, so a value outside the enum is drawn as
// triangles too.
GLenum PrimitiveOf(render::Topology topology) {
    switch (topology) {
        case render::Topology::Points:
            return GL_POINTS;
        case render::Topology::Lines:
            return GL_LINES;
        case render::Topology::Triangles:
            break;
    }
    return GL_TRIANGLES;
}

}  // namespace

// The first part that fails ends the creation and its error goes to the caller. The constructor is
// private, which rules out std::make_unique.
Result<std::unique_ptr<SceneRenderer>> SceneRenderer::Create() {
    ShaderProgram surface = ENGINE_TRY(ShaderProgram::Create(SURFACE_VERTEX, SURFACE_FRAGMENT));
    std::unique_ptr<SceneRenderer> renderer(new SceneRenderer(
        std::move(surface), ENGINE_TRY(CanvasRenderer::Create()), ENGINE_TRY(OutlinePass::Create()),
        ENGINE_TRY(PassthroughUnderlay::Create()), ENGINE_TRY(VignettePass::Create())));
    renderer->fallback = std::make_shared<render::Material>("Default");
    // Uniforms stay with the program, so the texture units are set once; they must match the units
    // Draw binds, 0 for the base colour and 1 for the normal map.
    renderer->surface.Set("baseTexture", 0);
    renderer->surface.Set("normalTexture", 1);
    return renderer;
}

SceneRenderer::SceneRenderer(ShaderProgram surface, std::unique_ptr<CanvasRenderer> canvases,
                             std::unique_ptr<OutlinePass> outlines,
                             std::unique_ptr<PassthroughUnderlay> underlay,
                             std::unique_ptr<VignettePass> vignette)
    : surface(std::move(surface)),
      canvases(std::move(canvases)),
      outlines(std::move(outlines)),
      underlay(std::move(underlay)),
      vignette(std::move(vignette)) {}

// Defined here, where the passes are complete types, because their unique_ptrs cannot delete a
// type that is only declared.
SceneRenderer::~SceneRenderer() = default;

// Tests each renderer from the cheap checks to the dear ones and asks for the GPU mesh only after
// visibility, layer, mesh and fade have passed. The bounds and the matrix are taken once here, so
// several views do not work them out again.
void SceneRenderer::Gather(const World& world, unsigned cullingMask) {
    candidates.clear();
    for (render::MeshRenderer* renderer : render::MeshRenderer::Live(world)) {
        if (!renderer->IsVisible()) continue;
        const int layer = renderer->Owner().layer;
        // The range is checked before the shift, since shifting a 32-bit value by 32 or more is
        // undefined. Layer 3 tests bit 8 of the mask.
        if (layer < 0 || layer > 31 || (cullingMask & (1u << unsigned(layer))) == 0) continue;
        const auto* filter = renderer->Owner().GetComponent<render::MeshFilter>();
        if (!filter || !filter->mesh) continue;
        // Faded all the way out: nothing to see.
        const float opacity = FadeOpacity(renderer->Owner());
        if (opacity < MIN_OPACITY) continue;
        const GpuMesh* mesh = resources.MeshFor(filter->mesh);
        if (!mesh) continue;
        candidates.push_back({renderer, filter->mesh.get(), mesh, renderer->WorldBounds(),
                              renderer->GetTransform().LocalToWorldMatrix(), layer, opacity});
    }
}

// Needs Gather to have run for this picture, and stats to have been reset for this view.
void SceneRenderer::Collect(const CameraView& view) {
    opaque.clear();
    blended.clear();
    const Frustum frustum = Frustum::Of(view.ViewProjection());
    for (const Candidate& candidate : candidates) {
        // Gather let through the layers of all views together, so a candidate may be on a layer
        // that only another view shows.
        if ((view.cullingMask & (1u << unsigned(candidate.layer))) == 0) continue;
        if (!frustum.Meets(candidate.bounds)) continue;
        ++stats.drawnRenderers;
        const float distance = glm::distance(candidate.bounds.center, view.position);
        const render::MeshRenderer& renderer = *candidate.renderer;
        const auto& subMeshes = candidate.source->subMeshes;
        for (std::size_t slot = 0; slot < subMeshes.size(); ++slot) {
            const render::SubMesh& subMesh = subMeshes[slot];
            // A sub-mesh that is empty or runs past the index list is left out, but its slot still
            // counts, so later sub-meshes keep their materials. The sum is taken in size_t: start
            // 6 and count 6 just fit a list of 12.
            if (subMesh.indexCount == 0 || std::size_t(subMesh.indexStart) + subMesh.indexCount >
                                               candidate.source->indices.size())
                continue;
            // A slot past the end of the materials, or one left null, gets the default material
            // instead of dropping the surface.
            const render::Material* material =
                slot < renderer.materials.size() && renderer.materials[slot]
                    ? renderer.materials[slot].get()
                    : fallback.get();
            Item item{&renderer,       candidate.mesh, &subMesh,         material,
                      candidate.model, distance,       candidate.opacity};
            // A surface partly faded out blends with what is behind it, whatever its material.
            if (material->alphaMode == render::AlphaMode::Blend || candidate.opacity < 1.0f)
                blended.push_back(item);
            else
                opaque.push_back(item);
        }
    }
    // Blending depends on order, so the farthest come first. The distance is one per renderer,
    // taken to the centre of its bounds; the stable sort therefore keeps sub-meshes of one
    // renderer in slot order.
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

void SceneRenderer::Render(const World& world, const CameraView& view, const glm::ivec4& viewport) {
    const ViewIn one[] = {{view, viewport}};
    Render(world, one);
}

void SceneRenderer::Render(const World& world, std::span<const ViewIn> views) {
    // Comes before Gather, which stores mesh pointers that have to last until the last view is
    // drawn.
    resources.FreeUnused();
    unsigned shown = 0;
    // Masks 0b0011 and 0b0110 together gather layers 0 to 2; Collect then narrows them again for
    // each view.
    for (const ViewIn& in : views) shown |= in.view.cullingMask;
    Gather(world, shown);
    canvases->Prepare(world, shown, resources);
    viewStats.clear();
    for (const ViewIn& in : views) {
        RenderView(world, in.view, in.viewport);
        viewStats.push_back(stats);
    }
    // LastStats calls back(), which needs an element even when there were no views.
    if (viewStats.empty()) viewStats.emplace_back();
}

void SceneRenderer::RenderView(const World& world, const CameraView& view,
                               const glm::ivec4& viewport) {
    stats = {};
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    // glClear ignores the viewport but keeps to the scissor, so without it clearing one eye would
    // wipe the other.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
    const glm::vec4 clear = view.background;
    // The target holds premultiplied colour: a background of (1, 0.5, 0, 0.5) is cleared to (0.5,
    // 0.25, 0, 0.5).
    glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
    // glClear obeys the depth mask; with writes off the old depth would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Collect(view);
    surface.Use();
    surface.Set("viewProjection", view.ViewProjection());
    surface.Set("cameraPosition", view.position);
    surface.Set("lightDirection", LIGHT_DIRECTION);
    surface.Set("ambient", AMBIENT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    for (const Item& item : opaque) Draw(item);

    glEnable(GL_BLEND);
    // Colour is weighted by the source alpha, but alpha itself is added whole, which keeps the
    // target premultiplied. A surface of alpha 0.5 over transparent black leaves alpha 0.5;
    // weighting it like the colour would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by nearer opaque ones, but write no depth, so they cannot
    // cut each other out.
    glDepthMask(GL_FALSE);
    for (const Item& item : blended) Draw(item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    outlines->Render(world, view, viewport, resources);
    // Each pass counts its own calls, and the count is read right after that pass has rendered.
    stats.drawCalls += outlines->DrawCalls();
    canvases->Render(view);
    stats.drawCalls += canvases->DrawCalls();
    underlay->Render(viewport, resources);
    stats.drawCalls += underlay->DrawCalls();
    vignette->Render(viewport, view.vignette);
    stats.drawCalls += vignette->DrawCalls();
}

void SceneRenderer::Draw(const Item& item) {
    const render::Material& material = *item.material;
    // The engine's view mirrors glTF's right-handed winding, so a front face turns clockwise on
    // screen; a mirrored object turns it back.
    const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
    // A scale of (-1, 1, 1) has determinant -1 and flips the winding, while (-1, -1, 1) has 1 and
    // does not. The shader relies on this as well, since it turns the normal round by
    // gl_FrontFacing.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    if (material.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);

    surface.Set("model", item.model);
    // A plain model matrix would tilt normals under uneven scale. Stretched by (2, 1, 1), the
    // normal (1, 1, 0) becomes (0.5, 1, 0), still square to the stretched edge (2, -1, 0).
    surface.Set("normalMatrix", glm::inverseTranspose(glm::mat3(item.model)));
    surface.Set("hasNormals", item.mesh->hasNormals ? 1 : 0);
    surface.Set("baseColor", material.baseColor);
    surface.Set("metallic", material.metallic);
    surface.Set("roughness", material.roughness);
    // The shader compares the bare number: 1 discards below the cutoff, 2 keeps the alpha, and
    // anything but 2 sets it to 1. The order of the enum is therefore part of the shader's
    // contract.
    surface.Set("alphaMode", static_cast<int>(material.alphaMode));
    surface.Set("alphaCutoff", material.alphaCutoff);
    surface.Set("opacity", item.opacity);
    // Without texture coordinates there is nothing to sample by, so the texture is not even asked
    // for. Zero stands for no texture and switches the sampling off in the shader.
    const unsigned base =
        item.mesh->hasUvs ? resources.TextureFor(material.baseColorTexture, TextureUse::SceneColor)
                          : 0;
    surface.Set("hasBaseTexture", base ? 1 : 0);
    if (base) glBindTextureUnit(0, base);
    const unsigned normal =
        item.mesh->hasUvs ? resources.TextureFor(material.normalTexture, TextureUse::SceneData) : 0;
    surface.Set("hasNormalTexture", normal ? 1 : 0);
    surface.Set("normalScale", material.normalScale);
    if (normal) glBindTextureUnit(1, normal);
    // An attribute without an array reads this constant. White leaves the base colour as it is,
    // since the shader multiplies the two.
    if (!item.mesh->hasColors) glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!item.mesh->hasNormals) glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);

    glBindVertexArray(item.mesh->vertexArray);
    // The last argument is an offset in bytes into the bound index buffer, not a pointer: a start
    // of 6 becomes 24.
    glDrawElements(PrimitiveOf(item.subMesh->topology),
                   static_cast<GLsizei>(item.subMesh->indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::size_t(item.subMesh->indexStart) *
                                                 sizeof(std::uint32_t)));
    ++stats.drawCalls;
}

}  // namespace engine::gpu
