/*
 * Turns the room's spawn record into JSON text and back, and decides whether a record may be
 * loaded. Read checks only the shape of the text and Check judges the values, so a received record
 * has to pass both before anything is fetched.
 */
#include "src/modelspace/vistrium/VistriumSpawnRecord.h"

#include "src/modelspace/vistrium/VistriumModelDownload.h"

#include "engine/platform/FileCache.h"

#include <nlohmann/json.hpp>

#include <optional>

engine::Result<VistriumSpawnRecord> VistriumSpawnRecord::Read(std::string_view json) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails on the next line.
    const nlohmann::json record = nlohmann::json::parse(json, nullptr, false);
    if (!record.is_object()) return engine::Failure("Vistrium spawn record is not a JSON object");
    // No value means the member is missing or has the wrong type, which refuses the record; null
    // becomes an empty text, which is accepted.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = record.find(key);
        if (found == record.end()) return std::nullopt;
        if (found->is_null()) return std::string();
        if (!found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    std::optional<std::string> threeDAssetID = text("threeDAssetID");
    std::optional<std::string> assetName = text("assetName");
    std::optional<std::string> directURL = text("directURL");
    const auto inZidoVozo = record.find("inZidoVozo");
    if (!threeDAssetID || !assetName || !directURL || inZidoVozo == record.end() ||
        !inZidoVozo->is_boolean()) {
        return engine::Failure("Vistrium spawn record lacks a member");
    }
    // The values follow the order in which the struct declares its members.
    return VistriumSpawnRecord{std::move(*threeDAssetID), std::move(*assetName),
                               std::move(*directURL), inZidoVozo->get<bool>()};
}

std::string VistriumSpawnRecord::ToJson(std::int64_t timestampMilliseconds) const {
    nlohmann::ordered_json record;
    record["threeDAssetID"] = threeDAssetID;
    record["assetName"] = assetName;
    record["directURL"] = directURL;
    record["inZidoVozo"] = inZidoVozo;
    record["timestamp"] = timestampMilliseconds;
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // here.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

engine::Status VistriumSpawnRecord::Check(const std::string& env) const {
    if (!engine::platform::FileCache::IsValidFileId(threeDAssetID)) {
        return engine::Failure("Vistrium refused a spawn record: its file id cannot name a file");
    }
    // An empty address means there is no direct download to judge, so only the file id counts.
    if (!directURL.empty() && !VistriumModelDownload::IsTrustedDirectUrl(directURL, env)) {
        return engine::Failure(
            "Vistrium refused a spawn record: its address is outside the environment");
    }
    return engine::Ok();
}
