/*
 * Draws world-space canvases as batches of quads. Prepare walks each root canvas with Record,
 * which writes what the canvas shows into a string of bytes; if they differ from the last ones,
 * Rebuild makes the canvas's vertices again. Render then culls, sorts and draws what the last
 * Prepare left in `prepared`, so Prepare has to run first. Pictures come from a shared CanvasAtlas
 * and glyphs from a FontAtlas; a picture the atlas can't place is bound as a texture of its own,
 * which splits the batch.
 */
#include "engine/gpu/CanvasRenderer.h"

#include "engine/av/Texture.h"
#include "engine/core/World.h"
#include "engine/gpu/CameraView.h"
#include "engine/gpu/FadeOpacity.h"
#include "engine/gpu/FontAtlas.h"
#include "engine/gpu/GpuResources.h"
#include "engine/gpu/TextLayout.h"
#include "engine/render/Bounds.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine::gpu {
namespace {

// Positions arrive in the canvas's space and canvasToWorld is set per canvas, so a canvas that
// moves needs no new vertices. The clip position is in the clipping rectangle's own space and is
// interpolated, which keeps the fragment's test a plain comparison with four edges even for a
// turned canvas. The flat outputs are the same at all four corners of a quad.
constexpr const char* CANVAS_VERTEX = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 clipPosition;
layout(location = 4) in vec4 clipRect;
layout(location = 5) in vec4 uvBounds;
layout(location = 6) in int source;
layout(location = 7) in int layer;
uniform mat4 viewProjection;
uniform mat4 canvasToWorld;
out vec2 texCoord;
out vec4 tint;
out vec2 clipAt;
flat out vec4 clipBox;
flat out vec4 texBounds;
flat out int from;
flat out int page;
void main() {
    texCoord = uv;
    tint = color;
    clipAt = clipPosition;
    clipBox = clipRect;
    texBounds = uvBounds;
    from = source;
    page = layer;
    gl_Position = viewProjection * canvasToWorld * vec4(position, 1.0);
}
)";

// Every canvas texture has one level, so sampling at level 0 is what implicit sampling would
// give, and it stays defined inside the branch on the quad's source.
constexpr const char* CANVAS_FRAGMENT = R"(#version 450 core
in vec2 texCoord;
in vec4 tint;
in vec2 clipAt;
flat in vec4 clipBox;
flat in vec4 texBounds;
flat in int from;
flat in int page;
uniform sampler2DArray pictures;
uniform sampler2D glyphs;
uniform sampler2D ownTexture;
out vec4 fragColor;
void main() {
    if (clipBox.x <= clipBox.z &&
        (clipAt.x < clipBox.x || clipAt.x > clipBox.z || clipAt.y < clipBox.y || clipAt.y > clipBox.w))
        discard;
    vec2 at = clamp(texCoord, texBounds.xy, texBounds.zw);
    vec4 color = tint;
    if (from == 1)
        color *= textureLod(pictures, vec3(at, float(page)), 0.0);
    else if (from == 2)
        color.a *= textureLod(glyphs, at, 0.0).r;
    else if (from == 3)
        color *= textureLod(ownTexture, at, 0.0);
    else if (from == 4)
        color.a *= textureLod(pictures, vec3(at, float(page)), 0.0).a;
    else if (from == 5)
        color.a *= textureLod(ownTexture, at, 0.0).a;
    if (color.a < 0.004) discard;
    fragColor = color;
}
)";

// The constructor gives these numbers to the shader's samplers and Render binds to them, so both
// sides follow a change here.
constexpr GLuint PICTURES_UNIT = 0, GLYPHS_UNIT = 1, OWN_TEXTURE_UNIT = 2;

glm::vec4 ToVector(const ui::Color& color) {
    return {color.r, color.g, color.b, color.a};
}

// Appends the value's raw bytes. Records are compared byte by byte: a needless difference costs
// one rebuild, while a property left out of the record would leave the old picture standing. The
// assertion keeps out types such as std::string, whose bytes hold addresses and not the contents.
template <typename T>
void Put(std::vector<unsigned char>& state, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = state.size();
    state.resize(at + sizeof(T));
    std::memcpy(state.data() + at, &value, sizeof(T));
}

void Put(std::vector<unsigned char>& state, const std::string& text) {
    // The length goes first, so that the end of the text can't be confused with the data behind
    // it.
    Put(state, text.size());
    const std::size_t at = state.size();
    state.resize(at + text.size());
    std::memcpy(state.data() + at, text.data(), text.size());
}

// What kind of record follows, so that records of different shapes never read alike.
enum Mark : unsigned char {
    OBJECT,
    CLIPPER,
    OUT_OF_CLIP,
    END_OF_CHILDREN,
    IMAGE,
    RAW_IMAGE,
    TEXT,
    PICTURE,
    OUTLINE
};

// A texture's area in its layer, inset by half a texel so that linear filtering stays inside it.
glm::vec4 Inset(glm::vec2 min, glm::vec2 max, glm::vec2 texel) {
    // For a texture 64 texels wide that fills 0 to 1, u is kept between 1/128 and 127/128, the
    // centres of its first and last texels.
    return {min + texel * 0.5f, max - texel * 0.5f};
}

}  // namespace

Result<std::unique_ptr<CanvasRenderer>> CanvasRenderer::Create() {
    // The shader program and the font atlas are made before the object, so the constructor
    // receives finished parts.
    ShaderProgram program = ENGINE_TRY(ShaderProgram::Create(CANVAS_VERTEX, CANVAS_FRAGMENT));
    std::unique_ptr<FontAtlas> font = ENGINE_TRY(FontAtlas::Create());
    return std::unique_ptr<CanvasRenderer>(new CanvasRenderer(std::move(program), std::move(font)));
}

CanvasRenderer::CanvasRenderer(ShaderProgram shader, std::unique_ptr<FontAtlas> font)
    : program(std::move(shader)),
      atlas(std::move(font)),
      pictures(std::make_unique<CanvasAtlas>()) {
    program.Set("pictures", int(PICTURES_UNIT));
    program.Set("glyphs", int(GLYPHS_UNIT));
    program.Set("ownTexture", int(OWN_TEXTURE_UNIT));
    glCreateVertexArrays(1, &vertexArray);
    // One row for each input of CANVAS_VERTEX: the slot is the shader's location and the offset is
    // the field's place in Vertex. A new vertex field needs a row here and an input there.
    struct Attribute {
        GLuint slot;
        GLint components;
        std::size_t offset;
        bool integer;
    };
    const Attribute attributes[] = {
        {0, 3, offsetof(Vertex, position), false}, {1, 2, offsetof(Vertex, uv), false},
        {2, 4, offsetof(Vertex, color), false},    {3, 2, offsetof(Vertex, clipPosition), false},
        {4, 4, offsetof(Vertex, clipRect), false}, {5, 4, offsetof(Vertex, uvBounds), false},
        {6, 1, offsetof(Vertex, source), true},    {7, 1, offsetof(Vertex, layer), true},
    };
    for (const Attribute& attribute : attributes) {
        // The shader declares these inputs as int, which needs the integer format call; the other
        // one would hand them over as floats.
        if (attribute.integer)
            glVertexArrayAttribIFormat(vertexArray, attribute.slot, attribute.components, GL_INT,
                                       GLuint(attribute.offset));
        else
            glVertexArrayAttribFormat(vertexArray, attribute.slot, attribute.components, GL_FLOAT,
                                      GL_FALSE, GLuint(attribute.offset));
        // All attributes read from binding 0, where Render attaches the vertex buffer of the
        // canvas it is drawing.
        glVertexArrayAttribBinding(vertexArray, attribute.slot, 0);
        glEnableVertexArrayAttrib(vertexArray, attribute.slot);
    }
}

CanvasRenderer::~CanvasRenderer() {
    // The GL names held directly here are deleted by hand, so the context must still be current.
    for (auto& [canvas, cached] : cache) Release(cached);
    glDeleteVertexArrays(1, &vertexArray);
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
}

void CanvasRenderer::Release(Cached& cached) {
    if (cached.buffer) glDeleteBuffers(1, &cached.buffer);
    cached.buffer = 0;
    cached.capacity = 0;
}

void CanvasRenderer::Prepare(const World& world, unsigned cullingMask, GpuResources& resources) {
    // Rectangles of textures that are gone are given back first, so that this walk finds as much
    // room as it can before the atlas has to grow or repack.
    pictures->FreeUnused();
    // Stamps the text layouts this walk meets; those with an older number are dropped near the
    // end.
    ++pictureCount;
    std::vector<const ui::Canvas*>& roots = preparing;
    roots.clear();
    // Canvases that pass the tests below are marked again, and the rest lose their cache entry and
    // buffer at the end.
    for (auto& [canvas, cached] : cache) cached.seen = false;
    for (const ui::Canvas* canvas : ui::Canvas::Live(world)) {
        if (!canvas->IsRootCanvas() || canvas->renderMode != ui::RenderMode::WorldSpace) continue;
        const int layer = canvas->Owner().layer;
        // The range check comes before the shift, which is defined for 0 to 31 only. Layer 5 asks
        // for bit 32 of the mask. Render shifts by the stored layer without checking and relies on
        // this.
        if (layer < 0 || layer > 31 || (cullingMask & (1u << unsigned(layer))) == 0) continue;
        roots.push_back(canvas);
        Cached& cached = cache[canvas];
        cached.seen = true;
        cached.layer = layer;
    }
    // A full atlas that starts over moves what canvases prepared before it use: those are made
    // again (a second round at most, since their pictures and glyphs fit in a fresh atlas).
    for (int round = 0; round < 3; ++round) {
        // Noted before the walk, because both the walk and the rebuilding may place pictures or
        // glyphs and so start an atlas over.
        const std::uint64_t pictureGeneration = pictures->Generation();
        const std::uint64_t glyphGeneration = atlas->Generation();
        // The controls met on the way tint their target graphics, on any canvas.
        tints.clear();
        clippers.clear();
        for (const ui::Canvas* canvas : roots) {
            Cached& cached = cache.at(canvas);
            // Cleared and not replaced, so that the vectors keep their memory from one walk to the
            // next.
            cached.next.clear();
            cached.shown.clear();
            cached.clips.clear();
            // With the generations in the record, a canvas whose own objects are unchanged still
            // differs after an atlas started over, and is rebuilt with the new places.
            Put(cached.next, pictures->Generation());
            Put(cached.next, atlas->Generation());
            // The walk begins at the canvas itself, so the fading of the objects above it comes in
            // as the starting opacity.
            const SceneObject* above = canvas->Owner().Parent();
            Record(canvas->Owner(), -1, glm::mat4(1.0f), true, cached, resources,
                   above ? FadeOpacity(*above) : 1.0f);
        }
        // A second loop, since a control on a later canvas may tint a graphic on an earlier one:
        // the tints are complete only when all canvases have been walked.
        for (const ui::Canvas* canvas : roots) {
            Cached& cached = cache.at(canvas);
            for (Shown& item : cached.shown) {
                if (auto found = tints.find(item.graphic); found != tints.end())
                    item.tint = found->second;
                // The final tint joins the record, so a control changing colour rebuilds the
                // canvas of its target graphic.
                Put(cached.next, item.tint);
            }
            if (cached.next != cached.state) {
                // Swapping hands the old bytes' memory to the next walk.
                cached.state.swap(cached.next);
                Rebuild(*canvas, cached, resources);
            }
        }
        // If neither atlas started over during this round, the places in all the canvases'
        // vertices hold and no further round is needed.
        if (pictures->Generation() == pictureGeneration && atlas->Generation() == glyphGeneration)
            break;
    }
    // The layouts are keyed by the text's address. Those not met in this walk belong to texts that
    // are gone, hidden or wholly outside their clip, and are laid out again if they return.
    std::erase_if(layouts, [&](const auto& entry) { return entry.second.shownIn != pictureCount; });
    for (auto found = cache.begin(); found != cache.end();) {
        if (found->second.seen) {
            ++found;
            continue;
        }
        Release(found->second);
        found = cache.erase(found);
    }
    // Collected after the erasing above, so that no pointer leads to a removed entry. The pointers
    // serve Render until the next Prepare.
    prepared.clear();
    for (const ui::Canvas* canvas : roots) {
        Cached& cached = cache.at(canvas);
        // Taken anew even when nothing was rebuilt: a canvas's own movement is not in its record,
        // and its vertices and bounds lie in its own space.
        cached.toWorld = canvas->GetTransform().LocalToWorldMatrix();
        cached.worldBounds = cached.bounds.Transformed(cached.toWorld);
        prepared.push_back(&cached);
    }
}

void CanvasRenderer::RecordPicture(const std::shared_ptr<av::Texture>& texture,
                                   std::vector<unsigned char>& state, GpuResources& resources) {
    // Asking for the place during the walk has two effects. A repack it causes shows in the
    // generation at the end of the round, and changed pixels are uploaded here. A new video frame
    // of the same size keeps its serial, so the record stays equal and the canvas is not rebuilt;
    // a new size brings a new serial and a rebuild.
    Put(state, PICTURE);
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) {
        Put(state, std::uint64_t(0));
        return;
    }
    Put(state, texture->Id());
    Put(state, texture->Width());
    Put(state, texture->Height());
    if (auto place = pictures->PlaceOf(texture)) {
        Put(state, place->serial);
    } else {
        // Zero is never the serial of a placed picture, so a picture moving into the atlas or out
        // of it changes the record.
        Put(state, std::uint64_t(0));
        // Too large for the atlas: a texture of its own, sent again when its pixels change.
        Put(state, resources.TextureFor(texture, TextureUse::Canvas));
    }
}

// A scroll view clips its viewport (itself without one) and what lies under it; a control tints
// its target graphic. Both are found on the canvases' active objects, where the UI keeps them.
void CanvasRenderer::Record(const SceneObject& object, int clip, const glm::mat4& parentToClip,
                            bool root, Cached& into, GpuResources& resources, float opacity) {
    // An inactive object leaves no bytes at all, so switching it on or off changes the record.
    if (!object.ActiveSelf()) return;
    // From this object's space to its clipping rectangle's, carried down the walk.
    glm::mat4 toClip(1.0f);
    // Without a clip the matrix isn't needed and the work is saved; it starts as the identity at
    // the object that begins a clip.
    if (clip >= 0) {
        const Transform& transform = object.transform;
        toClip = glm::scale(glm::translate(parentToClip, transform.localPosition) *
                                glm::mat4_cast(transform.localRotation),
                            transform.localScale);
    }
    std::vector<unsigned char>& state = into.next;
    Put(state, OBJECT);
    // The address tells objects apart, so exchanging two otherwise equal siblings is noticed too.
    Put(state, &object);
    // Faded out, it shows nothing, nor does anything under it.
    opacity *= OwnFadeOpacity(object);
    // Written before the early return, so that the step to zero and the step back both change the
    // record.
    Put(state, opacity);
    if (opacity <= 0.0f) return;
    if (!root) {
        // The canvas itself may move freely: its geometry lies in its own space.
        Put(state, object.transform.localPosition);
        Put(state, object.transform.localRotation);
        Put(state, object.transform.localScale);
    }
    // A first pass finds the rectangle and the outline, because the graphics in the second pass
    // need both and the components may come in any order. The first of each kind counts, and a
    // disabled outline is passed over.
    bool clips = false;
    const ui::RectTransform* rectTransform = nullptr;
    const ui::Outline* outline = nullptr;  // outlines the graphics of its object
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        const Part kind = PartOf(*component);
        if (kind == Part::Rect && !rectTransform)
            rectTransform = static_cast<const ui::RectTransform*>(component.get());
        else if (kind == Part::Outline && !outline && component->IsActiveAndEnabled())
            outline = static_cast<const ui::Outline*>(component.get());
    }
    for (const auto& component : object.Components()) {
        const Component* part = component.get();
        if (part->IsDestroyed()) continue;
        const Part kind = PartOf(*part);
        if (kind == Part::Control) {
            const auto* control = static_cast<const ui::Selectable*>(part);
            // Kept by graphic and applied in Prepare after the walk, since the target may lie on
            // another object or canvas.
            if (control->transition == ui::Transition::ColorTint && control->targetGraphic)
                tints[control->targetGraphic.Get()] = control->TintColor();
            continue;
        }
        if (kind == Part::Scroll) {
            const auto* scroll = static_cast<const ui::ScrollRect*>(part);
            // A viewport is only noted here; it becomes a clip when the walk reaches it, which
            // suits a viewport lying below its scroll view.
            if (scroll->viewport)
                clippers.insert(&scroll->viewport->Owner());
            else
                clips = true;
            continue;
        }
        if (kind != Part::Text && kind != Part::Image && kind != Part::RawImage) continue;
        const auto* graphic = static_cast<const ui::Graphic*>(part);
        if (!graphic->IsActiveAndEnabled() || !rectTransform) continue;
        // The clip is still the one from above: an object that clips its children doesn't cut its
        // own graphics. White stands for no tint until Prepare looks one up.
        into.shown.push_back({graphic, ui::Color::White(), clip, opacity, outline});
        Put(state, graphic);
        Put(state, graphic->color);
        Put(state, rectTransform->LocalRect());
        Put(state, OUTLINE);
        // Whether there is an outline is recorded first, so that the fields behind it are read as
        // an outline's only when there is one.
        Put(state, outline != nullptr);
        if (outline) {
            Put(state, outline->effectColor);
            Put(state, outline->effectDistance);
            Put(state, outline->useGraphicAlpha);
        }
        if (kind == Part::Text) {
            const auto* text = static_cast<const ui::Text*>(graphic);
            // Marks the layout as in use, so that the clean-up at the end of Prepare keeps it.
            layouts[text].shownIn = pictureCount;
            Put(state, TEXT);
            Put(state, text->text);
            Put(state, text->fontSize);
            Put(state, text->alignment);
            Put(state, text->richText);
        } else if (kind == Part::Image) {
            const auto* image = static_cast<const ui::Image*>(graphic);
            Put(state, IMAGE);
            Put(state, image->sprite.get());
            Put(state, image->type);
            Put(state, image->FillAmount());
            Put(state, image->preserveAspect);
            if (image->sprite) RecordPicture(image->sprite->Texture(), state, resources);
        } else {
            const auto* raw = static_cast<const ui::RawImage*>(graphic);
            Put(state, RAW_IMAGE);
            Put(state, raw->uvRect);
            RecordPicture(raw->texture, state, resources);
        }
    }
    bool clipper = false;
    // Erasing answers whether a scroll view named this object as its viewport and removes the note
    // at the same time.
    if (clips || clippers.erase(&object)) {
        if (rectTransform) {
            into.clips.push_back({&object, rectTransform->LocalRect()});
            // From here down this clip replaces the one from above: each graphic carries a single
            // clip index and is tested against that one rectangle.
            clip = int(into.clips.size()) - 1;
            // The clip's area is in this object's own space, so the way from here to it is the
            // identity, and the children build on that.
            toClip = glm::mat4(1.0f);
            clipper = true;
            Put(state, CLIPPER);
            Put(state, into.clips.back().area);
        }
    }
    // What lies wholly outside its clipping rectangle (a card scrolled out of its list) shows
    // nothing, whatever changes inside it: the walk records the box around it (which the
    // rectangles keep, and take again when one of them or the children below change) and goes no
    // deeper. A move that brings it back changes that box or something above it, and the canvas
    // is made again with it walked.
    if (!clipper && clip >= 0 && rectTransform && object.ChildCount() > 0) {
        if (const std::optional<ui::Rect>& bounds = rectTransform->SubtreeBounds()) {
            const ui::Rect& area = into.clips[std::size_t(clip)].area;
            const glm::vec2 corners[4] = {bounds->Min(),
                                          {bounds->x + bounds->width, bounds->y},
                                          bounds->Max(),
                                          {bounds->x, bounds->y + bounds->height}};
            // One flag for each edge: left, bottom, right, top. A flag survives if all four
            // corners lie beyond that edge. With an area from 0 to 100, a box from x 120 to 180
            // keeps the third flag and is skipped. A box lying past a corner, with no edge that
            // all its corners are beyond, is walked as usual, which costs time but loses nothing.
            glm::bvec4 outside(true);
            for (const glm::vec2& corner : corners) {
                const glm::vec2 at(toClip * glm::vec4(corner, 0.0f, 1.0f));
                outside =
                    outside &&
                    glm::bvec4(at.x<area.x, at.y<area.y, at.x> area.x + area.width, at.y> area.y +
                               area.height);
            }
            if (glm::any(outside)) {
                Put(state, OUT_OF_CLIP);
                Put(state, *bounds);
                Put(state, END_OF_CHILDREN);
                return;
            }
        }
    }
    for (std::size_t child = 0; child < object.ChildCount(); ++child)
        Record(object.Child(child), clip, toClip, false, into, resources, opacity);
    // Closes the list of children, so that C as a sibling of A reads differently from C as a child
    // of A.
    Put(state, END_OF_CHILDREN);
}

void CanvasRenderer::Rebuild(const ui::Canvas& canvas, Cached& cached, GpuResources& resources) {
    ++rebuilds;
    // Both vectors are members reused by all canvases; the results are copied to the cache entry
    // and the GL buffer before the next rebuild.
    vertices.clear();
    batches.clear();
    const glm::mat4 worldToCanvas = canvas.GetTransform().WorldToLocalMatrix();
    const std::vector<Clip>& clips = cached.clips;
    // One matrix for each clip, made once and not again for each quad. It leads from the canvas's
    // space through the world to the space the clip's area is given in.
    std::vector<glm::mat4> canvasToClip;
    canvasToClip.reserve(clips.size());
    for (const Clip& clip : clips)
        canvasToClip.push_back(clip.clipper->transform.WorldToLocalMatrix() *
                               canvas.GetTransform().LocalToWorldMatrix());
    // The left edge lies right of the right edge, which the fragment shader takes to mean that
    // nothing is clipped.
    const glm::vec4 noClip{1.0f, 1.0f, 0.0f, 0.0f};
    // Limits the coordinates to 0 to 1, which leaves glyph coordinates as they are.
    const glm::vec4 noBounds{0.0f, 0.0f, 1.0f, 1.0f};

    glm::vec3 low(0.0f), high(0.0f);
    auto quad = [&](const glm::mat4& matrix, int clip, glm::vec2 min, glm::vec2 max,
                    glm::vec2 uvMin, glm::vec2 uvMax, const ui::Color& color, Source source,
                    int layer, unsigned ownTexture, const glm::vec4& uvBounds) {
        // The corners go round from min, so that 0,1,2 and 0,2,3 from EnsureQuadIndices are the
        // two triangles of the quad.
        const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
        const glm::vec4 clipRect = clip >= 0 ? glm::vec4(clips[std::size_t(clip)].area.Min(),
                                                         clips[std::size_t(clip)].area.Max())
                                             : noClip;
        Vertex made[4];
        glm::bvec4 outside(true);  // all corners beyond the clip's left, bottom, right, top edge
        for (int corner = 0; corner < 4; ++corner) {
            const glm::vec4 local = matrix * glm::vec4(corners[corner], 0.0f, 1.0f);
            glm::vec2 clipAt(0.0f);
            if (clip >= 0) {
                // The same position seen from the clipping rectangle. A quad lying partly outside
                // is kept whole, and the fragment shader cuts it.
                clipAt = glm::vec2(canvasToClip[std::size_t(clip)] * local);
                outside =
                    outside &&
                    glm::bvec4(
                        clipAt
                            .x<clipRect.x, clipAt.y<clipRect.y, clipAt.x> clipRect.z, clipAt.y>
                                clipRect.w);
            }
            made[corner] = {glm::vec3(local), uvs[corner], ToVector(color), clipAt,
                            clipRect,         uvBounds,    source,          layer};
        }
        // Wholly clipped away (a card scrolled out of its list): not sent at all.
        if (clip >= 0 && glm::any(outside)) return;
        // Four vertices and six indices belong to a quad: with 8 vertices present the next is quad
        // 2, and its indices start at 12.
        const std::size_t quadIndex = vertices.size() / 4;
        // Atlas pictures, glyphs and flat colours all carry texture 0 and share a batch, so only a
        // texture of its own breaks it. Quads keep their order, since later ones are blended over
        // earlier ones: textures 0, 0, 7, 0 make three batches.
        if (batches.empty() || batches.back().texture != ownTexture)
            batches.push_back({ownTexture, quadIndex * 6, 0});
        for (const Vertex& vertex : made) {
            // The first vertex starts the box; otherwise the origin would be part of the bounds of
            // a canvas drawn away from it.
            low = vertices.empty() ? vertex.position : glm::min(low, vertex.position);
            high = vertices.empty() ? vertex.position : glm::max(high, vertex.position);
            vertices.push_back(vertex);
        }
        batches.back().count += 6;
    };

    // An outline is its graphic's shape again in the outline's colour, shifted by its distance
    // to the four diagonals, drawn under the graphic.
    const glm::vec2 outlineSigns[4] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    // The walk's order is the drawing order: a parent's graphics come before its children's, and
    // later ones cover earlier ones.
    for (const Shown& item : cached.shown) {
        const ui::Graphic& graphic = *item.graphic;
        const ui::Rect rect = graphic.GetRectTransform()->LocalRect();
        const glm::mat4 matrix = worldToCanvas * graphic.GetTransform().LocalToWorldMatrix();
        ui::Color tint = item.tint;
        tint.a *= item.opacity;
        const ui::Color color = graphic.color * tint;
        // A graphic with no alpha left is skipped together with its outline.
        if (color.a <= 0.0f) continue;
        // The outline's colour over a part whose own colour is `drawn`.
        auto outlineColor = [&](const ui::Color& drawn) {
            ui::Color shape = item.outline->effectColor;
            // The opacity is already part of the drawn alpha, so it counts once either way. With
            // an effect alpha of 0.5, an opacity of 0.5 and a graphic alpha of 0.8 under a white
            // tint, the outline gets 0.5 * 0.4 = 0.2 with useGraphicAlpha and 0.25 without.
            shape.a *= item.outline->useGraphicAlpha ? drawn.a : item.opacity;
            return shape;
        };
        glm::vec2 min = rect.Min(), max = rect.Max();
        if (const auto* text = dynamic_cast<const ui::Text*>(&graphic)) {
            // Glyphs lie apart in their atlas, with a clear texel between them.
            const std::vector<GlyphQuad>& glyphs = LaidOut(*text, rect);
            auto glyphQuad = [&](const GlyphQuad& glyph, glm::vec2 offset, const ui::Color& ink) {
                // The v coordinates change places: the lower edge of the quad takes uvMax.y and
                // the upper edge uvMin.y.
                quad(matrix, item.clip, glyph.min + offset, glyph.max + offset,
                     {glyph.uvMin.x, glyph.uvMax.y}, {glyph.uvMax.x, glyph.uvMin.y}, ink, GLYPHS, 0,
                     0, noBounds);
            };
            // The outlines of all glyphs come before the first glyph itself, so that no letter's
            // outline covers its neighbour.
            if (item.outline) {
                for (const glm::vec2& sign : outlineSigns) {
                    for (const GlyphQuad& glyph : glyphs)
                        glyphQuad(glyph, sign * item.outline->effectDistance,
                                  outlineColor(glyph.color * tint));
                }
            }
            for (const GlyphQuad& glyph : glyphs)
                glyphQuad(glyph, {0.0f, 0.0f}, glyph.color * tint);
            continue;
        }
        // The picture shown and its part, in the texture's own coordinates (0..1, first row at
        // v = 0), with the image's rectangle fitted to it.
        const std::shared_ptr<av::Texture>* picture = nullptr;
        // The whole texture, with v turned over: the first row belongs at the top, while min is
        // the rectangle's lower corner.
        glm::vec2 uvMin(0.0f, 1.0f), uvMax(1.0f, 0.0f);
        if (const auto* image = dynamic_cast<const ui::Image*>(&graphic)) {
            const auto& sprite = image->sprite;
            if (sprite && sprite->Texture() && sprite->Texture()->Width() > 0) {
                picture = &sprite->Texture();
                const av::Texture& texture = **picture;
                ui::Rect region = sprite->Region();
                // A region without an area stands for the whole texture.
                if (region.width <= 0.0f || region.height <= 0.0f)
                    region = {0.0f, 0.0f, float(texture.Width()), float(texture.Height())};
                const float width = float(texture.Width()), height = float(texture.Height());
                // The region is measured in texels from the bottom of the picture. In a 256x128
                // texture the region x 64, y 0, 64 wide and 32 high gives uvMin (0.25, 1) and
                // uvMax (0.5, 0.75).
                uvMin = {region.x / width, 1.0f - region.y / height};
                uvMax = {(region.x + region.width) / width,
                         1.0f - (region.y + region.height) / height};
                if (image->preserveAspect && region.height > 0.0f && rect.height > 0.0f) {
                    const float want = region.width / region.height;
                    const glm::vec2 size = rect.Size();
                    // The side that is too long is shortened and the result centred. A region
                    // twice as wide as high in a rectangle of 300x100 has 3 > 2 and becomes
                    // 200x100.
                    glm::vec2 fitted = size.x / size.y > want ? glm::vec2(size.y * want, size.y)
                                                              : glm::vec2(size.x, size.x / want);
                    min = rect.Center() - fitted * 0.5f;
                    max = rect.Center() + fitted * 0.5f;
                }
            }
            if (image->type == ui::ImageType::Filled) {
                // The quad and its coordinates are cut by the same share, so the picture is
                // uncovered from the left and not squeezed. At 0.25 a bar 200 wide is drawn 50
                // wide with the first quarter of the picture. A flat bar without a picture is cut
                // too.
                max.x = min.x + (max.x - min.x) * image->FillAmount();
                uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * image->FillAmount();
            }
        } else if (const auto* raw = dynamic_cast<const ui::RawImage*>(&graphic)) {
            if (raw->texture && raw->texture->Width() > 0) {
                picture = &raw->texture;
                const ui::Rect& uv = raw->uvRect;
                // uvRect counts v from the bottom as well, hence the same turn as for sprites.
                uvMin = {uv.x, 1.0f - uv.y};
                uvMax = {uv.x + uv.width, 1.0f - (uv.y + uv.height)};
            }
        }
        // The graphic's quad, shifted by `offset`; as a shape (its outline) in `shape`'s colour.
        auto graphicQuad = [&](glm::vec2 offset, const ui::Color* shape) {
            const ui::Color& drawn = shape ? *shape : color;
            // A graphic without a usable picture is drawn as a rectangle of plain colour.
            if (!picture) {
                quad(matrix, item.clip, min + offset, max + offset, uvMin, uvMax, drawn, FLAT, 0, 0,
                     noBounds);
                return;
            }
            // The size of one texel in the texture's own 0 to 1 range; the atlas case scales it by
            // the span to the size of a texel in the layer.
            const glm::vec2 texel(1.0f / float((*picture)->Width()),
                                  1.0f / float((*picture)->Height()));
            if (auto place = pictures->PlaceOf(*picture)) {
                // Coordinates in the texture become a share of its rectangle: u 0.5 in a place
                // from 0.25 to 0.375 gives 0.3125. The bounds passed along make the shader hold
                // coordinates beyond 0 to 1 at the picture's edge, so a neighbour in the layer
                // never shows.
                const glm::vec2 span = place->uvMax - place->uvMin;
                quad(matrix, item.clip, min + offset, max + offset, place->uvMin + uvMin * span,
                     place->uvMin + uvMax * span, drawn, shape ? ATLAS_SHAPE : ATLAS, place->layer,
                     0, Inset(place->uvMin, place->uvMax, texel * span));
            } else if (unsigned own = resources.TextureFor(*picture, TextureUse::Canvas)) {
                quad(matrix, item.clip, min + offset, max + offset, uvMin, uvMax, drawn,
                     shape ? OWN_TEXTURE_SHAPE : OWN_TEXTURE, 0, own,
                     Inset({0.0f, 0.0f}, {1.0f, 1.0f}, texel));
            }
        };
        if (item.outline) {
            // Made once from the graphic's final colour. The four shifted copies share it and go
            // first, under the graphic.
            const ui::Color shape = outlineColor(color);
            for (const glm::vec2& sign : outlineSigns)
                graphicQuad(sign * item.outline->effectDistance, &shape);
        }
        graphicQuad({0.0f, 0.0f}, nullptr);
    }

    // Stored before the return for an empty canvas: its empty batches are how Render knows to pass
    // it over.
    cached.batches = batches;
    cached.bounds = render::Bounds::FromMinMax(low, high);
    if (vertices.empty()) return;
    const std::size_t bytes = vertices.size() * sizeof(Vertex);
    if (bytes > cached.capacity) {
        Release(cached);
        cached.capacity = std::max(bytes, cached.capacity * 2);
        glCreateBuffers(1, &cached.buffer);
        glNamedBufferStorage(cached.buffer, GLsizeiptr(cached.capacity), nullptr,
                             GL_DYNAMIC_STORAGE_BIT);
    }
    // Overwrites the front of the buffer; a longer remainder from an earlier build is not drawn,
    // since the batches count only the new quads.
    glNamedBufferSubData(cached.buffer, 0, GLsizeiptr(bytes), vertices.data());
    EnsureQuadIndices(vertices.size() / 4);
}

// The indices depend on a quad's number alone, so one buffer serves all canvases and has to reach
// as far as the largest of them.
void CanvasRenderer::EnsureQuadIndices(std::size_t quads) {
    if (quads <= indexedQuads) return;
    // At least doubled, so that a slowly growing canvas doesn't remake the buffer each time: with
    // 100 quads covered, asking for 101 makes 200.
    const std::size_t count = std::max(quads, indexedQuads * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(count * 6);
    for (std::uint32_t quad = 0; quad < count; ++quad) {
        // Quad 2 gives 8, 9, 10, 8, 10, 11.
        for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(quad * 4 + corner);
    }
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    glCreateBuffers(1, &indexBuffer);
    glNamedBufferStorage(indexBuffer, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
                         indices.data(), 0);
    // The vertex array remembers the index buffer by name, so a new buffer has to be attached
    // again.
    glVertexArrayElementBuffer(vertexArray, indexBuffer);
    indexedQuads = count;
}

// A canvas holds thousands of components: what each type is to the walk is found once per
// type, not by a chain of casts per component.
CanvasRenderer::Part CanvasRenderer::PartOf(const Component& component) {
    const std::type_info* type = &typeid(component);
    if (auto found = parts.find(type); found != parts.end()) return found->second;
    Part kind = Part::Other;
    // The first match decides, so a type that fits several of these casts is taken for the
    // earliest. Types derived from a listed one count as that one.
    if (dynamic_cast<const ui::RectTransform*>(&component))
        kind = Part::Rect;
    else if (dynamic_cast<const ui::Selectable*>(&component))
        kind = Part::Control;
    else if (dynamic_cast<const ui::ScrollRect*>(&component))
        kind = Part::Scroll;
    else if (dynamic_cast<const ui::Text*>(&component))
        kind = Part::Text;
    else if (dynamic_cast<const ui::Image*>(&component))
        kind = Part::Image;
    else if (dynamic_cast<const ui::RawImage*>(&component))
        kind = Part::RawImage;
    else if (dynamic_cast<const ui::Outline*>(&component))
        kind = Part::Outline;
    parts.emplace(type, kind);
    return kind;
}

const std::vector<GlyphQuad>& CanvasRenderer::LaidOut(const ui::Text& text, const ui::Rect& rect) {
    LaidOutText& laid = layouts[&text];
    // Reuses the last layout while all it was made from is unchanged, including the glyph atlas's
    // generation. Tint and opacity are not among the conditions, because Rebuild multiplies them
    // in afterwards: a fading text keeps its layout.
    if (laid.glyphGeneration == atlas->Generation() && laid.text == text.text &&
        laid.fontSize == text.fontSize && laid.alignment == text.alignment &&
        laid.richText == text.richText && laid.color == text.color && laid.rect == rect &&
        !laid.glyphs.empty())
        return laid.glyphs;
    laid.glyphs = LayOutText(text, rect, *atlas);
    laid.text = text.text;
    laid.fontSize = text.fontSize;
    laid.alignment = text.alignment;
    laid.richText = text.richText;
    laid.color = text.color;
    laid.rect = rect;
    // Read after the layout, so that if placing these glyphs started the atlas over, they count as
    // belonging to the new generation.
    laid.glyphGeneration = atlas->Generation();
    return laid.glyphs;
}

void CanvasRenderer::Render(const CameraView& view) {
    drawCalls = 0;
    order.clear();
    const Frustum frustum = Frustum::Of(view.ViewProjection());
    for (const Cached* cached : prepared) {
        // Prepare may have served several cameras, so the mask and the frustum are tested again
        // for this one.
        if (cached->batches.empty()) continue;
        if ((view.cullingMask & (1u << unsigned(cached->layer))) == 0) continue;
        if (!frustum.Meets(cached->worldBounds)) continue;
        // The fourth column is the canvas's origin in the world, and the distance is measured to
        // that point, not to the nearest part of the canvas.
        order.emplace_back(glm::distance(glm::vec3(cached->toWorld[3]), view.position), cached);
    }
    if (order.empty()) return;
    // Farthest first, since blending needs what lies behind to be there already. The stable sort
    // keeps canvases at equal distance in Prepare's order, so they don't swap from frame to frame.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    program.Use();
    program.Set("viewProjection", view.ViewProjection());
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that coverage adds up: 0.5 drawn over 0.5 leaves 0.5 + 0.5 *
    // 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The scene's depth still hides canvases behind it, but they write none themselves: their
    // blended quads must not block what is drawn after them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vertexArray);
    // Asked for at drawing time, because the picture array gets a new name when it grows.
    glBindTextureUnit(PICTURES_UNIT, pictures->Texture());
    glBindTextureUnit(GLYPHS_UNIT, atlas->Texture());
    for (const auto& [distance, cached] : order) {
        program.Set("canvasToWorld", cached->toWorld);
        glVertexArrayVertexBuffer(vertexArray, 0, cached->buffer, 0, sizeof(Vertex));
        for (const Batch& batch : cached->batches) {
            // A batch with texture 0 doesn't sample this unit, so whatever is bound there may
            // stay.
            if (batch.texture) glBindTextureUnit(OWN_TEXTURE_UNIT, batch.texture);
            // The start is given in bytes: index 12 lies at byte 48.
            glDrawElements(GL_TRIANGLES, GLsizei(batch.count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(batch.first * sizeof(std::uint32_t)));
            ++drawCalls;
        }
    }
    // Depth writing is switched back on, without which a later depth clear would do nothing, and
    // blending is switched off. The depth test, its function and the disabled face culling stay as
    // set above, for the next pass to set as it needs.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace engine::gpu
