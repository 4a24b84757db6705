/*
 * Turns PNG and JSON pairs below the hub resources folder into lists of named sprites. LoadFolder
 * collects sheet names and passes each to LoadSheet, which answers from a cache or falls back to
 * ReadSheet; Find then picks a sprite out of such a list by name.
 */
#include "src/hub/listings/HubSprites.h"

#include "engine/av/Texture.h"
#include "engine/core/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Sprite.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace HubSprites {
namespace {

std::filesystem::path HubResources() {
    auto settings = engine::platform::Settings::Current();
    return settings->ResourcesFolder() / "hub";
}

// A resource path names a file below the hub resources only: no "..", no absolute paths.
bool IsSafe(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // The test goes component by component, so "Sprites/a..b" passes while "Sprites/../b" is
    // refused.
    std::filesystem::path parts(path);
    return std::none_of(parts.begin(), parts.end(), [](const auto& part) { return part == ".."; });
}

SpriteList ReadSheet(const std::string& resourcePath) {
    if (!IsSafe(resourcePath)) return {};
    std::filesystem::path base = HubResources() / resourcePath;
    // The extensions are appended as text, so a dot inside a sheet name survives: "a.b" reads
    // "a.b.png".
    std::ifstream image(base.string() + ".png", std::ios::binary);
    std::ifstream regions(base.string() + ".json");
    if (!image || !regions) {
        engine::log::Error("Cannot load the sprite sheet " + resourcePath);
        return {};
    }
    std::ostringstream bytes;
    bytes << image.rdbuf();
    std::string data = bytes.str();
    auto texture = engine::av::Texture::Decode(
        {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // test catches.
    nlohmann::json layout = nlohmann::json::parse(regions, nullptr, false);
    if (!texture || layout.is_discarded() || !layout.contains("sprites")) {
        engine::log::Error("The sprite sheet " + resourcePath + " is unreadable");
        return {};
    }
    SpriteList sprites;
    for (const auto& entry : layout["sprites"]) {
        engine::ui::Rect region{entry.value("x", 0.0f), entry.value("y", 0.0f),
                                entry.value("width", 0.0f), entry.value("height", 0.0f)};
        // The sprites of a sheet share one decoded texture and differ in their region.
        sprites.push_back(
            std::make_shared<engine::ui::Sprite>(entry.value("name", ""), texture, region));
    }
    return sprites;
}

}  // namespace

const SpriteList& LoadSheet(std::string_view resourcePath) {
    // References to map values stay valid when later sheets are added, so callers may hold the
    // returned list. A failed read is cached as an empty list and not tried again.
    static std::map<std::string, SpriteList, std::less<>> sheets;
    auto found = sheets.find(resourcePath);
    if (found != sheets.end()) return found->second;
    std::string key(resourcePath);
    return sheets.emplace(key, ReadSheet(key)).first->second;
}

SpriteList LoadFolder(std::string_view resourcePath) {
    SpriteList all;
    if (!IsSafe(resourcePath)) return all;
    std::error_code error;
    std::vector<std::string> names;
    // With the error code overload, a missing folder gives an empty loop instead of an exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(HubResources() / resourcePath, error)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const SpriteList& sheet = LoadSheet(std::string(resourcePath) + "/" + name);
        all.insert(all.end(), sheet.begin(), sheet.end());
    }
    return all;
}

std::shared_ptr<engine::ui::Sprite> Find(const SpriteList& sprites, std::string_view name) {
    for (const auto& sprite : sprites) {
        if (sprite && sprite->Name() == name) return sprite;
    }
    return nullptr;
}

}  // namespace HubSprites
