// Pictures of a world-space canvas: flat shapes, sprites' pictures, raw images, text, colour
// states and a scroll view's clipping, read back at probe regions; a canvas drawn in one call and
// its geometry made again only when what it shows changed.

#include "engine/av/Texture.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/gpu/CanvasRenderer.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/xr/Camera.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = engine::ui;

// The picture is small on purpose of nothing finer than the probes need: at the canvas's distance
// one pixel covers about 9.6 canvas units, so the 1000 x 800 canvas takes about 104 x 83 of the
// 160 x 120 pixels. Probe points and region edges have to keep more than that distance from a
// shape's edge, or rounding can put them on the wrong side.
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

// Each test builds its widgets with Box and Flat, calls Draw, then reads the copied picture
// through At and Count. Those two look at the last drawn picture, so a change to a widget shows in
// them only after another Draw.
class CanvasRendererTest : public ::testing::Test {
protected:
    // A canvas 1 m ahead, one unit a millimetre, facing the camera.
    CanvasRendererTest() : world(clock) {
        // The head keeps the pose it is created with. PixelOf has no camera transform in it, so
        // moving or turning this object would put the probes in the wrong places.
        engine::SceneObject& head = world.CreateObject("MainCamera");
        head.tag = engine::xr::Camera::MAIN_CAMERA_TAG;
        camera = &head.AddComponent<engine::xr::Camera>();
        // The black background gives the probes their meaning: {0, 0, 0} at a point is read as
        // nothing drawn there, so a test that looks for black shapes needs something bright behind
        // them.
        camera->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
        canvas = &ui::RectTransform::CreateObject(world, "Canvas");
        canvas->AddComponent<ui::Canvas>();
        // With the scale below this is 1.0 x 0.8 m. At 1 m the picture takes in about 1.54 x 1.15
        // m, so the whole canvas is in view with a margin round it.
        canvas->GetComponent<ui::RectTransform>()->SetSizeDelta({1000.0f, 800.0f});
        canvas->transform.localPosition = {0.0f, 0.0f, 1.0f};
        canvas->transform.localScale = glm::vec3(0.001f);
    }

    // A child rectangle of `size` whose centre is at `center` (canvas units from its centre).
    engine::SceneObject& Box(const std::string& name, glm::vec2 center, glm::vec2 size,
                             engine::SceneObject* parent = nullptr) {
        // Without a parent the box goes directly on the canvas. With one, `center` counts from
        // that parent's centre instead, while At and Count still take points from the canvas's
        // centre, so a nested box needs its parents' offsets added before it is probed.
        engine::SceneObject& object =
            ui::RectTransform::CreateObject(world, name, parent ? parent : canvas);
        auto* rect = object.GetComponent<ui::RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(center);
        return object;
    }
    // The colour multiplies the picture of a sprite set later through the returned reference:
    // white leaves the picture as it is, and black turns it black.
    ui::Image& Flat(const std::string& name, glm::vec2 center, glm::vec2 size, ui::Color color,
                    engine::SceneObject* parent = nullptr) {
        ui::Image& image = Box(name, center, size, parent).AddComponent<ui::Image>();
        image.color = color;
        return image;
    }

    // The picture's pixel where a canvas point shows (x right, y up from the canvas centre).
    static glm::ivec2 PixelOf(glm::vec2 canvasPoint) {
        // Half of a 60 degree vertical field of view at a distance of 1 m, about 0.577 m; the
        // width follows from the picture's shape, about 0.770 m. The camera's field of view and
        // the canvas's distance and scale must stay in step with these figures.
        const float halfHeight = std::tan(glm::radians(30.0f));
        const float halfWidth = halfHeight * float(WIDTH) / float(HEIGHT);
        const glm::vec2 metres = canvasPoint * 0.001f;
        // For example {-300, 200} is -0.3 m and 0.2 m, which gives x = 0.305 * 160 = 48 and y =
        // 0.327 * 120 = 39 after truncation. The y term is subtracted because picture rows run
        // downwards while canvas y runs up.
        return {int((0.5f + metres.x / (2.0f * halfWidth)) * WIDTH),
                int((0.5f - metres.y / (2.0f * halfHeight)) * HEIGHT)};
    }
    glm::ivec3 At(glm::vec2 canvasPoint) const {
        const glm::ivec2 pixel = PixelOf(canvasPoint);
        // Pixels are four bytes each, rows from the top without padding. Nothing checks the range
        // here, so the point has to lie inside the picture, within about 769 units sideways and
        // 577 up or down.
        const std::size_t at = (std::size_t(pixel.y) * WIDTH + std::size_t(pixel.x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    // How many pixels between two canvas corners pass `test`.
    int Count(glm::vec2 low, glm::vec2 high, const std::function<bool(glm::ivec3)>& test) const {
        // The corners swap their y because rows run downwards: the region's high y gives the first
        // row and its low y the last. Both ends are included in the loops below, so even a region
        // inside one pixel tests that pixel.
        const glm::ivec2 a = PixelOf({low.x, high.y}), b = PixelOf({high.x, low.y});
        int count = 0;
        for (int y = a.y; y <= b.y; ++y) {
            for (int x = a.x; x <= b.x; ++x) {
                const std::size_t at = (std::size_t(y) * WIDTH + std::size_t(x)) * 4;
                count += test({pixels[at], pixels[at + 1], pixels[at + 2]});
            }
        }
        return count;
    }
    // The function returns void because ASSERT_TRUE needs it. A failed capture leaves this
    // function before the copy, so `pixels` then still holds the picture from the Draw before.
    void Draw() {
        auto drawn = capture.Draw(*camera, WIDTH, HEIGHT, engine::render::CaptureView::Head);
        ASSERT_TRUE(drawn) << drawn.ErrorText();
        pixels = *drawn;
    }
    // A running total over all draws so far, so a test compares it with a value taken before the
    // change it makes.
    std::uint64_t Rebuilds() { return capture.Renderer()->Canvases().Rebuilds(); }
    // Counts the last draw alone, not a total: the same canvas drawn twice does not add up.
    int DrawCalls() { return capture.Renderer()->LastStats().drawCalls; }

    // A texture of one colour.
    static std::shared_ptr<engine::av::Texture> Plain(glm::ivec3 colour, int width = 1,
                                                      int height = 1) {
        auto texture = std::make_shared<engine::av::Texture>(width, height);
        std::vector<std::uint8_t> rgba;
        for (int pixel = 0; pixel < width * height; ++pixel)
            rgba.insert(rgba.end(), {std::uint8_t(colour.r), std::uint8_t(colour.g),
                                     std::uint8_t(colour.b), 255});
        texture->SetPixels(width, height, std::move(rgba));
        return texture;
    }

    // The order of these members matters: the world is built on the clock, and destruction runs in
    // reverse, so the capture goes before the world and the world before the clock. `camera` and
    // `canvas` point at things made in the world and are not owned here.
    engine::ManualClock clock;
    engine::World world;
    engine::xr::Camera* camera = nullptr;
    engine::SceneObject* canvas = nullptr;
    engine::gpu::HeadCameraCapture capture;
    std::vector<std::uint8_t> pixels;
};

// Each channel may be off by up to 40 either way. {30, 225, 0} passes for {0, 255, 0}, while {0,
// 0, 200} fails for {0, 0, 255}. The channels are signed ints, so the difference cannot wrap below
// zero.
bool Near(glm::ivec3 colour, glm::ivec3 wanted) {
    return glm::all(glm::lessThanEqual(glm::abs(colour - wanted), glm::ivec3(40)));
}

TEST_F(CanvasRendererTest, ShapesPicturesAndColourStatesShowWhereTheirRectanglesAre) {
    Flat("Flat", {-300.0f, 200.0f}, {200.0f, 150.0f}, ui::Color::FromBytes(255, 0, 0));
    // A sprite without a picture: a flat shape in the image's colour.
    Flat("Placeholder", {0.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::FromBytes(255, 255, 0))
        .sprite = std::make_shared<ui::Sprite>("NoPicture", nullptr);
    // A sheet of two sprites side by side; the right one (blue) is shown.
    auto sheet = std::make_shared<engine::av::Texture>(2, 1);
    // Red on the left, blue on the right. The sprite's rectangle starts at x = 1 and is one pixel
    // wide, so if the whole sheet or the wrong half were used, red would reach the probe at the
    // image's centre.
    sheet->SetPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    Flat("Sprite", {300.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::White()).sprite =
        std::make_shared<ui::Sprite>("Right", sheet, ui::Rect{1, 0, 1, 1});
    // A raw image, top row green and bottom row blue, as a video frame comes.
    auto frame = std::make_shared<engine::av::Texture>(1, 2);
    // The raw image spans y from -250 to -50, so the green row covers its upper half and the blue
    // row its lower. The probes at -100 and -200 sit in the middle of each row, away from the
    // border where the two could blend.
    frame->SetPixels(1, 2, {0, 255, 0, 255, 0, 0, 255, 255});
    Box("Raw", {-300.0f, -150.0f}, {200.0f, 200.0f}).AddComponent<ui::RawImage>().texture = frame;
    // A button whose normal state tints its white image.
    ui::Image& face = Flat("Button", {250.0f, -150.0f}, {200.0f, 150.0f}, ui::Color::White());
    ui::Button& button = face.Owner().AddComponent<ui::Button>();
    button.targetGraphic = &face;
    // The tint multiplies the white face, so cyan at the button's centre can come only from the
    // state colour having been applied.
    button.colors.normalColor = ui::Color::FromBytes(0, 255, 255);
    Draw();

    EXPECT_TRUE(Near(At({-300.0f, 200.0f}), {255, 0, 0}));
    EXPECT_TRUE(Near(At({0.0f, 200.0f}), {255, 255, 0}));
    EXPECT_TRUE(Near(At({300.0f, 200.0f}), {0, 0, 255})) << "the sprite's region only";
    EXPECT_TRUE(Near(At({-300.0f, -100.0f}), {0, 255, 0})) << "the texture's first row on top";
    EXPECT_TRUE(Near(At({-300.0f, -200.0f}), {0, 0, 255}));
    EXPECT_TRUE(Near(At({250.0f, -150.0f}), {0, 255, 255}));
    // This point is on the canvas but outside all the boxes, so it also shows that a canvas draws
    // no background of its own.
    EXPECT_TRUE(Near(At({-450.0f, 350.0f}), {0, 0, 0})) << "nothing drawn there";

    button.interactable = false;
    Draw();
    const glm::ivec3 disabled = At({250.0f, -150.0f});
    EXPECT_LT(disabled.r, 200) << "the disabled tint greys and fades the face";
}

TEST_F(CanvasRendererTest, TextInksInsideItsLabelAndAScrollViewClipsItsContent) {
    // The white panel comes first, so the later siblings are drawn over it. It is needed for the
    // ink counts: the camera's background is black and would pass for ink wherever the panel did
    // not cover it.
    Flat("Panel", {0.0f, 0.0f}, {1000.0f, 800.0f}, ui::Color::White());
    engine::SceneObject& label = Box("Label", {-200.0f, 200.0f}, {400.0f, 120.0f});
    ui::Text& text = label.AddComponent<ui::Text>();
    text.text = "<b>WXYZ-1234</b>";
    text.fontSize = 90.0f;
    text.color = ui::Color::Black();
    text.alignment = ui::TextAlignment::Center;

    engine::SceneObject& view = Box("View", {250.0f, -150.0f}, {300.0f, 200.0f});
    auto& scroll = view.AddComponent<ui::ScrollRect>();
    // The view spans y from -250 to -50 and the content, centred in it, from -450 to 150. It
    // sticks out by 200 units above and below, and that is what the clipping has to remove.
    engine::SceneObject& content = Box("Content", {0.0f, 0.0f}, {300.0f, 600.0f}, &view);
    content.AddComponent<ui::Image>().color = ui::Color::FromBytes(0, 0, 255);
    scroll.content = content.GetComponent<ui::RectTransform>();
    Draw();

    // Dark in all three channels, so neither the white panel nor the blue content, whose blue is
    // 255, is taken for the black text.
    auto ink = [](glm::ivec3 colour) { return colour.r < 100 && colour.g < 100 && colour.b < 100; };
    EXPECT_GT(Count({-380.0f, 150.0f}, {-20.0f, 250.0f}, ink), 40) << "the code is drawn";
    // The label spans y from 140 to 260. This region starts 20 units above it and the next one
    // ends 20 units below it, about two pixels each, so soft glyph edges at the label's border do
    // not count.
    EXPECT_EQ(Count({-480.0f, 280.0f}, {80.0f, 380.0f}, ink), 0) << "nothing above the label";
    EXPECT_EQ(Count({-480.0f, 30.0f}, {80.0f, 120.0f}, ink), 0) << "nothing below it";

    // The limit on red is what keeps the white panel out, since its blue is just as high.
    auto blue = [](glm::ivec3 colour) { return colour.b > 200 && colour.r < 60; };
    EXPECT_TRUE(blue(At({250.0f, -150.0f}))) << "the content inside the viewport";
    // Unclipped content would reach up to y = 150 and down to -450, so both regions, 0 to 80 and
    // -380 to -300, would be full of blue pixels. A count of zero therefore rests on the clipping
    // and not on the content's size.
    EXPECT_EQ(Count({110.0f, 0.0f}, {390.0f, 80.0f}, blue), 0) << "clipped above the viewport";
    EXPECT_EQ(Count({110.0f, -380.0f}, {390.0f, -300.0f}, blue), 0) << "and below it";
}

// An outline is its image's shape again in its colour, shifted to the four diagonals under the
// image: round what the picture shows, not round its transparent part, and gone once switched off.
TEST_F(CanvasRendererTest, AnOutlineRingsItsImagesShapeInItsColour) {
    // The left half of the picture is blue, the right half transparent.
    auto half = std::make_shared<engine::av::Texture>(4, 1);
    // Two opaque blue pixels, then two with zero alpha. Stretched over 300 units, blue shows from
    // x = -150 to 0 and nothing from 0 to 150.
    half->SetPixels(4, 1, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0});
    ui::Image& image = Flat("Image", {0.0f, 0.0f}, {300.0f, 150.0f}, ui::Color::White());
    image.sprite = std::make_shared<ui::Sprite>("Half", half);
    ui::Outline& outline = image.Owner().AddComponent<ui::Outline>();
    outline.effectColor = ui::Color::FromBytes(255, 0, 0);
    // The signs make no difference to the result, as the shape is repeated on all four diagonals.
    // The blue half shifted by 50 each way covers x from -200 to 50 and y from -125 to 125.
    outline.effectDistance = {50.0f, -50.0f};

    struct Probe {
        const char* where;
        glm::vec2 at;
        glm::ivec3 enabled;
        glm::ivec3 disabled;
    };
    // The outline's reach decides the points: -175 lies inside the shifted copies, which end at
    // -200, and -260 beyond them. At 130 the copies of the blue half, ending at 50, are out of
    // reach, but an outline of the full rectangle would reach 200 and show red there.
    const std::vector<Probe> probes = {
        {"the picture, over its outline", {-75.0f, 0.0f}, {0, 0, 255}, {0, 0, 255}},
        {"left of the image", {-175.0f, 0.0f}, {255, 0, 0}, {0, 0, 0}},
        {"above the picture", {-75.0f, 100.0f}, {255, 0, 0}, {0, 0, 0}},
        {"below the picture", {-75.0f, -100.0f}, {255, 0, 0}, {0, 0, 0}},
        {"beyond the outline's distance", {-260.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}},
        {"round the transparent half", {130.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}},
    };
    Draw();
    for (const Probe& probe : probes) EXPECT_TRUE(Near(At(probe.at), probe.enabled)) << probe.where;
    // With the outline off, the points that were red must fall back to the black background, while
    // the picture itself stays blue.
    outline.SetEnabled(false);
    Draw();
    for (const Probe& probe : probes)
        EXPECT_TRUE(Near(At(probe.at), probe.disabled)) << probe.where << ", switched off";
}

// A canvas of sprites from two sheets, a flat shape, a text and a raw image: everything it shows
// goes out in one draw call, and a picture too large to share the canvases' atlas in one more.
TEST_F(CanvasRendererTest, ACanvasOfSpritesTextAndARawImageIsOneDrawCall) {
    // The pictures differ in size (4 x 4, 8 x 2 and 3 x 5) and each has its own texture object, so
    // a single call is possible only if they share one texture with the text and the flat shape.
    Flat("Flat", {-300.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::FromBytes(255, 0, 0));
    Flat("Green", {0.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::White()).sprite =
        std::make_shared<ui::Sprite>("Green", Plain({0, 255, 0}, 4, 4));
    Flat("Blue", {300.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::White()).sprite =
        std::make_shared<ui::Sprite>("Blue", Plain({0, 0, 255}, 8, 2));
    ui::Text& text = Box("Label", {-250.0f, -150.0f}, {400.0f, 120.0f}).AddComponent<ui::Text>();
    text.text = "WXYZ";
    text.fontSize = 90.0f;
    Box("Raw", {250.0f, -150.0f}, {150.0f, 150.0f}).AddComponent<ui::RawImage>().texture =
        Plain({255, 0, 255}, 3, 5);
    Draw();
    EXPECT_EQ(DrawCalls(), 1);
    EXPECT_TRUE(Near(At({-300.0f, 200.0f}), {255, 0, 0}));
    EXPECT_TRUE(Near(At({0.0f, 200.0f}), {0, 255, 0}));
    EXPECT_TRUE(Near(At({300.0f, 200.0f}), {0, 0, 255}));
    EXPECT_TRUE(Near(At({250.0f, -150.0f}), {255, 0, 255}));
    // The text keeps its default colour, which has to be bright for this test to find it against
    // the black background.
    auto ink = [](glm::ivec3 colour) { return colour.r > 150 && colour.g > 150 && colour.b > 150; };
    EXPECT_GT(Count({-440.0f, -200.0f}, {-60.0f, -100.0f}, ink), 20) << "the text is drawn";

    // Wider than a layer of the atlas: a texture of its own.
    Box("Wide", {0.0f, -300.0f}, {300.0f, 100.0f}).AddComponent<ui::RawImage>().texture =
        Plain({255, 255, 0}, engine::gpu::CanvasAtlas::SIDE + 1, 1);
    Draw();
    // One call for what shares the atlas and one for the wide picture. The wide box is the last
    // child, so no shared graphic comes after it in the order.
    EXPECT_EQ(DrawCalls(), 2);
    EXPECT_TRUE(Near(At({0.0f, -300.0f}), {255, 255, 0}));
    EXPECT_TRUE(Near(At({250.0f, -150.0f}), {255, 0, 255})) << "drawn after it, still there";
}

// What a change of each kind does to the canvas's geometry (made again or not) and to the picture.
TEST_F(CanvasRendererTest, ACanvasIsMadeAgainOnlyWhenWhatItShowsChanged) {
    ui::Image& face = Flat("Button", {-250.0f, 200.0f}, {200.0f, 150.0f}, ui::Color::White());
    ui::Button& button = face.Owner().AddComponent<ui::Button>();
    button.targetGraphic = &face;
    button.colors.normalColor = ui::Color::FromBytes(0, 255, 255);
    ui::Outline& outline = face.Owner().AddComponent<ui::Outline>();
    outline.effectColor = ui::Color::FromBytes(255, 0, 0);
    outline.effectDistance = {50.0f, -50.0f};
    ui::Image& sprite = Flat("Sprite", {250.0f, 200.0f}, {150.0f, 150.0f}, ui::Color::White());
    sprite.sprite = std::make_shared<ui::Sprite>("Red", Plain({255, 0, 0}, 2, 2));
    // The test keeps this pointer to the texture so that a later step can write new pixels into
    // the same object that the raw image holds.
    auto frame = Plain({0, 255, 0}, 2, 2);
    ui::RawImage& raw =
        Box("Raw", {250.0f, -150.0f}, {150.0f, 150.0f}).AddComponent<ui::RawImage>();
    raw.texture = frame;
    ui::Text& text = Box("Label", {-250.0f, -150.0f}, {400.0f, 200.0f}).AddComponent<ui::Text>();
    text.text = "";
    text.fontSize = 150.0f;
    text.alignment = ui::TextAlignment::Center;
    auto ink = [](glm::ivec3 colour) { return colour.r > 150 && colour.g > 150 && colour.b > 150; };
    // Reads the current picture each time it is called. The region lies inside the label and clear
    // of the other widgets, so bright pixels there come from the text.
    auto inked = [&] { return Count({-440.0f, -240.0f}, {-60.0f, -60.0f}, ink); };

    Draw();
    // The first draw has to make the geometry once. The second, with nothing changed, sets the
    // baseline that the steps below build on.
    ASSERT_EQ(Rebuilds(), 1u);
    Draw();
    EXPECT_EQ(Rebuilds(), 1u) << "an unchanged canvas is not made again";
    EXPECT_EQ(inked(), 0);

    struct Case {
        const char* change;
        std::function<void()> apply;
        bool madeAgain;
        std::function<void()> check;
    };
    // The steps run in order on the same widgets and nothing is reset between them, so each starts
    // from what the ones before left. Moving or removing a step can break later checks: the raw
    // texture must still be `frame` when its pixels are replaced.
    const std::vector<Case> cases = {
        {"a new text", [&] { text.text = "MW"; }, true, [&] { EXPECT_GT(inked(), 40); }},
        {"the same text written again", [&] { text.text = "MW"; }, false, [] {}},
        {"an outline's colour", [&] { outline.effectColor = ui::Color::FromBytes(0, 255, 0); },
         true,
         [&] {
             // The button's right edge is at x = -150 and its outline reaches 50 further, to -100,
             // so -125 is in the ring.
             EXPECT_TRUE(Near(At({-125.0f, 200.0f}), {0, 255, 0}));
         }},
        {"an outline's distance",
         [&] {
             outline.effectDistance = {20.0f, -20.0f};
         },
         true,
         [&] {
             // With a distance of 20 the ring ends at -130, and the same point now falls on the
             // background. The next step probes -140, which this narrower ring still covers.
             EXPECT_TRUE(Near(At({-125.0f, 200.0f}), {0, 0, 0}));
         }},
        {"an outline switched off", [&] { outline.SetEnabled(false); }, true,
         [&] {
             EXPECT_TRUE(Near(At({-140.0f, 200.0f}), {0, 0, 0}));
         }},
        {"a colour state", [&] { button.interactable = false; }, true,
         [&] {
             // The normal state shows green at 255, so a value under 200 shows that the disabled
             // tint has reached the geometry.
             EXPECT_LT(At({-250.0f, 200.0f}).g, 200);
         }},
        {"a graphic's colour", [&] { sprite.color = ui::Color::FromBytes(0, 0, 0); }, true,
         [&] {
             EXPECT_TRUE(Near(At({250.0f, 200.0f}), {0, 0, 0}));
         }},
        {"another sprite",
         [&] {
             // The colour goes back to white first, because the step before left it black and
             // would have blackened the new picture as well.
             sprite.color = ui::Color::White();
             sprite.sprite = std::make_shared<ui::Sprite>("Blue", Plain({0, 0, 255}, 2, 2));
         },
         true,
         [&] {
             EXPECT_TRUE(Near(At({250.0f, 200.0f}), {0, 0, 255}));
         }},
        {"a new frame of the same size",
         [&] {
             // The pixels change inside the same texture object at the same size, so the geometry
             // still fits and only the picture's contents have to be taken up again.
             frame->SetPixels(2, 2, Plain({255, 0, 255}, 2, 2)->Pixels());
         },
         false,
         [&] {
             EXPECT_TRUE(Near(At({250.0f, -150.0f}), {255, 0, 255}));
         }},
        {"another raw texture",
         [&] {
             raw.texture = Plain({255, 255, 0}, 3, 3);
         },
         true,
         [&] {
             EXPECT_TRUE(Near(At({250.0f, -150.0f}), {255, 255, 0}));
         }},
        {"a graphic turned off", [&] { raw.SetEnabled(false); }, true,
         [&] {
             EXPECT_TRUE(Near(At({250.0f, -150.0f}), {0, 0, 0}));
         }},
        {"an object moved on the canvas",
         [&] {
             // The sprite moves from x = 250 to 0 and then spans -75 to 75, so the point at 300,
             // which it used to cover, must turn black.
             sprite.Owner().GetComponent<ui::RectTransform>()->SetAnchoredPosition({0.0f, 200.0f});
         },
         true,
         [&] {
             EXPECT_TRUE(Near(At({0.0f, 200.0f}), {0, 0, 255}));
             EXPECT_TRUE(Near(At({300.0f, 200.0f}), {0, 0, 0}));
         }},
        {"the canvas itself moved", [&] { canvas->transform.localPosition.x = 0.1f; }, false,
         [&] {
             // A shift of 0.1 m is 100 units, and probe points stay fixed to where the canvas was
             // at first. The sprite centred at 0 therefore shows at 100, a point it did not cover
             // before, with the geometry kept as it was.
             EXPECT_TRUE(Near(At({100.0f, 200.0f}), {0, 0, 255})) << "its content moves along";
         }},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.change);
        // Taken anew for each step, so a rebuild too many or too few is reported at the step that
        // caused it and does not upset the later ones.
        const std::uint64_t before = Rebuilds();
        step.apply();
        Draw();
        EXPECT_EQ(Rebuilds(), before + (step.madeAgain ? 1u : 0u));
        step.check();
    }
}

// A list whose second card lies below its viewport: what changes in that card while it is out
// of sight is not worth making the canvas again for, and shows once the list scrolls to it.
TEST_F(CanvasRendererTest, ACardScrolledOutOfSightShowsItsChangesWhenItComesBack) {
    engine::SceneObject& view = Box("View", {0.0f, 0.0f}, {300.0f, 200.0f});
    auto& scroll = view.AddComponent<ui::ScrollRect>();
    engine::SceneObject& content = Box("Content", {0.0f, 0.0f}, {300.0f, 200.0f}, &view);
    scroll.content = content.GetComponent<ui::RectTransform>();
    engine::SceneObject& shown = Box("Shown", {0.0f, 0.0f}, {300.0f, 200.0f}, &content);
    Flat("Face", {0.0f, 0.0f}, {300.0f, 200.0f}, ui::Color::FromBytes(0, 0, 255), &shown);
    // The card spans y from -500 to -300 while the viewport ends at -100, so no part of it is in
    // sight until the content moves.
    engine::SceneObject& below = Box("Below", {0.0f, -400.0f}, {300.0f, 200.0f}, &content);
    ui::Image& face =
        Flat("Face", {0.0f, 0.0f}, {300.0f, 200.0f}, ui::Color::FromBytes(255, 0, 0), &below);
    Draw();
    EXPECT_TRUE(Near(At({0.0f, 0.0f}), {0, 0, 255}));
    EXPECT_TRUE(Near(At({0.0f, -300.0f}), {0, 0, 0})) << "clipped away";
    const std::uint64_t before = Rebuilds();

    // The change must not be lost although no geometry is made for it now: if the old colour were
    // kept, the card would come back red after the scroll.
    face.color = ui::Color::FromBytes(0, 255, 0);
    Draw();
    EXPECT_EQ(Rebuilds(), before) << "nothing of it shows";
    // Moving the content up by 400 brings the second card's centre from -400 to 0, where it fills
    // the viewport exactly.
    content.GetComponent<ui::RectTransform>()->SetAnchoredPosition({0.0f, 400.0f});
    Draw();
    EXPECT_TRUE(Near(At({0.0f, 0.0f}), {0, 255, 0})) << "scrolled to, with its new colour";
    EXPECT_TRUE(Near(At({0.0f, 200.0f}), {0, 0, 0})) << "the first card clipped in its turn";
}

}  // namespace
