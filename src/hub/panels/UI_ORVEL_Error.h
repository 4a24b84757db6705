#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/ui/Forward.h"

#include <string>

// The hub panel's error overlay: a message, a close button with the caller's label and an
// optional relaunch button, with blockers over the type strip, the filters and the details.
class UI_ORVEL_Error : public engine::Component {
public:
    static constexpr const char* DEFAULT_MESSAGE =
        "There was an issue with your request. Please try again.";

    engine::Handle<engine::SceneObject> ErrorScreen;
    engine::Handle<engine::SceneObject> Background;
    engine::Handle<engine::SceneObject> BG_ListingType;
    engine::Handle<engine::SceneObject> BG_Filters;
    engine::Handle<engine::SceneObject> BG_Details1;
    engine::Handle<engine::SceneObject> BG_Details2;
    engine::Handle<engine::SceneObject> Button_Close;
    engine::Handle<engine::SceneObject> Button_Relaunch;
    engine::Handle<engine::ui::Text> ErrorMessage;

    // Shows the overlay with `errorText` (the default message when empty), the close label
    // `buttonText`, and the relaunch button when `showRelaunch`. Hides the loading overlay.
    void ShowError(const std::string& errorText, bool showRelaunch, const std::string& buttonText);
    // Whether the overlay stands with `errorText`: shown and not closed since, even while its
    // panel is hidden.
    bool IsShowing(const std::string& errorText) const;
    // The close button's action: hides everything again. Nothing is retried.
    void HideError();
    // The relaunch button's action: loads the scene at build index 0.
    void Relaunch();

private:
    void SetBlockers(bool shown);
};
