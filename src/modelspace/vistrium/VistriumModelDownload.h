#pragma once

#include "engine/core/Result.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// A model's file, from its address to the file cache: which direct address may be fetched, which
// model type an address names, the hub's download address and the cache in the app's data folder
// (trimmed before each load); the download into it is parsed as it ends (VistriumModelImport).
// The manager's load awaits these.
class VistriumModelDownload {
public:
    static constexpr std::int64_t MAXCACHEBYTES = 2147483648ll;

    // Whether `directURL` may be fetched instead of asking the hub: https, on a host under `env`.
    static bool IsTrustedDirectUrl(const std::string& directURL, const std::string& env);
    // The model type the link names (".glb" or ".gltf" as written). Otherwise why not, fit for
    // the log: the extension its path ends in and the address without its query, where a signed
    // address carries its signature.
    static engine::Result<std::string> ModelType(const std::string& link);

    // The hub's answer to the download-address lookup `address` (with the bearer header); none,
    // with the failure logged, when there is none.
    static engine::Routine<std::optional<std::string>> FetchModelUrlAsync(
        std::optional<std::string> address);
    // Trims the cache in `folder`, keeping <modelID><extension>, and names that file; none for an
    // id that cannot name a cache file.
    static std::optional<std::filesystem::path> GetFilePath(const std::filesystem::path& folder,
                                                            const std::string& modelID,
                                                            const std::string& extension);
};
