#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

// The room's spawn record: which model every headset of the room loads. Its text comes from the
// room, so from any headset of it: reading it checks every member and never throws.
struct VistriumSpawnRecord {
    std::string threeDAssetID;
    std::string assetName;
    std::string directURL;
    bool inZidoVozo = false;

    // A JSON object with the three texts (null reads as empty) and the bool "inZidoVozo"; other
    // members are ignored.
    static engine::Result<VistriumSpawnRecord> Read(std::string_view json);

    // The record as the room carries it: compact JSON with the four members and the writer's
    // `timestampMilliseconds` (UTC, since the Unix epoch), in that order.
    std::string ToJson(std::int64_t timestampMilliseconds) const;

    // Whether this headset may load the record at all, before anything is fetched: the file id
    // must be able to name a cache file, and a direct address must be trusted under `env`.
    engine::Status Check(const std::string& env) const;
};
