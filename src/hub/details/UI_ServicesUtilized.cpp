/*
 * Recolours the service icons and reorders them by moving each touched icon to the top, so the
 * last icon moved ends up in front. SetServices only adds highlights, so ResetList has to run
 * first when the panel showed other services.
 */
#include "src/hub/details/UI_ServicesUtilized.h"

#include "src/hub/details/UI_Service.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <set>

void UI_ServicesUtilized::Awake() {
    std::reverse(services.begin(), services.end());
}

void UI_ServicesUtilized::ResetList() {
    for (const auto& service : services) {
        if (service)
            service->SetServiceUtilization(serviceNotUtilized, UI_Service::ServiceOrder::top);
    }
}

void UI_ServicesUtilized::SetServices(const std::vector<std::string>& scopes) {
    std::set<std::string> used;
    for (const std::string& scope : scopes) {
        auto found = scopeReference.find(scope);
        if (found != scopeReference.end()) used.insert(found->second);
    }
    for (const auto& service : services) {
        if (service && used.count(service->Owner().name))
            service->SetServiceUtilization(serviceUtilized, UI_Service::ServiceOrder::top);
    }
    const std::string& authentication = scopeReference.at("auth");
    // Runs after the other highlights, because the last icon moved to the top stands ahead of
    // them.
    for (const auto& service : services) {
        if (service && service->Owner().name == authentication) {
            service->SetServiceUtilization(serviceUtilized, UI_Service::ServiceOrder::top);
            break;
        }
    }
}
