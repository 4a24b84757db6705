#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
namespace ui {
class Sprite;
}
}  // namespace engine

class UI_DTDropdown;

// The styling of the card's version dropdown: its face (the shown version's label, icon, title,
// state chip and remix icon) and, later, the rows of its list.
class UI_VersionDropdown : public engine::Component {
public:
    engine::Handle<engine::SceneObject> selectedVersion;
    std::shared_ptr<engine::ui::Sprite> archivedSprite;
    std::shared_ptr<engine::ui::Sprite> archivedMyOrgSprite;
    std::shared_ptr<engine::ui::Sprite> lockedSprite;
    std::shared_ptr<engine::ui::Sprite> moderationSprite;
    std::shared_ptr<engine::ui::Sprite> productionMyOrgSprite;
    std::shared_ptr<engine::ui::Sprite> sanboxMyOrgSprite;
    std::shared_ptr<engine::ui::Sprite> suspendedSprite;
    engine::Handle<UI_DTDropdown> dropdown;
    bool hasRemix = false;

    // "UI_Version_Certified" or "UI_Version_NotCertified" by whether `certifiedBy` is present,
    // then "Authoritative" when `authorizedBy` is present, then "MyOrg" when `isMine`.
    static std::string VersionIconName(const TQHubData::Text& certifiedBy,
                                       const TQHubData::Text& authorizedBy, bool isMine);
    // "Original" for version 1.0 and 1.0.0, else the version's name.
    static std::string VersionTitle(const TQHubData::Text& versionLabel,
                                    const TQHubData::Text& versionName);

    void SetAssociatedListingAndCard(std::shared_ptr<TQHubData::TQListing> l,
                                     engine::SceneObject* card);
    // In these, `version` is a list row; none styles the face.
    void SetListVersionRemix(bool versionRemix, engine::SceneObject* version);
    void SetListVersionTitle(const std::string& versionTitle, engine::SceneObject* version);
    void SetListVersionEnvironmentType(const std::string& versionEnvironmentType,
                                       engine::SceneObject* version);
    void SetListVersionNumber(const std::string& versionNumber, engine::SceneObject* version);
    void SetVersionRemix(bool remix, engine::SceneObject* version);
    // Puts the face back as the template made it, so a refill starts from a clean face.
    void ResetFace();

protected:
    void Awake() override;

private:
    struct FaceLook {
        std::shared_ptr<engine::ui::Sprite> environmentSprite;
        engine::ui::Color environmentColor, orgColor, remixColor, numberColor, titleColor;
        std::shared_ptr<engine::ui::Sprite> orgSprite, remixSprite;
        bool remixShown = false, titleShown = true, replaceShown = false, toggleInteractable = true;
        std::string replaceText;
    };
    void CaptureFace();

    std::optional<FaceLook> templateFace;
};
