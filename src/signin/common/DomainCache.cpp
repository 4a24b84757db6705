/*
 * Turns the stored JSON text into a list of entries and back, and reorders that list when a domain
 * is used. The order of the list is the member order of the JSON object, so both directions go
 * through the ordered JSON type; one that sorts its keys would lose it. Parse keeps the order it
 * finds, and sorting happens in Use alone.
 */
#include "src/signin/common/DomainCache.h"

#include "src/signin/common/LocalDateTime.h"

#include "engine/net/Json.h"

#include <algorithm>

DomainCache DomainCache::Parse(std::string_view text) {
    DomainCache cache;
    if (text.empty()) return cache;
    auto parsed = engine::net::ParseOrderedJson(text);
    if (!parsed || !parsed->is_object()) return cache;
    for (const auto& [key, value] : parsed->items()) {
        // One bad value discards the whole cache, including the entries already read, so a caller
        // gets all of the stored list or none of it.
        if (!value.is_string()) return DomainCache{};
        auto time = LocalDateTime::Parse(value.get<std::string>());
        if (!time) return DomainCache{};
        cache.entries.push_back({key, *time});
    }
    return cache;
}

std::string DomainCache::ToJson() const {
    engine::net::OrderedJson object = engine::net::OrderedJson::object();
    for (const Entry& entry : entries) {
        object[entry.key] =
            LocalDateTime::Format(entry.lastUsed, LocalDateTime::Fraction::WhenNotZero);
    }
    return engine::net::CompactDump(object);
}

void DomainCache::Use(const std::string& domain, const std::string& devicesAddress,
                      const engine::WallTime& now) {
    // Sequence numbers order entries of equal time: untouched ones keep their places (0),
    // those set now come first in the reverse order of setting.
    std::vector<std::pair<Entry, int>> ordered;
    for (const Entry& entry : entries) ordered.push_back({entry, 0});
    int sequence = 0;
    // Updates the entry of this key or appends one, so setting a known key adds no duplicate. The
    // first number given out is 1, above the 0 of untouched entries.
    auto set = [&](const std::string& key, const engine::WallTime& time) {
        auto found = std::find_if(ordered.begin(), ordered.end(),
                                  [&](const auto& item) { return item.first.key == key; });
        if (found == ordered.end()) {
            ordered.push_back({{key, time}, ++sequence});
        } else {
            found->first.lastUsed = time;
            found->second = ++sequence;
        }
    };
    // For a new domain both times are equal, and the devices address, set second (2 against 1),
    // lands in front of the domain. For a known domain the 86400 seconds taken off put it behind.
    if (Contains(domain)) {
        set(domain, now);
        set(devicesAddress, LocalDateTime::AddSeconds(now, -86400));
    } else {
        set(domain, now);
        set(devicesAddress, now);
    }
    // Compares UTC instants, so entries saved under different offsets still order correctly. The
    // sort must be stable, because untouched entries of equal time tie at 0 and keep their places
    // only that way.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& left, const auto& right) {
        if (left.first.lastUsed.utc != right.first.lastUsed.utc) {
            return left.first.lastUsed.utc > right.first.lastUsed.utc;
        }
        return left.second > right.second;
    });
    entries.clear();
    for (auto& item : ordered) entries.push_back(std::move(item.first));
}

bool DomainCache::Contains(std::string_view key) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& entry) { return entry.key == key; });
}
