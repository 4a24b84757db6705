/*
 * Blends the passthrough picture of the room in behind an already drawn view, so it has to run
 * after the scene. Render asks the current runtime for its opacity and picture, returning early if
 * either gives nothing to show. The picture goes through the texture cache and is drawn with one
 * viewport-sized triangle.
 */
#include "engine/gpu/PassthroughUnderlay.h"

#include "engine/gpu/GpuResources.h"
#include "engine/xr/PassthroughRuntime.h"

#include <epoxy/gl.h>

namespace engine::gpu {
namespace {

// One triangle over the whole viewport; the picture's top row at the top.
constexpr const char* UNDERLAY_VERTEX = R"(#version 450 core
out vec2 texCoord;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    texCoord = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Output is premultiplied to match the view. The blend scales it by what the view leaves
// uncovered: with opacity 0.8 and a view alpha of 0.25 it adds 0.8 * 0.75 = 0.6, for a final alpha
// of 0.85.
constexpr const char* UNDERLAY_FRAGMENT = R"(#version 450 core
in vec2 texCoord;
uniform sampler2D room;
uniform float opacity;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(room, texCoord).rgb * opacity, opacity);
}
)";

}  // namespace

Result<std::unique_ptr<PassthroughUnderlay>> PassthroughUnderlay::Create() {
    ShaderProgram program = ENGINE_TRY(ShaderProgram::Create(UNDERLAY_VERTEX, UNDERLAY_FRAGMENT));
    return std::unique_ptr<PassthroughUnderlay>(new PassthroughUnderlay(std::move(program)));
}

PassthroughUnderlay::PassthroughUnderlay(ShaderProgram shader) : program(std::move(shader)) {
    // Matches the texture unit that Render binds the picture to.
    program.Set("room", 0);
}

void PassthroughUnderlay::Render(const glm::ivec4& viewport, GpuResources& resources) {
    drawCalls = 0;
    const xr::PassthroughRuntime* runtime = xr::PassthroughRuntime::Current();
    if (!runtime) return;
    const float opacity = runtime->UnderlayOpacity();
    if (opacity <= 0.0f) return;
    // Canvas use samples the stored values without sRGB decoding and clamps at the edges, so
    // opposite borders do not bleed into each other.
    const unsigned picture = resources.TextureFor(runtime->RoomPicture(), TextureUse::Canvas);
    if (!picture) return;

    program.Use();
    program.Set("opacity", opacity);
    glBindTextureUnit(0, picture);
    // Behind: the room fills what the view's alpha leaves over.
    triangle.Draw(viewport, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    ++drawCalls;
}

}  // namespace engine::gpu
