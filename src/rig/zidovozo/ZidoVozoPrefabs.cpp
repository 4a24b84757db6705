/*
 * Builds the two objects the ZidoVozo mode adds to a scene: a banner that hangs from the camera
 * and moves with it, and a transport destination at a fixed place.
 */
#include "src/rig/zidovozo/ZidoVozoPrefabs.h"

#include "src/rig/player/ORVELTransportOutput.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TemplateParts.h"
#include "engine/ui/Text.h"

#include <glm/gtc/quaternion.hpp>

engine::SceneObject& BuildClassificationOverlay(engine::World& world, engine::SceneObject& camera) {
    namespace ui = engine::ui;
    // 800 x 60 units at 0.001 m each, across the top of the view.
    engine::SceneObject& overlay =
        ui::MakeRect(world, "ClassificationOverlay", &camera, {800.0f, 60.0f});
    // Scaled, the banner measures 0.8 m by 0.06 m. At 0.18 m up and 0.5 m ahead it sits about 20
    // degrees above the line of sight.
    overlay.transform.localPosition = {0.0f, 0.18f, 0.5f};
    overlay.transform.localScale = glm::vec3(0.001f);
    overlay.AddComponent<ui::Canvas>();
    // The overlay covers the view; pointer rays must pass through it to the panels behind.
    ui::Image& banner = ui::MakeImage(world, "Banner", &overlay, {800.0f, 60.0f});
    banner.raycastTarget = false;
    ui::Text& text = ui::MakeText(world, "Text", &banner.Owner(), "ZidoVozo", {780.0f, 50.0f});
    text.raycastTarget = false;
    text.alignment = ui::TextAlignment::Center;
    // Hidden from the start; TQXRToggleZidoVozo still finds it, because its search for the canvas
    // includes inactive objects.
    overlay.SetActive(false);
    return overlay;
}

engine::SceneObject& BuildKZNDestination(engine::World& world) {
    engine::SceneObject& destination = world.CreateObject("KZN");
    destination.transform.localPosition = {3.0f, 0.0f, 3.0f};
    // Half a turn about the vertical axis takes the forward direction (0, 0, 1) to (0, 0, -1).
    destination.transform.localRotation =
        glm::angleAxis(glm::radians(180.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    destination.AddComponent<ORVELTransportOutput>();
    return destination;
}
