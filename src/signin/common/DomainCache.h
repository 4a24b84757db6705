#pragma once

#include "engine/core/Clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The domains signed in to, with their devices addresses, each with the local time of its last
// use, newest first. Stored under "urlCache" as one JSON object in that order.
class DomainCache {
public:
    struct Entry {
        std::string key;
        engine::WallTime lastUsed;
    };

    // The cache of a stored text; empty for an absent, empty or unreadable text.
    static DomainCache Parse(std::string_view text);
    // The JSON object, key to ISO 8601 local time with its offset, in the cache's order.
    std::string ToJson() const;

    // Records a code received for `domain` (whose devices address is `devicesAddress`) at
    // `now`, then orders the cache newest first, entries set later first among equal times.
    // A known domain gives its devices address a time one day earlier than its own.
    void Use(const std::string& domain, const std::string& devicesAddress,
             const engine::WallTime& now);

    bool Contains(std::string_view key) const;
    const std::vector<Entry>& Entries() const { return entries; }
    bool Empty() const { return entries.empty(); }

private:
    std::vector<Entry> entries;
};
