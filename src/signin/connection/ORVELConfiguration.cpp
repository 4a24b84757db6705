#include "src/signin/connection/ORVELConfiguration.h"

#include "engine/core/Log.h"
#include "engine/net/Json.h"
#include "engine/platform/Settings.h"

#include <nlohmann/json.hpp>

ORVELConfiguration::ORVELConfiguration(std::string sandboxClientID, std::string sandboxClientSecret,
                                       std::string productionClientID,
                                       std::string productionClientSecret)
    : sandboxClientID(std::move(sandboxClientID)),
      sandboxClientSecret(std::move(sandboxClientSecret)),
      productionClientID(std::move(productionClientID)),
      productionClientSecret(std::move(productionClientSecret)) {}

std::optional<ORVELConfiguration> ORVELConfiguration::Load() {
    auto asset = engine::platform::Settings::Current()->LoadAsset(ASSET_NAME);
    // An asset that is present but not a JSON object is handled and logged like a missing one.
    if (!asset || !asset->is_object()) {
        engine::log::Error(std::string("Settings asset \"") + ASSET_NAME + "\" is missing");
        return std::nullopt;
    }
    using engine::net::TextOf;
    // A key the asset lacks leaves its field empty; the load still succeeds.
    return ORVELConfiguration(
        TextOf(*asset, "sandboxClientID"), TextOf(*asset, "sandboxClientSecret"),
        TextOf(*asset, "productionClientID"), TextOf(*asset, "productionClientSecret"));
}

engine::Status ORVELConfiguration::Check(const engine::platform::Settings& settings) {
    auto asset = settings.LoadAsset(ASSET_NAME);
    if (!asset) return engine::Ok();
    const std::string where = std::string("assets.") + ASSET_NAME;
    if (!asset->is_object()) return engine::Failure("\"" + where + "\" must be an object");
    for (const char* key : {"sandboxClientID", "sandboxClientSecret", "productionClientID",
                            "productionClientSecret"}) {
        if (auto found = asset->find(key); found != asset->end() && !found->is_string())
            return engine::Failure("\"" + where + "." + key + "\" must be a string");
    }
    return engine::Ok();
}
