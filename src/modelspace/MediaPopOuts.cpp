/*
 * Connects the media library's pop-out windows to the shared scene. OfferMediaPopOuts registers a
 * template for each kind of window and installs the hook that names a window, sets its object type
 * and adds its outliner row. The templates put a VistriumObject on the window's root, and the hook
 * later fills it in.
 */
#include "src/modelspace/MediaPopOuts.h"

#include "src/media/MediaPrefabs.h"
#include "src/media/PopOutWindow.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/VistriumObject.h"

#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"

#include <optional>
#include <string>

namespace {

using engine::SceneObject;

VistriumObject::ObjectType TypeOf(PopOutWindow::Kind kind) {
    switch (kind) {
        case PopOutWindow::Kind::VIDEO:
            return VistriumObject::ObjectType::VIDEO;
        case PopOutWindow::Kind::AUDIO:
            return VistriumObject::ObjectType::AUDIO;
        case PopOutWindow::Kind::IMAGE:
            return VistriumObject::ObjectType::IMAGE;
    }
    // Reached only by a value outside the three kinds.
    return VistriumObject::ObjectType::IMAGE;
}

// The media library's window with the object data of Vistrium on its root.
void RegisterWindow(const char* name, SceneObject& (*build)(engine::World&, SceneObject*)) {
    engine::Prefabs::Register(std::string("Prefabs/") + name,
                              [build](engine::World& world, SceneObject* parent) -> SceneObject& {
                                  SceneObject& window = build(world, parent);
                                  window.AddComponent<VistriumObject>();
                                  return window;
                              });
}

}  // namespace

void OfferMediaPopOuts() {
    RegisterWindow(PopOutWindow::IMAGE_TEMPLATE, BuildPopOutImageWindow);
    RegisterWindow(PopOutWindow::VIDEO_TEMPLATE, BuildPopOutVideoWindow);
    RegisterWindow(PopOutWindow::AUDIO_TEMPLATE, BuildPopOutAudioWindow);
    // Assignment replaces an earlier hook, so a repeated call does not stack a second one.
    PopOutWindow::registerWindow = [](SceneObject& window, PopOutWindow::Kind kind,
                                      const std::string& name) {
        auto* object = window.GetComponent<VistriumObject>();
        // Covers a window that was not built by the templates above.
        if (object == nullptr) object = &window.AddComponent<VistriumObject>();
        object->ObjectName = name;
        object->SceneObjectType = TypeOf(kind);
        // Name and type are set before the row is requested; a null row is reported as false.
        return UI_SceneOutliner::AddSceneObject(*object, std::nullopt) != nullptr;
    };
}
