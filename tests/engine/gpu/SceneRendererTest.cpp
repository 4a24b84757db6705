// Pictures of small fixture scenes, one per rule of the materials, read back from the GPU (Mesa's
// software rasterizer where there is no GPU) and checked at probe regions against colour ranges.

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/gpu/GpuResources.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ViewVignette.h"
#include "engine/ui/Animator.h"
#include "engine/xr/Camera.h"
#include "engine/xr/MeshOutline.h"
#include "engine/xr/SimulatedPassthroughRuntime.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::render::AlphaMode;
using engine::render::CaptureView;

// The 80 x 60 picture gives about 26 pixels to the metre at DEPTH, in both directions. Probe sizes
// and the outline test's margins are in pixels, so a smaller picture would make probes reach past
// the edges of the quads they test.
constexpr int WIDTH = 80;
constexpr int HEIGHT = 60;
// Quads stand this far ahead of the camera; at 60 degrees of height and 4:3 the picture spans
// about +-1.54 m across and +-1.15 m up there.
constexpr float DEPTH = 2.0f;

// Channels as bytes widened to int, so that sums and differences such as centre minus 40 cannot
// wrap round.
struct Rgb {
    int r, g, b;
};

// The mean colour of a small square around a point given in fractions of the picture (0, 0 at
// the top left).
Rgb Probe(const std::vector<std::uint8_t>& pixels, float u, float v) {
    // Averages the 5 x 5 pixels around the point and does not check the picture's bounds. The
    // centre must stay two pixels inside: u = 0.06 gives column 4 and reads columns 2 to 6, which
    // still fits.
    const int cx = int(u * WIDTH), cy = int(v * HEIGHT);
    long sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) {
            // Pixels are four bytes each, row after row from the top. The fourth byte, alpha, is
            // left out of the mean, so a test that cares about alpha reads it from the buffer
            // itself.
            const std::size_t at = (std::size_t(y) * WIDTH + std::size_t(x)) * 4;
            for (int channel = 0; channel < 3; ++channel) sum[channel] += pixels[at + channel];
            ++count;
        }
    }
    return {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
}

// Where a point at DEPTH on the camera's axis plane shows, in picture fractions.
glm::vec2 ScreenOf(float x, float y) {
    // Half the height seen at DEPTH is 2 x tan 30 = 1.155 m, and the width follows from the 4:3
    // shape as 1.540 m. So x = 0.7 maps to 0.5 + 0.7 / 3.08 = 0.727, which is column 58. The y
    // term is subtracted because rows count downwards while y points up. A point further away than
    // DEPTH appears nearer the middle than this says.
    const float halfHeight = DEPTH * std::tan(glm::radians(30.0f));
    const float halfWidth = halfHeight * float(WIDTH) / float(HEIGHT);
    return {0.5f + x / (2.0f * halfWidth), 0.5f - y / (2.0f * halfHeight)};
}

// A colour range a probe must fall in, each channel from..to.
struct Range {
    // Both ends are inclusive: a channel equal to its low or high bound still passes.
    std::array<int, 3> low, high;
    bool Holds(const Rgb& colour) const {
        const int values[3] = {colour.r, colour.g, colour.b};
        for (int channel = 0; channel < 3; ++channel) {
            if (values[channel] < low[channel] || values[channel] > high[channel]) return false;
        }
        return true;
    }
};

std::string Text(const Rgb& colour) {
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ")";
}

// GoogleTest builds a new fixture for each test, so the clock, the world and the capture with its
// GPU copies start afresh. The upload and mesh counts checked below depend on that.
class SceneRendererTest : public ::testing::Test {
protected:
    SceneRendererTest() : world(clock) {
        engine::SceneObject& head = world.CreateObject("MainCamera");
        head.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
        camera = &head.AddComponent<engine::xr::Camera>();
        // An opaque black clear makes a missing surface read as BLACK, which is how the tests tell
        // that something was culled, cut away or hidden.
        camera->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    }

    // A square of side 2 x `half` at (x, y, DEPTH + `behind`) whose front faces the camera (or
    // away from it), as glTF winds fronts: counter-clockwise seen from the front.
    engine::SceneObject& Quad(const std::string& name, float x, float y, float half,
                              std::shared_ptr<engine::render::Material> material,
                              bool facingCamera = true, float behind = 0.0f) {
        // Each quad gets a mesh of its own, so a test can change one quad's vertices without
        // touching another's.
        auto mesh = std::make_shared<engine::render::Mesh>();
        mesh->name = name;
        const float z = DEPTH + behind;
        mesh->positions = {{x - half, y - half, z},
                           {x + half, y - half, z},
                           {x + half, y + half, z},
                           {x - half, y + half, z}};
        // The corners run bottom left, bottom right, top right, top left. v is 0 along the top
        // edge and u is 0 along the left one, so a texture's first column lands on the left.
        mesh->uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // With the order 0, 2, 1 the cross product of (corner 2 - corner 0) and (corner 1 - corner
        // 0) points along -z, back at the camera. The other order swaps two corners of each
        // triangle and turns the front away.
        mesh->indices = facingCamera ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}
                                     : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
        mesh->subMeshes = {{0, 6}};
        // The bounds come from the positions, so this has to follow them. A test that later moves
        // vertices has to call it again; one that only sets colours does not.
        mesh->RecalculateBounds();
        engine::SceneObject& object = world.CreateObject(name);
        object.AddComponent<engine::render::MeshFilter>().mesh = mesh;
        // The renderer shares the material with a caller that kept its own pointer, so changes
        // made to the material after this call still reach the quad.
        object.AddComponent<engine::render::MeshRenderer>().materials = {std::move(material)};
        return object;
    }

    // Makes a new material per call, so editing one quad's material leaves the others alone. The
    // mask cut-off stays at the material's default, which has to lie between 0.3 and 0.8 for the
    // mask probes to hold.
    static std::shared_ptr<engine::render::Material> Colour(glm::vec4 colour,
                                                            AlphaMode mode = AlphaMode::Opaque) {
        auto material = std::make_shared<engine::render::Material>("Fixture");
        material->baseColor = colour;
        material->alphaMode = mode;
        return material;
    }

    // Draws the world as it stands now, so a test changes the scene and calls this again to see
    // the effect. A failed draw is recorded with EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    std::vector<std::uint8_t> Picture(CaptureView view = CaptureView::Head) {
        auto pixels = capture.Draw(*camera, WIDTH, HEIGHT, view);
        EXPECT_TRUE(pixels) << pixels.ErrorText();
        // After a failed draw a transparent black picture of full size stands in, so the probes
        // that follow still index within the buffer.
        return pixels ? *pixels : std::vector<std::uint8_t>(WIDTH * HEIGHT * 4, 0);
    }

    struct Expectation {
        const char* what;
        float x, y;
        Range range;
    };
    // Turns each place from metres at DEPTH into picture fractions, averages the colour there and
    // compares it with the range. EXPECT lets the remaining probes run after one fails, so a
    // single run reports each wrong rule.
    void ExpectProbes(const std::vector<std::uint8_t>& pixels,
                      const std::vector<Expectation>& expectations) {
        for (const Expectation& expected : expectations) {
            const glm::vec2 at = ScreenOf(expected.x, expected.y);
            const Rgb colour = Probe(pixels, at.x, at.y);
            EXPECT_TRUE(expected.range.Holds(colour)) << expected.what << ": " << Text(colour);
        }
    }

    // Members are built in this order and destroyed in reverse. The world is constructed from the
    // clock, so the clock has to come first; the capture goes before the world it draws.
    engine::ManualClock clock;
    engine::World world;
    // Points at the component the constructor adds to the head object in the world, so it holds
    // only as long as that object is not destroyed.
    engine::xr::Camera* camera = nullptr;
    engine::gpu::HeadCameraCapture capture;
};

// The ranges are wide enough for shading to dim a colour to about half, yet no two of these five
// overlap, so a probe cannot pass as the wrong colour.
const Range BLACK{{0, 0, 0}, {20, 20, 20}};
const Range RED{{120, 0, 0}, {255, 60, 60}};
const Range GREEN{{0, 120, 0}, {60, 255, 60}};
const Range BLUE{{0, 0, 120}, {60, 60, 255}};
const Range WHITE{{150, 150, 150}, {255, 255, 255}};

TEST_F(SceneRendererTest, AlphaModesDecideWhatShowsThrough) {
    // Each quad is half see-through; a red wall behind the right half shows what blends.
    Quad("Opaque", -1.0f, 0.5f, 0.3f, Colour({0.0f, 1.0f, 0.0f, 0.3f}, AlphaMode::Opaque));
    Quad("MaskKept", -0.3f, 0.5f, 0.3f, Colour({0.0f, 1.0f, 0.0f, 0.8f}, AlphaMode::Mask));
    Quad("MaskCut", 0.4f, 0.5f, 0.3f, Colour({0.0f, 1.0f, 0.0f, 0.3f}, AlphaMode::Mask));
    // Being 2.5 m away, the wall shows at 2 / 2.5 = 0.8 of its size in probe metres: x from 0 to
    // 1.28 and y from -1.04 to 0.24. That leaves the masked quads' probes at y = 0.5 clear of it,
    // and puts the probe at x = 0.2 on the wall but left of the blended quad, which starts at 0.5.
    Quad("Wall", 0.8f, -0.5f, 0.8f, Colour({1.0f, 0.0f, 0.0f, 1.0f}), true, 0.5f);
    // Half blue over full red comes to about 128 in both channels when mixed as display values and
    // about 188 when mixed as linear light. The probe's range of 80 to 230 takes either.
    Quad("Blended", 0.8f, -0.5f, 0.3f, Colour({0.0f, 0.0f, 1.0f, 0.5f}, AlphaMode::Blend));
    ExpectProbes(Picture(), {
                                {"an opaque surface ignores its alpha", -1.0f, 0.5f, GREEN},
                                {"a mask above its cut-off is solid", -0.3f, 0.5f, GREEN},
                                {"a mask below its cut-off is cut away", 0.4f, 0.5f, BLACK},
                                {"a blend mixes with what is behind", 0.8f, -0.5f,
                                 Range{{80, 0, 80}, {230, 40, 230}}},
                                {"the wall beside the blend", 0.2f, -0.5f, RED},
                                {"nothing drawn: the background", -1.2f, -0.8f, BLACK},
                            });
}

TEST_F(SceneRendererTest, VertexColoursAndTexturesTintTheBaseColour) {
    engine::SceneObject& painted = Quad("Painted", -0.7f, 0.0f, 0.4f, Colour({1, 1, 1, 1}));
    auto& mesh = *painted.GetComponent<engine::render::MeshFilter>()->mesh;
    // One colour per vertex, four in all. The material's base colour is white, so the blue that
    // the probe sees can come only from the vertices.
    mesh.colors.assign(4, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));

    // Two red texels, then two green ones.
    auto texture = std::make_shared<engine::av::Texture>(4, 1);
    // The quad spans x from 0.3 to 1.1, so each texel covers 0.2 m. The probe at 0.45 reaches
    // about 0.1 m to either side, to 0.55 at most, and so stays well clear of the change from red
    // to green at 0.7.
    texture->SetPixels(4, 1, {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255});
    auto textured = Colour({1, 1, 1, 1});
    textured->baseColorTexture = texture;
    Quad("Textured", 0.7f, 0.0f, 0.4f, textured);

    ExpectProbes(Picture(), {
                                {"vertex colours", -0.7f, 0.0f, BLUE},
                                // The texture's first column is at u = 0, the quad's left.
                                {"the texture's left half", 0.7f - 0.25f, 0.0f, RED},
                                {"the texture's right half", 0.7f + 0.25f, 0.0f, GREEN},
                            });
}

TEST_F(SceneRendererTest, OnlyDoubleSidedSurfacesShowTheirBacks) {
    Quad("Front", -1.0f, 0.0f, 0.3f, Colour({1, 1, 1, 1}));
    Quad("Back", 0.0f, 0.0f, 0.3f, Colour({1, 1, 1, 1}), false);
    auto twoSided = Colour({1, 1, 1, 1});
    twoSided->doubleSided = true;
    Quad("BackTwoSided", 1.0f, 0.0f, 0.3f, twoSided, false);
    ExpectProbes(Picture(), {
                                {"a front face", -1.0f, 0.0f, WHITE},
                                {"a single-sided back face is culled", 0.0f, 0.0f, BLACK},
                                {"a double-sided back face", 1.0f, 0.0f, WHITE},
                            });
}

TEST_F(SceneRendererTest, TheCullingMaskAndTheActiveStateDecideWhatIsDrawn) {
    engine::SceneObject& hidden = Quad("OnZidoVozo", -0.8f, 0.0f, 0.3f, Colour({1, 1, 1, 1}));
    hidden.layer = 8;
    engine::SceneObject& off = Quad("Inactive", 0.0f, 0.0f, 0.3f, Colour({1, 1, 1, 1}));
    off.SetActive(false);
    Quad("Default", 0.8f, 0.0f, 0.3f, Colour({1, 1, 1, 1}));
    // Clears bit 8 alone, so quads on other layers stay visible. The test later sets the same bit
    // again and expects the hidden quad back without any change to the object.
    camera->cullingMask = ~(1u << 8);
    ExpectProbes(Picture(), {
                                {"a layer outside the mask", -0.8f, 0.0f, BLACK},
                                {"an inactive object", 0.0f, 0.0f, BLACK},
                                {"a shown layer", 0.8f, 0.0f, WHITE},
                            });
    camera->cullingMask |= 1u << 8;
    ExpectProbes(Picture(), {{"the layer once in the mask", -0.8f, 0.0f, WHITE}});
}

TEST_F(SceneRendererTest, EyesSeeFromEitherSideOfTheHead) {
    // Near the eyes, so that their 63 mm apart move it by pixels.
    Quad("Centre", 0.0f, 0.0f, 0.02f, Colour({1, 1, 1, 1}), true, 0.3f - DEPTH);
    // Positions are counted from `from`, not from the picture's edge, so each half of a two-eye
    // picture is measured from its own left side.
    auto column = [](const std::vector<std::uint8_t>& pixels, int from, int to) {
        // The mean x of the bright pixels in the middle row between `from` and `to`.
        float sum = 0;
        int count = 0;
        for (int x = from; x < to; ++x) {
            // Red alone is enough to find the square, which is white on a black background.
            if (pixels[(std::size_t(HEIGHT / 2) * WIDTH + std::size_t(x)) * 4] > 100) {
                sum += float(x - from);
                ++count;
            }
        }
        // -1 stands for no bright pixel at all, a value a real mean cannot take, so the checks for
        // at least 0 fail when the square is missing.
        return count ? sum / float(count) : -1.0f;
    };
    // Each eye sits 31.5 mm from the head's centre. At 0.3 m the picture is 0.46 m wide, so with
    // the head's field of view that shifts the square by about 5 pixels; at DEPTH it would be less
    // than one.
    const float head = column(Picture(CaptureView::Head), 0, WIDTH);
    const float left = column(Picture(CaptureView::LeftEye), 0, WIDTH);
    const float right = column(Picture(CaptureView::RightEye), 0, WIDTH);
    // Stops the test if the head view does not show the square, as the comparisons with it would
    // then mean nothing.
    ASSERT_GE(head, 0.0f);
    // The left eye sees the point to its right, the right eye to its left.
    EXPECT_GT(left, head);
    EXPECT_LT(right, head);
    // The two eyes share one picture of the usual size, one in each half, so the halves are
    // searched separately and each has to show the square.
    const auto both = Picture(CaptureView::BothEyes);
    EXPECT_GE(column(both, 0, WIDTH / 2), 0.0f);
    EXPECT_GE(column(both, WIDTH / 2, WIDTH), 0.0f);
}

TEST_F(SceneRendererTest, CopiesUploadOnceAndGoWithTheirOwners) {
    auto texture = std::make_shared<engine::av::Texture>(1, 1);
    texture->SetPixels(1, 1, {255, 255, 255, 255});
    auto material = Colour({1, 1, 1, 1});
    material->baseColorTexture = texture;
    engine::SceneObject& quad = Quad("Quad", 0.0f, 0.0f, 0.5f, material);
    // The first picture makes the GPU copies and the second should find them. Without the second
    // draw the count of one upload would not show that anything is reused.
    Picture();
    Picture();
    engine::gpu::GpuResources& resources = capture.Renderer()->Resources();
    EXPECT_EQ(resources.MeshCount(), 1u);
    EXPECT_EQ(resources.TextureUploads(), 1u) << "the same pixels are not sent again";
    // The size stays the same and only the contents change, so the renderer has to notice new
    // pixels in a texture it already holds. The probe shows that they arrived, and the count that
    // it took exactly one more upload.
    texture->SetPixels(1, 1, {0, 0, 255, 255});
    ExpectProbes(Picture(), {{"a new picture in the texture", 0.0f, 0.0f, BLUE}});
    EXPECT_EQ(resources.TextureUploads(), 2u);

    world.Destroy(quad);
    // The test's own pointers have to go too, since either one would keep the texture alive after
    // the quad is destroyed. The counts are read after another draw, by which time the copies must
    // have been dropped.
    material.reset();
    texture.reset();
    Picture();
    EXPECT_EQ(resources.MeshCount(), 0u);
    EXPECT_EQ(resources.TextureCount(), 0u);
}

// How many pixels of the rectangle from (left, top) to (right, bottom), in pixels, pass `test`.
int CountPixels(const std::vector<std::uint8_t>& pixels, glm::ivec2 from, glm::ivec2 to,
                bool (*test)(int r, int g, int b)) {
    int count = 0;
    // The rectangle is cut to the picture, so callers may pass corners beyond its edges. `to` is
    // exclusive, and an empty or reversed rectangle counts 0.
    for (int y = std::max(from.y, 0); y < std::min(to.y, HEIGHT); ++y) {
        for (int x = std::max(from.x, 0); x < std::min(to.x, WIDTH); ++x) {
            const std::size_t at = (std::size_t(y) * WIDTH + std::size_t(x)) * 4;
            if (test(pixels[at], pixels[at + 1], pixels[at + 2])) ++count;
        }
    }
    return count;
}

bool IsRed(int r, int g, int b) {
    // The grey of the outlined quads cannot pass, because its channels are equal and red has to be
    // above 150 while the others are below 80.
    return r > 150 && g < 80 && b < 80;
}

TEST_F(SceneRendererTest, AShownOutlineRingsItsObjectsMeshesAtItsWidth) {
    // The effect sits on a wrapper and outlines the mesh of its child, as on a model.
    engine::SceneObject& wrapper = world.CreateObject("Wrapper");
    auto& outline = wrapper.AddComponent<engine::xr::MeshOutline>();
    outline.color = {1.0f, 0.0f, 0.0f, 1.0f};
    outline.width = 3.0f;
    engine::SceneObject& model = Quad("Model", -0.7f, 0.0f, 0.4f, Colour({0.5f, 0.5f, 0.5f, 1.0f}));
    // The wrapper is never moved, so the model stays where Quad put it and the pixel corners
    // worked out below still match its edges.
    model.SetParent(&wrapper);
    engine::SceneObject& other = Quad("Other", 0.7f, 0.0f, 0.4f, Colour({0.5f, 0.5f, 0.5f, 1.0f}));
    auto& off = other.AddComponent<engine::xr::MeshOutline>();
    off.color = {1.0f, 0.0f, 0.0f, 1.0f};
    // This effect has the same red as the other one, so a ring drawn in spite of being switched
    // off would be counted.
    off.SetEnabled(false);

    auto pixelOf = [](float x, float y) {
        const glm::vec2 at = ScreenOf(x, y);
        return glm::ivec2(int(std::lround(at.x * WIDTH)), int(std::lround(at.y * HEIGHT)));
    };
    // The corners fall at (11.42, 19.61) and (32.21, 40.39) and round to (11, 20) and (32, 40).
    const glm::ivec2 topLeft = pixelOf(-1.1f, 0.4f), bottomRight = pixelOf(-0.3f, -0.4f);
    const auto pixels = Picture();
    struct Band {
        const char* what;
        glm::ivec2 from, to;
    };
    // Each side's band of the width, away from the corners.
    const int reach = 3;
    // The left band, for example, covers columns 8 to 10 and rows 24 to 35, 36 pixels in all.
    // Leaving 4 pixels off each end keeps the shape of the ring's corners out of the check.
    const Band sides[] = {
        {"left", {topLeft.x - reach, topLeft.y + 4}, {topLeft.x, bottomRight.y - 4}},
        {"right", {bottomRight.x, topLeft.y + 4}, {bottomRight.x + reach, bottomRight.y - 4}},
        {"top", {topLeft.x + 4, topLeft.y - reach}, {bottomRight.x - 4, topLeft.y}},
        {"bottom", {topLeft.x + 4, bottomRight.y}, {bottomRight.x - 4, bottomRight.y + reach}},
    };
    for (const Band& side : sides) {
        const int area = (side.to.x - side.from.x) * (side.to.y - side.from.y);
        // More than half is asked for, not all, because the quad's true edges lie between pixels
        // while the bands start at rounded ones.
        EXPECT_GT(CountPixels(pixels, side.from, side.to, IsRed), area / 2) << side.what;
    }
    // One pixel is taken off each side, since a pixel on the edge may be partly outline.
    EXPECT_EQ(CountPixels(pixels, topLeft + 1, bottomRight - 1, IsRed), 0)
        << "the object itself keeps its colour";
    const int beyond = reach + 2;
    // Counts the red within 5 pixels of the model. If the whole picture holds the same number,
    // there is no red anywhere else. The number is also the measure for the later pictures.
    const int ring = CountPixels(pixels, topLeft - beyond, bottomRight + beyond, IsRed);
    EXPECT_EQ(CountPixels(pixels, {0, 0}, {WIDTH, HEIGHT}, IsRed), ring)
        << "nothing beyond the width, and nothing round the object whose effect is off";

    outline.SetEnabled(false);
    EXPECT_EQ(CountPixels(Picture(), {0, 0}, {WIDTH, HEIGHT}, IsRed), 0) << "switched off";
    outline.SetEnabled(true);
    EXPECT_EQ(CountPixels(Picture(), {0, 0}, {WIDTH, HEIGHT}, IsRed), ring) << "switched on again";
    // Only the wrapper is made inactive, and the model has to go with it as its child. Turning the
    // other effect on in the same picture shows that outlines are still drawn while this one is
    // missing.
    wrapper.SetActive(false);
    off.SetEnabled(true);
    const auto otherOn = Picture();
    EXPECT_EQ(CountPixels(otherOn, topLeft - beyond, bottomRight + beyond, IsRed), 0)
        << "none round an inactive object";
    EXPECT_GT(CountPixels(otherOn, {0, 0}, {WIDTH, HEIGHT}, IsRed), ring / 2)
        << "round the other object once its effect is on";
    off.SetEnabled(false);
    wrapper.SetActive(true);
    // The layer is set on the object with the mesh, not on the wrapper that carries the effect, so
    // it is the mesh's own layer that has to hide the outline.
    model.layer = 8;
    camera->cullingMask = ~(1u << 8);
    EXPECT_EQ(CountPixels(Picture(), {0, 0}, {WIDTH, HEIGHT}, IsRed), 0)
        << "no outline round a mesh the camera does not show";
}

TEST_F(SceneRendererTest, AnUnderlayShowsTheRoomWhereTheClearLeavesTheViewUncovered) {
    using engine::xr::SimulatedPassthroughRuntime;
    SimulatedPassthroughRuntime passthrough;
    engine::xr::PassthroughRuntime::SetCurrent(&passthrough);
    // Declared after `passthrough`, so it is destroyed first and clears the current runtime before
    // the object behind it goes. It also runs when the ASSERT below leaves the test early.
    struct Restore {
        ~Restore() { engine::xr::PassthroughRuntime::SetCurrent(nullptr); }
    } restore;
    Quad("Model", 0.0f, 0.0f, 0.3f, Colour({0.0f, 0.0f, 0.0f, 1.0f}));
    auto bar = [](int index) {
        const unsigned char* c = SimulatedPassthroughRuntime::BAR_COLORS[index];
        return Range{
            {std::max(c[0] - 40, 0), std::max(c[1] - 40, 0), std::max(c[2] - 40, 0)},
            {std::min(c[0] + 40, 255), std::min(c[1] + 40, 255), std::min(c[2] + 40, 255)}};
    };
    // The middle of bar `index` across the picture, in the fixture's metres, above the quad.
    const float halfWidth = DEPTH * std::tan(glm::radians(30.0f)) * float(WIDTH) / float(HEIGHT);
    // Goes from a bar's number to metres, because ExpectProbes turns metres back into fractions.
    // With N bars the middle of bar 0 is at -halfWidth + halfWidth / N.
    auto across = [&](int index) {
        return (float(index) + 0.5f) / SimulatedPassthroughRuntime::BAR_COUNT * 2.0f * halfWidth -
               halfWidth;
    };
    // The clear is blue but fully transparent. Without a layer the probe expects black, so the
    // blue of a clear with alpha 0 must not show in the picture.
    camera->backgroundColor = {0.2f, 0.2f, 0.8f, 0.0f};

    const auto before = Picture();
    EXPECT_EQ(before[3], 0) << "a transparent clear without an underlay stays transparent";
    ExpectProbes(before, {{"no room without an underlay layer", across(0), 0.8f, BLACK}});

    // Ends the test if no layer is made, because the pictures after it all depend on one.
    ASSERT_TRUE(
        passthrough.CreatePassthroughLayer(engine::xr::PassthroughLayerType::Underlay, 1.0f, 0));
    const auto on = Picture();
    std::vector<Expectation> expected;
    for (int index = 0; index < SimulatedPassthroughRuntime::BAR_COUNT; ++index)
        expected.push_back({"a bar of the room's picture", across(index), 0.8f, bar(index)});
    expected.push_back({"the scene covers the room", 0.0f, 0.0f, BLACK});
    ExpectProbes(on, expected);
    EXPECT_EQ(on[3], 255) << "the room is opaque";

    // The layer is still there, so only the clear's alpha decides now. 0.2 and 0.8 of 255 are 51
    // and 204, the middle of the range expected below.
    camera->backgroundColor.a = 1.0f;
    ExpectProbes(Picture(), {{"an opaque clear covers the room", across(0), 0.8f,
                              Range{{30, 30, 180}, {70, 70, 230}}}});
}

TEST_F(SceneRendererTest, AnAnimatorsFadeDrawsItsObjectsSeeThroughAndThenNotAtAll) {
    // From 2.5 m the wall reaches 1.5 x 0.8 = 1.2 m to each side in probe metres, so it lies
    // behind all three probes.
    Quad("Wall", 0.0f, 0.0f, 1.5f, Colour({1.0f, 0.0f, 0.0f, 1.0f}), true, 0.5f);
    auto fading = [&](const char* name, double seconds) -> engine::SceneObject& {
        engine::SceneObject& holder = world.CreateObject(name);
        auto& animator = holder.AddComponent<engine::ui::Animator>();
        animator.AddClip({"Fade Out", "Fade", true, seconds, 0.0f});
        // Setting the parameter chooses the clip, whose fade runs to 0 over `seconds`. The time
        // itself passes in world.Step, so both holders fade through the same half second.
        animator.SetBool("Fade", true);
        return holder;
    };
    // Half a second in: a second's fade draws its child half over the wall, a half second's
    // fade is over and its child gone.
    const auto green = Colour({0.0f, 1.0f, 0.0f, 1.0f});
    Quad("HalfFaded", -0.8f, 0.0f, 0.3f, green).SetParent(&fading("Half", 1.0));
    Quad("FadedOut", 0.8f, 0.0f, 0.3f, green).SetParent(&fading("Gone", 0.5));
    // All three green quads share one material. If a fade were written into the material and not
    // kept to its own object, this quad would fade as well.
    Quad("Shown", 0.0f, 0.8f, 0.2f, green);
    world.Step(0.5);
    ExpectProbes(Picture(), {
                                {"half faded", -0.8f, 0.0f, Range{{50, 50, 0}, {180, 180, 50}}},
                                {"faded out: the wall behind", 0.8f, 0.0f, RED},
                                {"no fade", 0.0f, 0.8f, GREEN},
                            });
}

// A vignette under the head camera darkens the finished view towards its edges as far as its
// fade stands: whole when its animator has not faded it yet, nothing once faded to 0.
TEST_F(SceneRendererTest, AVignetteDarkensTheViewsEdgesByItsFade) {
    camera->backgroundColor = {0.8f, 0.8f, 0.8f, 1.0f};
    engine::SceneObject& holder = world.CreateObject("Vignette", &camera->Owner());
    auto& animator = holder.AddComponent<engine::ui::Animator>();
    animator.AddClip({"Clear", "Clear", true, 0.5, 0.0f});
    holder.AddComponent<engine::render::ViewVignette>();

    struct Look {
        Rgb centre, side, corner;
    };
    // Takes one picture and probes it three times, so the colours compared belong to the same
    // moment.
    auto look = [&] {
        const auto pixels = Picture();
        return Look{Probe(pixels, 0.5f, 0.5f), Probe(pixels, 0.08f, 0.5f),
                    Probe(pixels, 0.06f, 0.08f)};
    };
    const Look dark = look();
    // The clear of 0.8 is 204 in bytes, so a bound of 200 allows hardly any darkening in the
    // centre.
    EXPECT_GT(dark.centre.r, 200) << "the centre stays: " << Text(dark.centre);
    EXPECT_LT(dark.side.r, dark.centre.r - 40) << "a side darkens: " << Text(dark.side);
    EXPECT_LT(dark.corner.r, dark.side.r) << "a corner more: " << Text(dark.corner);

    animator.SetBool("Clear", true);
    world.Step(0.5);
    const Look clear = look();
    for (const Rgb& colour : {clear.centre, clear.side, clear.corner})
        EXPECT_NEAR(colour.r, dark.centre.r, 2) << "faded to 0, nothing darkens: " << Text(colour);

    holder.GetComponent<engine::render::ViewVignette>()->SetEnabled(false);
    // Sends the fade back to 1. If it were left at 0, the corner would be clear even with the
    // vignette still on and the check would prove nothing.
    animator.AddClip({"Dark", "Dark", true, 0.5, 1.0f});
    animator.SetBool("Dark", true);
    world.Step(0.5);
    EXPECT_NEAR(look().corner.r, dark.centre.r, 2) << "a vignette switched off darkens nothing";
}

TEST_F(SceneRendererTest, APictureOutOfRangeIsRefused) {
    // Calls Draw directly, because Picture fixes the size and would record a refusal as a failure.
    // A size of zero and one far too large both have to come back as an error result.
    EXPECT_FALSE(capture.Draw(*camera, 0, 10, CaptureView::Head));
    EXPECT_FALSE(capture.Draw(*camera, 10, 100000, CaptureView::Head));
}

}  // namespace
