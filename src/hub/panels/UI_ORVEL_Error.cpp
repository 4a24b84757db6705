/*
 * Shows and hides the error overlay, and takes down the browser's loading overlay in both cases.
 * The browser is reached through its static instance and may be absent; empty handles are skipped.
 * No separate flag is kept: IsShowing reads the state back from the screen's active flag and the
 * message text.
 */
#include "src/hub/panels/UI_ORVEL_Error.h"

#include "src/hub/listings/UI_HubListings_V2.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"

namespace {

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void HideLoadingOverlay() {
    if (UI_HubListings_V2* browser = UI_HubListings_V2::instance.Get()) {
        SetShown(browser->LoadingOverlay, false);
    }
}

}  // namespace

void UI_ORVEL_Error::SetBlockers(bool shown) {
    SetShown(ErrorScreen, shown);
    SetShown(Background, shown);
    SetShown(BG_Details1, shown);
    SetShown(BG_Details2, shown);
    SetShown(BG_ListingType, shown);
    SetShown(BG_Filters, shown);
}

void UI_ORVEL_Error::ShowError(const std::string& errorText, bool showRelaunch,
                               const std::string& buttonText) {
    if (ErrorMessage) ErrorMessage->text = errorText.empty() ? DEFAULT_MESSAGE : errorText;
    HideLoadingOverlay();
    SetBlockers(true);
    if (Button_Close) {
        if (auto* label = Button_Close->GetComponentInChildren<engine::ui::Text>(
                engine::IncludeInactive::Yes)) {
            label->text = buttonText;
        }
    }
    SetShown(Button_Relaunch, showRelaunch);
}

bool UI_ORVEL_Error::IsShowing(const std::string& errorText) const {
    // ActiveSelf ignores hidden parents. An error shown with empty text is stored as
    // DEFAULT_MESSAGE, so it must be asked for with that text.
    return ErrorScreen && ErrorScreen->ActiveSelf() && ErrorMessage &&
           ErrorMessage->text == errorText;
}

void UI_ORVEL_Error::HideError() {
    HideLoadingOverlay();
    if (ErrorMessage) ErrorMessage->text.clear();
    // Button_Relaunch is left as it is; the next ShowError sets it again.
    SetBlockers(false);
}

void UI_ORVEL_Error::Relaunch() {
    GetWorld().LoadScene(0);
}
