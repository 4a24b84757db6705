#pragma once

#include "engine/av/Forward.h"
#include "engine/core/Forward.h"
#include "engine/core/Result.h"
#include "engine/gpu/CanvasAtlas.h"
#include "engine/gpu/Forward.h"
#include "engine/gpu/ShaderProgram.h"
#include "engine/gpu/TextLayout.h"
#include "engine/render/Bounds.h"
#include "engine/ui/Color.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine::gpu {

// Draws the world-space canvases a camera sees, over the 3D scene, farthest canvas first: each
// canvas's graphics in hierarchy order (a child over its parent), tinted by the colour state of
// the control that targets them. Images show their sprite's region (a sprite without a picture
// shows as a flat shape in the image's colour), raw images their texture (a video frame, a
// loaded picture), texts their glyphs; what lies in a scroll view's content is clipped to its
// viewport.
//
// A canvas is one draw call: its pictures share the CanvasAtlas, its glyphs the FontAtlas, and
// the shader picks per vertex which one a quad reads. Its vertices are kept on the GPU in the
// canvas's own space and made again only when what they are made from changed. The engine's UI
// keeps plain fields that anyone may write, so each canvas keeps the state its geometry was made
// from (a compact record of every active object's local transform and every shown graphic's
// drawn fields) and compares it once per picture; an unchanged canvas then costs that record, a
// buffer bind and a draw per view. A picture too large for the atlas keeps a texture of its own
// and a draw call of its own.
class CanvasRenderer {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<CanvasRenderer>> Create();
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Brings the geometry of the root canvases on the layers of `cullingMask` up to date and
    // sends their new pictures to the GPU. Once per picture, before its views are drawn.
    void Prepare(const World& world, unsigned cullingMask, GpuResources& resources);
    // Draws the prepared canvases the view shows into the bound framebuffer, whose depth already
    // holds the scene's.
    void Render(const CameraView& view);
    // Of the last Render.
    int DrawCalls() const { return drawCalls; }
    // How many times a canvas's geometry was made, since the renderer started.
    std::uint64_t Rebuilds() const { return rebuilds; }
    const CanvasAtlas& Atlas() const { return *pictures; }

    struct Vertex {
        glm::vec3 position;  // in the canvas's space
        glm::vec2 uv;        // in the atlas layer (or the own texture, or the glyph atlas)
        glm::vec4 color;
        glm::vec2 clipPosition;  // in the clipping rectangle's space
        glm::vec4 clipRect;      // min x, min y, max x, max y; none when min > max
        glm::vec4 uvBounds;      // the texture's area, inset by half a texel: its edges clamp
        int source;              // Source
        int layer;               // of the atlas
    };
    // What a quad reads. The shapes take only the picture's alpha: an outline's copy of its
    // graphic is the graphic's shape in the outline's colour.
    enum Source : int {
        FLAT = 0,
        ATLAS = 1,
        GLYPHS = 2,
        OWN_TEXTURE = 3,
        ATLAS_SHAPE = 4,
        OWN_TEXTURE_SHAPE = 5
    };

private:
    CanvasRenderer(ShaderProgram program, std::unique_ptr<FontAtlas> font);

    // Quads are drawn as indexed pairs of triangles over four vertices each.
    struct Batch {
        unsigned texture;   // its own texture, or 0: the atlases
        std::size_t first;  // index
        std::size_t count;  // of indices
    };
    // The clipping rectangle of a scroll view's viewport.
    struct Clip {
        const SceneObject* clipper = nullptr;
        ui::Rect area;
    };
    // A graphic shown, as the walk found it.
    struct Shown {
        const ui::Graphic* graphic;
        ui::Color tint;
        int clip;                    // index into the walk's clips, -1 for none
        float opacity;               // the animators' fades over it
        const ui::Outline* outline;  // the enabled outline effect of its object, if any
    };
    struct Cached {
        std::vector<unsigned char> state;  // what the geometry was made from
        // This picture's walk: its state, the graphics shown and the clipping rectangles.
        std::vector<unsigned char> next;
        std::vector<Shown> shown;
        std::vector<Clip> clips;
        std::vector<Batch> batches;
        render::Bounds bounds;  // of the geometry, in the canvas's space
        render::Bounds worldBounds;
        unsigned buffer = 0;
        std::size_t capacity = 0;
        glm::mat4 toWorld{1.0f};
        int layer = 0;
        bool seen = false;
    };

    // `opacity`: the fades above the object.
    void Record(const SceneObject& object, int clip, const glm::mat4& parentToClip, bool root,
                Cached& into, GpuResources& resources, float opacity);
    void RecordPicture(const std::shared_ptr<av::Texture>& texture,
                       std::vector<unsigned char>& state, GpuResources& resources);
    void Rebuild(const ui::Canvas& canvas, Cached& cached, GpuResources& resources);
    void Release(Cached& cached);
    enum class Part { Other, Rect, Control, Scroll, Text, Image, RawImage, Outline };
    Part PartOf(const Component& component);
    // The text's glyphs in its rectangle, laid out again only when what the layout reads changed.
    const std::vector<GlyphQuad>& LaidOut(const ui::Text& text, const ui::Rect& rect);
    // The shared index buffer covers at least `quads` quads.
    void EnsureQuadIndices(std::size_t quads);

    ShaderProgram program;
    std::unique_ptr<FontAtlas> atlas;
    std::unique_ptr<CanvasAtlas> pictures;
    unsigned vertexArray = 0;
    unsigned indexBuffer = 0;
    std::size_t indexedQuads = 0;
    std::unordered_map<const ui::Canvas*, Cached> cache;
    // Those of the last Prepare, in the world's order.
    std::vector<const Cached*> prepared;
    std::uint64_t rebuilds = 0;
    int drawCalls = 0;

    // A text's last layout and what it was made from.
    struct LaidOutText {
        std::string text;
        float fontSize = 0.0f;
        ui::TextAlignment alignment{};
        bool richText = false;
        ui::Color color;
        ui::Rect rect;
        std::uint64_t glyphGeneration = 0;
        std::vector<GlyphQuad> glyphs;
        std::uint64_t shownIn = 0;  // the last picture that showed it
    };
    std::unordered_map<const ui::Text*, LaidOutText> layouts;
    std::unordered_map<const std::type_info*, Part> parts;
    std::uint64_t pictureCount = 0;

    // Met on the walks of the picture under way: the tints of the controls' target graphics,
    // and the viewports whose scroll views were passed but which are not reached yet.
    std::unordered_map<const ui::Graphic*, ui::Color> tints;
    std::unordered_set<const SceneObject*> clippers;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<const ui::Canvas*> preparing;
    std::vector<std::pair<float, const Cached*>> order;
};

}  // namespace engine::gpu
