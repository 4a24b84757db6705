/*
 * Activates platform objects found by name and lists their devices on a label. Device names build
 * up over calls until ResetDevices starts a new set.
 */
#include "src/hub/widgets/UI_Devices.h"

#include "src/hub/listings/RichText.h"

#include "engine/core/AsciiText.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

#include <algorithm>

void UI_Devices::Start() {
    devicesToPlatform.clear();
}

void UI_Devices::ResetDevices() {
    // Names are dropped along with the visibility; otherwise old ones would return in the next
    // label.
    devicesToPlatform.clear();
    for (const auto& object : platforms) {
        if (object) object->SetActive(false);
    }
}

void UI_Devices::EnablePlatform(const std::string& platform,
                                const std::vector<std::string>& devices) {
    const std::string wanted = engine::ToLowerAscii(platform);
    engine::SceneObject* match = nullptr;
    for (const auto& object : platforms) {
        // Matches any part of the object's name, ignoring ASCII case, and the first match in list
        // order wins.
        if (object && engine::ToLowerAscii(object->name).find(wanted) != std::string::npos) {
            match = object.Get();
            break;
        }
    }
    if (match == nullptr) return;
    match->SetActive(true);
    auto entry = std::find_if(devicesToPlatform.begin(), devicesToPlatform.end(),
                              [match](const auto& pair) { return pair.first.Get() == match; });
    if (entry == devicesToPlatform.end()) {
        devicesToPlatform.emplace_back(match, std::vector<std::string>{});
        // Taken again because emplace_back may move the storage and invalidate the iterator.
        entry = devicesToPlatform.end() - 1;
    }
    std::vector<std::string>& names = entry->second;
    for (const std::string& device : devices) {
        // Keeps first-seen order without duplicates: {"A", "B"} followed by {"B", "C"} shows "A,
        // B, C".
        if (std::find(names.begin(), names.end(), device) == names.end()) names.push_back(device);
    }
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    engine::SceneObject* label = match->FindChild("PlatformName");
    if (auto* text = label ? label->GetComponent<engine::ui::Text>() : nullptr)
        text->text = RichText::Escape(joined);
}
