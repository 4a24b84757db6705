#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>

class UI_DetailsMain;
class UI_ImageCarousel;

// The details page of the hub panel: one listing's main pane (title, company, date, type, media
// preview), left pane (description or version text) and right pane (launch and view buttons,
// permissions table). An opening fetches in a chain: the listing's details, its digital threads,
// the original version's details, then fills the left and right panes, and last the permissions.
//
// An opening's first link (the details request) runs in the `opening` slot on its starter: the
// browser for a card, so that clearing the cards cancels it, the controller for the tree. The
// later links run as one routine in the controller's `chain` slot. A new opening stops both with
// whatever request they wait for, and the launch and view buttons stay non-interactable until
// the right pane of the new opening has been filled.
class UI_HubDetails_V2 : public engine::Component {
public:
    using Details = std::shared_ptr<TQHubData::TQDetails>;
    using Listing = std::shared_ptr<TQHubData::TQListing>;

    // Set on the controller's first frame: the controller (the chain's later links run on it) and
    // the first UI_DetailsMain among its children, inactive ones included.
    static inline engine::Handle<UI_HubDetails_V2> instance;
    static inline engine::Handle<UI_DetailsMain> uiDetailsMain;

    // Scene-set parts.
    engine::Handle<engine::SceneObject> ImageVideoViewer;  // its first two children are the panes
    engine::Handle<engine::SceneObject> ListingTypes;
    engine::Handle<engine::SceneObject> Filters;
    engine::Handle<engine::SceneObject> DetailsLeft;
    engine::Handle<engine::SceneObject> DetailsRight;
    engine::Handle<UI_ImageCarousel> imageCarousel;

    // Opens the page for a card's listing; a failed details request shows the hub error panel.
    // False (logged) while the page has no live controller.
    static bool GetHubDetails(Listing listing, bool refreshVersionTree);
    // Opens the page for a listing id (another version); a failure only logs.
    static bool GetHubDetails(std::string listingId, bool refreshVersionTree);
    // The later links of the chain.
    static engine::Routine<> GetThreadDetails(Details details, bool refreshVersionTree);
    static engine::Routine<> GetOriginalDetails(Details details, bool refreshVersionTree);
    static engine::Routine<> PopulatePermissions(Details details);
    // The services-used panel of an app: the app record's scopes.
    static engine::Routine<> PopulateScopes(Details details);

    static void PopulateDetailsMain(const Details& details);
    static void PopulateDetailsLeft(const Details& details);
    // Sets the launch and view buttons; true when the permissions should follow.
    static bool PopulateDetailsRight(const Details& details, bool refreshVersionTree);

    // Back to the list: hides the panes and shows the browser's type strip and filters.
    void ShowListings();

protected:
    void Start() override;

private:
    enum class Origin { Card, Tree };
    static engine::Routine<> OpenDetails(std::string listingId, Listing listing, Origin origin,
                                         bool refreshVersionTree);
    // Starts an opening's first link on `owner` (the controller when none); false (logged)
    // without a live controller.
    static bool StartOpening(engine::Component* owner, engine::Routine<> opening);

    engine::LatestWins opening;
    engine::LatestWins chain;
    // The services panel's app record, started by the left pane of an app's opening.
    engine::LatestWins scopes;
};
