#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Forward.h"

#include <functional>
#include <memory>
#include <string>

class UI_PermissionPopulate;
class UI_VersionSub;
class UI_VersionTree;

// The details page's right pane: the launch button (apps), the view button (models, video,
// audio, images), the version tree and the permissions table.
class UI_DetailsRight : public engine::Component {
public:
    using Details = std::shared_ptr<TQHubData::TQDetails>;

    // What the view button of a model calls: the model space's LoadInVistriumAsync(threeDAssetID,
    // assetName, directURL), not awaited. None until the model space exists (the click logs).
    static inline std::function<void(const std::string& threeDAssetID, const std::string& assetName,
                                     const std::string& directURL)>
        loadInVistrium;

    engine::Handle<engine::SceneObject> detailsDownloadInstall;
    // The launch area; its first button and the first text below it are the launch button and
    // its label.
    engine::Handle<engine::SceneObject> detailsLaunch;
    engine::Handle<engine::ui::Button> detailsLaunchButton;
    engine::Handle<engine::SceneObject> detailsLaunchVistrium;
    // The view button; its first text is its label.
    engine::Handle<engine::ui::Button> launchVistriumButton;
    engine::Handle<engine::SceneObject> detailsVersionTree;
    engine::Handle<UI_VersionTree> versionTree;
    engine::Handle<engine::SceneObject> detailsSupportedDevices;
    engine::Handle<engine::SceneObject> detailsPermissions;
    engine::Handle<UI_PermissionPopulate> permissionTable;
    engine::Handle<engine::SceneObject> detailsCommunities;
    std::shared_ptr<engine::ui::Sprite> remixSprite, archivedSprite, archivedMyOrgSprite,
        lockedSprite, moderationSprite, productionSprite, productionMyOrgSprite, sandboxSprite,
        sanboxMyOrgSprite, suspendedSprite;

    // Styles a version tree row by its state chip (exact, case-sensitive match); an unknown chip
    // changes nothing, and no chip makes a disabled row selectable again.
    void SetListVersionEnvironmentType(const std::string& versionEnvironmentType,
                                       UI_VersionSub* version);

    // Both buttons non-interactable, while an opening fills the page.
    void DisableButtons();
    // The view button: "View in Vistrium", interactable, no click actions.
    void ResetViewButton();
    // The launch section for `details`; false, with the button at "Error", when it failed.
    bool SetLaunchButton(const Details& details);
    // The view section for `details`.
    void SetViewButton(const Details& details);

    engine::ui::Text* LaunchLabel() const;
    engine::ui::Text* ViewLabel() const;

private:
    std::optional<std::string> FillLaunch(const Details& details);
    void SetLaunchState(const std::string& label, bool interactable);
    void SetViewState(const std::string& label, bool interactable);
    engine::Routine<> Launch(std::string appId, std::string packageName);
};
