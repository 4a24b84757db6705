#include "engine/gpu/CanvasRenderer.h"

#include "engine/av/Texture.h"
#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/FontAtlas.h"
#include "engine/gpu/GpuResources.h"
#include "engine/gpu/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace engine::gpu {
namespace {

constexpr const char* CANVAS_VERTEX = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 clipPosition;
layout(location = 4) in vec4 clipRect;
layout(location = 5) in float coverage;
uniform mat4 viewProjection;
out vec2 texCoord;
out vec4 tint;
out vec2 clipAt;
flat out vec4 clipBox;
flat out float fromCoverage;
void main() {
    texCoord = uv;
    tint = color;
    clipAt = clipPosition;
    clipBox = clipRect;
    fromCoverage = coverage;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

constexpr const char* CANVAS_FRAGMENT = R"(#version 450 core
in vec2 texCoord;
in vec4 tint;
in vec2 clipAt;
flat in vec4 clipBox;
flat in float fromCoverage;
uniform sampler2D picture;
out vec4 fragColor;
void main() {
    if (clipBox.x <= clipBox.z &&
        (clipAt.x < clipBox.x || clipAt.x > clipBox.z || clipAt.y < clipBox.y || clipAt.y > clipBox.w))
        discard;
    vec4 texel = texture(picture, texCoord);
    vec4 color = fromCoverage > 0.5 ? vec4(tint.rgb, tint.a * texel.r) : tint * texel;
    if (color.a < 0.004) discard;
    fragColor = color;
}
)";

struct Clip {
    glm::mat4 worldToClip{1.0f};
    glm::vec4 rect{1.0f, 1.0f, 0.0f, 0.0f};  // none
};

glm::vec4 ToVector(const ui::Color& color) {
    return {color.r, color.g, color.b, color.a};
}

}  // namespace

Result<std::unique_ptr<CanvasRenderer>> CanvasRenderer::Create() {
    ShaderProgram program = ENGINE_TRY(ShaderProgram::Create(CANVAS_VERTEX, CANVAS_FRAGMENT));
    std::unique_ptr<FontAtlas> atlas = ENGINE_TRY(FontAtlas::Create());
    return std::unique_ptr<CanvasRenderer>(
        new CanvasRenderer(std::move(program), std::move(atlas)));
}

CanvasRenderer::CanvasRenderer(ShaderProgram shader, std::unique_ptr<FontAtlas> font)
    : program(std::move(shader)), atlas(std::move(font)) {
    program.Set("picture", 0);
    glCreateVertexArrays(1, &vertexArray);
    struct Attribute {
        GLuint slot;
        GLint components;
        std::size_t offset;
    };
    const Attribute attributes[] = {
        {0, 3, offsetof(Vertex, position)}, {1, 2, offsetof(Vertex, uv)},
        {2, 4, offsetof(Vertex, color)},    {3, 2, offsetof(Vertex, clipPosition)},
        {4, 4, offsetof(Vertex, clipRect)}, {5, 1, offsetof(Vertex, coverage)},
    };
    for (const Attribute& attribute : attributes) {
        glVertexArrayAttribFormat(vertexArray, attribute.slot, attribute.components, GL_FLOAT,
                                  GL_FALSE, GLuint(attribute.offset));
        glVertexArrayAttribBinding(vertexArray, attribute.slot, 0);
        glEnableVertexArrayAttrib(vertexArray, attribute.slot);
    }
    glCreateTextures(GL_TEXTURE_2D, 1, &white);
    glTextureStorage2D(white, 1, GL_RGBA8, 1, 1);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glTextureSubImage2D(white, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

CanvasRenderer::~CanvasRenderer() {
    glDeleteVertexArrays(1, &vertexArray);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    glDeleteTextures(1, &white);
}

void CanvasRenderer::Render(const World& world, const CameraView& view, GpuResources& resources) {
    drawCalls = 0;
    vertices.clear();
    batches.clear();

    std::unordered_map<const ui::Graphic*, ui::Color> tints;
    for (ui::Selectable* control : world.FindAll<ui::Selectable>()) {
        if (control->transition == ui::Transition::ColorTint && control->targetGraphic)
            tints[control->targetGraphic.Get()] = control->TintColor();
    }
    std::unordered_set<const SceneObject*> clippers;
    for (ui::ScrollRect* scroll : world.FindAll<ui::ScrollRect>()) {
        clippers.insert(scroll->viewport ? &scroll->viewport->Owner() : &scroll->Owner());
    }
    std::vector<std::pair<float, const ui::Canvas*>> roots;
    for (const ui::Canvas* canvas : ui::Canvas::Live(world)) {
        if (!canvas->IsRootCanvas() || canvas->renderMode != ui::RenderMode::WorldSpace) continue;
        const int layer = canvas->Owner().layer;
        if (layer < 0 || layer > 31 || (view.cullingMask & (1u << unsigned(layer))) == 0) continue;
        roots.emplace_back(glm::distance(canvas->GetTransform().Position(), view.position), canvas);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    auto quad = [&](const glm::mat4& matrix, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                    glm::vec2 uvMax, const ui::Color& color, unsigned texture, float coverage,
                    const Clip& clip) {
        if (batches.empty() || batches.back().texture != texture)
            batches.push_back({texture, vertices.size(), 0});
        const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
        Vertex made[4];
        for (int corner = 0; corner < 4; ++corner) {
            const glm::vec4 world = matrix * glm::vec4(corners[corner], 0.0f, 1.0f);
            made[corner] = {glm::vec3(world), uvs[corner],
                            ToVector(color),  glm::vec2(clip.worldToClip * world),
                            clip.rect,        coverage};
        }
        for (int index : {0, 1, 2, 0, 2, 3}) vertices.push_back(made[index]);
        batches.back().count += 6;
    };

    auto emit = [&](const ui::Graphic& graphic, const Clip& clip) {
        const ui::RectTransform* rectTransform = graphic.GetRectTransform();
        if (!rectTransform) return;
        const ui::Rect rect = rectTransform->LocalRect();
        const glm::mat4 matrix = graphic.GetTransform().LocalToWorldMatrix();
        ui::Color tint = ui::Color::White();
        if (auto found = tints.find(&graphic); found != tints.end()) tint = found->second;
        const ui::Color color = graphic.color * tint;
        if (color.a <= 0.0f) return;
        glm::vec2 min = rect.Min(), max = rect.Max();
        if (const auto* text = dynamic_cast<const ui::Text*>(&graphic)) {
            for (const GlyphQuad& glyph : LayOutText(*text, rect, *atlas)) {
                quad(matrix, glyph.min, glyph.max, {glyph.uvMin.x, glyph.uvMax.y},
                     {glyph.uvMax.x, glyph.uvMin.y}, glyph.color * tint, atlas->Texture(), 1.0f,
                     clip);
            }
            return;
        }
        unsigned texture = white;
        glm::vec2 uvMin(0.0f, 1.0f), uvMax(1.0f, 0.0f);
        if (const auto* image = dynamic_cast<const ui::Image*>(&graphic)) {
            const auto& sprite = image->sprite;
            if (sprite && sprite->Texture() && sprite->Texture()->Width() > 0) {
                const auto& picture = sprite->Texture();
                texture = resources.TextureFor(picture, TextureUse::Canvas);
                ui::Rect region = sprite->Region();
                if (region.width <= 0.0f || region.height <= 0.0f)
                    region = {0.0f, 0.0f, float(picture->Width()), float(picture->Height())};
                const float width = float(picture->Width()), height = float(picture->Height());
                uvMin = {region.x / width, 1.0f - region.y / height};
                uvMax = {(region.x + region.width) / width,
                         1.0f - (region.y + region.height) / height};
                if (image->preserveAspect && region.height > 0.0f && rect.height > 0.0f) {
                    const float want = region.width / region.height;
                    const glm::vec2 size = rect.Size();
                    glm::vec2 fitted = size.x / size.y > want ? glm::vec2(size.y * want, size.y)
                                                              : glm::vec2(size.x, size.x / want);
                    min = rect.Center() - fitted * 0.5f;
                    max = rect.Center() + fitted * 0.5f;
                }
            }
            if (image->type == ui::ImageType::Filled) {
                max.x = min.x + (max.x - min.x) * image->FillAmount();
                uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * image->FillAmount();
            }
        } else if (const auto* raw = dynamic_cast<const ui::RawImage*>(&graphic)) {
            if (raw->texture && raw->texture->Width() > 0) {
                texture = resources.TextureFor(raw->texture, TextureUse::Canvas);
                const ui::Rect& uv = raw->uvRect;
                uvMin = {uv.x, 1.0f - uv.y};
                uvMax = {uv.x + uv.width, 1.0f - (uv.y + uv.height)};
            }
        }
        if (!texture) texture = white;
        quad(matrix, min, max, uvMin, uvMax, color, texture, 0.0f, clip);
    };

    std::function<void(const SceneObject&, Clip)> walk = [&](const SceneObject& object, Clip clip) {
        if (!object.ActiveSelf()) return;
        for (const ui::Graphic* graphic : object.GetComponents<ui::Graphic>()) {
            if (graphic->IsActiveAndEnabled()) emit(*graphic, clip);
        }
        if (clippers.count(&object)) {
            if (const auto* rect = object.GetComponent<ui::RectTransform>()) {
                const ui::Rect area = rect->LocalRect();
                clip = {object.transform.WorldToLocalMatrix(),
                        {area.x, area.y, area.x + area.width, area.y + area.height}};
            }
        }
        for (const SceneObject* child : object.Children()) walk(*child, clip);
    };
    for (const auto& [distance, canvas] : roots) walk(canvas->Owner(), Clip{});
    if (vertices.empty()) return;

    const std::size_t bytes = vertices.size() * sizeof(Vertex);
    if (bytes > capacity) {
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        capacity = std::max(bytes, capacity * 2);
        glCreateBuffers(1, &vertexBuffer);
        glNamedBufferStorage(vertexBuffer, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_STORAGE_BIT);
        glVertexArrayVertexBuffer(vertexArray, 0, vertexBuffer, 0, sizeof(Vertex));
    }
    glNamedBufferSubData(vertexBuffer, 0, GLsizeiptr(bytes), vertices.data());
    program.Use();
    program.Set("viewProjection", view.ViewProjection());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vertexArray);
    Flush();
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void CanvasRenderer::Flush() {
    for (const Batch& batch : batches) {
        glBindTextureUnit(0, batch.texture);
        glDrawArrays(GL_TRIANGLES, GLint(batch.first), GLsizei(batch.count));
        ++drawCalls;
    }
}

}  // namespace engine::gpu
