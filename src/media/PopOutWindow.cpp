/*
 * Decides whether a pop-out can be offered, gives a new window its place through the
 * `registerWindow` callback, and ends a hand-over by titling the window and closing the hub.
 * Available belongs before a window is made, Register before media moves, and Complete last.
 */
#include "src/media/PopOutWindow.h"

#include "src/hub/listings/RichText.h"
#include "src/hub/panels/UIManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

bool PopOutWindow::Available(const char* what) {
    if (registerWindow) return true;
    engine::log::Info(std::string("Pop-out ") + what + " windows are not available here");
    return false;
}

bool PopOutWindow::Register(engine::SceneObject& window, Kind kind, const std::string& name) {
    // An unset callback counts as a refusal. After false the window is already being destroyed, so
    // the caller must leave it alone.
    if (registerWindow && registerWindow(window, kind, name)) return true;
    engine::log::Warning("The pop-out window \"" + name + "\" has no place here; it is closed");
    UIManager::instance().DestroyUI(&window);
    return false;
}

void PopOutWindow::Complete(engine::SceneObject& window, const std::string& name) {
    ShowTitle(window, name);
    UIManager::instance().CloseUI(HUB_PANEL);
}

void PopOutWindow::ShowTitle(engine::SceneObject& window, const std::string& name) {
    if (window.ChildCount() == 0) return;
    engine::SceneObject* title = window.Child(0).FindChild("Title");
    auto* text = title ? title->GetComponent<engine::ui::Text>() : nullptr;
    if (text == nullptr) return;
    text->richText = true;
    text->text = RichText::Escape(name);
}
