#pragma once

#include "src/hub/data/TQHubData.h"
#include "src/hub/listings/HubSprites.h"

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/ui/Color.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Forward.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UI_ORVEL_Error;

// The listings browser of the hub panel: a grid of cards paged from the listings search, with
// sort and type-filter toggles and an infinite scroll. Its statics are shared by the hub.
class UI_HubListings_V2 : public engine::Component {
public:
    using Listing = std::shared_ptr<TQHubData::TQListing>;

    // The browser; set at its first enable, empty once it is destroyed.
    static inline engine::Handle<UI_HubListings_V2> instance;
    // Every listing fetched since the first enable, in arrival order.
    static inline std::vector<Listing> listings;
    // The last listing already handed to the card builder.
    static inline std::optional<std::size_t> currentListing;
    static inline int currentPage = 1;
    static inline int limit = 24;
    static inline bool allContentSeen = false;
    static inline bool fullyPopulated = false;
    // The sort sent with the search, as plain text; the address percent-encodes it.
    static inline std::string sortBy = "chronological desc";
    static inline std::string filterType = "All";
    static const std::map<std::string, engine::ui::Color> classificationColors;

    // What a card click on an unlocked listing runs: the details request of the details page,
    // started on the browser. Until that page exists nothing is opened (logged).
    static inline std::function<void(Listing)> openDetails;

    // Scene-set parts (the hub panel template).
    engine::Handle<engine::SceneObject> cardContentWindow;
    std::string card = "Prefabs/UI_HubCard";
    engine::Handle<engine::SceneObject> classificationBanner;
    engine::Handle<engine::SceneObject> SandboxToggleOn;
    engine::Handle<engine::ui::ToggleGroup> sortGroup;
    engine::Handle<engine::ui::ToggleGroup> filterGroup;
    engine::Handle<engine::ui::ScrollRect> hubScroll;
    engine::Handle<engine::SceneObject> Details1;
    engine::Handle<engine::SceneObject> Details2;
    engine::Handle<engine::SceneObject> LoadingOverlay;
    engine::Handle<UI_ORVEL_Error> ORVEL_Error;
    engine::Handle<engine::SceneObject> PermissionsTable;
    engine::Handle<engine::SceneObject> DisplayAudio;
    bool IsGov = false;
    HubSprites::SpriteList listingSprites;
    HubSprites::SpriteList spriteBranches;

    // The card grid: columns, card size and gap in canvas units.
    static constexpr int GRID_COLUMNS = 4;
    static constexpr float CARD_WIDTH = 360.0f;
    static constexpr float CARD_HEIGHT = 420.0f;
    static constexpr float CARD_GAP = 20.0f;

    static void HubListings();
    // One page: request, read, append, build cards. Run in `search`, so a newer search (a sort or
    // filter change) stops it before its answer is applied.
    engine::Routine<> FetchData();
    // What FetchData does with a search answer: reads its listings, appends them and builds their
    // cards after those shown. An answer that is not a JSON object with a "listings" array is
    // logged and changes nothing (false).
    static bool ShowPage(const std::string& answerText);
    // Removes every card and fetches again from page 1.
    void ClearHubCards();
    void SetGov();
    static void PopulateHubCards();
    static void PopulateCard(engine::SceneObject& card, const Listing& l);

    // What opens a card's version list once its versions are in (the dropdown's own click).
    using ListCompletion = std::function<void(const engine::ui::EventData&)>;
    // The card's version list: the asset's digital threads (`limit` of them, offset 0), then
    // PopulateDigitalThread. A failed request opens nothing.
    static engine::Routine<> GetDigitialThread(Listing l, engine::Handle<engine::SceneObject> card,
                                               ListCompletion completion,
                                               engine::ui::EventData eventData);
    // One option and one record per thread, the last moved to the front; the list opens only
    // when there is at least one.
    static void PopulateDigitalThread(const std::vector<TQHubData::TQVersion>& majorVersions,
                                      engine::SceneObject& card, const ListCompletion& completion,
                                      const engine::ui::EventData& eventData);

    // The file type named in an address: ".glb"/".gltf" (as written) or "NULL".
    static std::string GetVistriumModelType(const std::string& url);
    // ".mp3"/".wav" (as written) or "NULL".
    static std::string GetAudioFileType(const std::string& url);

    // The sprites that cards need, loaded on first use.
    void EnsureSprites();
    // The cards shown now, in grid order.
    const std::vector<engine::Handle<engine::SceneObject>>& Cards() const { return shownCards; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void OnSortChanged(engine::SceneObject& toggle, bool on);
    void OnFilterChanged(engine::SceneObject& toggle, bool on);
    // A card's click: an unlocked listing opens the details page, a locked one the permissions
    // table; both requests run on the browser.
    void CardAction(const Listing& l);
    void PlaceCard(engine::SceneObject& cardObject, std::size_t index);

    std::vector<engine::Handle<engine::SceneObject>> shownCards;
    engine::LatestWins search;
};
