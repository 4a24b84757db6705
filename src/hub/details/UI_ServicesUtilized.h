#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Color.h"

#include <map>
#include <string>
#include <vector>

class UI_Service;

// The details page's services-used panel: one icon per platform service, the app's services
// highlighted and moved to the front, authentication always first.
class UI_ServicesUtilized : public engine::Component {
public:
    engine::ui::Color serviceUtilized;
    engine::ui::Color serviceNotUtilized;
    // The icons, in the template's order; reversed on the first wake, so every pass runs from
    // the last icon to the first.
    std::vector<engine::Handle<UI_Service>> services;
    // Scope -> service object name.
    const std::map<std::string, std::string> scopeReference = {
        {"auth", "Service_Authentication"},
        {"search", "Service_SmartSearch"},
        {"groups", "Service_Groups"},
        {"friends", "Service_FriendsList"},
        {"profile", "Service_Profile"},
        {"education", "Service_Training"},
        {"leaderboard", "Service_Leaderboard"},
        {"app data", "Service_Vaultrix"},
        {"notifications", "Service_PushNotifications"},
        {"multiplayer", "Service_Multiplayer"},
    };

    // Every icon unused, in the template's order after "Background".
    void ResetList();
    // The icons of `scopes` used and in front (unknown scopes are ignored), authentication
    // first whether or not "auth" is among them.
    void SetServices(const std::vector<std::string>& scopes);

protected:
    void Awake() override;
};
