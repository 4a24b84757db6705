#pragma once

#include "src/hub/data/TQHubData.h"
#include "src/hub/versions/UI_VersionDropdownData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/ui/Color.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Forward.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UI_DTDropdown;

// The styling of the card's version dropdown: its face (the shown version's label, icon, title,
// state chip and remix icon) and the rows of its open list; choosing a row fetches that
// version's details and refills the card with them.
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
    // The open list and its rows, taken by ConfigureDropdown.
    engine::Handle<engine::SceneObject> dropdownList;
    engine::Handle<engine::SceneObject> dropdownListContent;
    // Set once any row is a remix; never cleared.
    bool hasRemix = false;
    engine::Handle<engine::SceneObject> dropdownBlocker;
    // One record per option, in option order.
    std::vector<UI_VersionDropdownData::Record> itemData;

    // "UI_Version_Certified" or "UI_Version_NotCertified" by whether `certifiedBy` is present,
    // then "Authoritative" when `authorizedBy` is present, then "MyOrg" when `isMine`.
    static std::string VersionIconName(const TQHubData::Text& certifiedBy,
                                       const TQHubData::Text& authorizedBy, bool isMine);
    // "Original" for version 1.0 and 1.0.0, else the version's name.
    static std::string VersionTitle(const TQHubData::Text& versionLabel,
                                    const TQHubData::Text& versionName);

    void SetListOptions(std::vector<engine::ui::Dropdown::OptionData> options);
    // Styles the rows of the open list from `itemData`: sorting orders of the list and the
    // blocker, disabled rows, remix icons, titles and state chips.
    void ConfigureDropdown();
    // Shows every row's remix icon slot and the face's.
    void EnableListVersionRemix();
    // Fetches the selected row's version and refills the card with it; a newer choice
    // supersedes an older one still under way.
    void SetSelectedVersion();
    // The version-details request of one version; on success the card shows that version.
    static engine::Routine<> GetThreadDetails(std::string assetVersionID, std::string assetVersion,
                                              std::string kelbOriginId, std::string versionName,
                                              std::string assetChipState,
                                              engine::Handle<engine::SceneObject> card);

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
    void CaptureFace() const;

    // Taken before the first fill; a copy takes its source's, whose face it copies.
    mutable std::optional<FaceLook> templateFace;
    engine::LatestWins details;

public:
    // A copy for a copied card (engine::SceneObject::Clone).
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void RepointReferences(const engine::CloneMap& map) override;
};
