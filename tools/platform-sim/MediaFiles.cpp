/*
 * Encodes two tones and two videos into a folder, then goes through the catalogue and points each
 * audio or video listing at one of them in turn. Many file ids can thus share one file on disk,
 * and the entries hold that mapping for later lookups.
 */
#include "tools/platform-sim/MediaFiles.h"

#include "tools/platform-sim/MediaEncoder.h"

namespace platformsim {
namespace {

struct Kind {
    const char* fileName;
    const char* extension;
    const char* contentType;
};

// The order matters in both tables: Generate encodes into rows 0 and 1 by index and hands them out
// by the same index.
constexpr Kind AUDIO_KINDS[] = {{"tone-440.mp3", ".mp3", "audio/mpeg"},
                                {"tone-660.wav", ".wav", "audio/wav"}};
constexpr Kind VIDEO_KINDS[] = {{"frames-mpeg4.mp4", ".mp4", "video/mp4"},
                                {"frames-h264.mp4", ".mp4", "video/mp4"}};

}  // namespace

std::optional<MediaFiles> MediaFiles::Generate(const std::filesystem::path& folder,
                                               const HubCatalog& catalog, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = "cannot create " + folder.string();
        return std::nullopt;
    }
    // The encoder has already set `error` on failure. Files finished before it stay in the folder.
    if (!EncodeTone({440.0, 9.5}, "mp3", folder / AUDIO_KINDS[0].fileName, error) ||
        !EncodeTone({660.0, 75.0}, "wav", folder / AUDIO_KINDS[1].fileName, error)) {
        return std::nullopt;
    }
    // Both videos use the default settings; only the codec changes between them.
    VideoSpec video;
    if (!EncodeCodedVideo(video, folder / VIDEO_KINDS[0].fileName, error)) return std::nullopt;
    video.codec = "libx264";
    if (!EncodeCodedVideo(video, folder / VIDEO_KINDS[1].fileName, error)) return std::nullopt;

    MediaFiles files;
    files.folder = folder;
    std::size_t audio = 0, videos = 0;
    for (const nlohmann::json& listing : catalog.Listings()) {
        const std::string& type = listing["assetType"].get_ref<const std::string&>();
        if (type != "audio" && type != "video") continue;
        const nlohmann::json& packages = listing["packages"];
        // A listing without packages is skipped before the counters move, so it doesn't use up a
        // turn.
        if (!packages.is_array() || packages.empty()) continue;
        // The first and third audio listings get the MP3, the second the WAV; videos alternate
        // with a counter of their own.
        const Kind& kind = type == "audio" ? AUDIO_KINDS[audio++ % 2] : VIDEO_KINDS[videos++ % 2];
        files.entries.push_back({packages[0]["uploadFileId"].get<std::string>(), kind.fileName,
                                 kind.extension, kind.contentType});
    }
    return files;
}

// Null for an unknown id; if an id occurs twice, the first entry wins. The pointer refers into
// `entries`.
const MediaFiles::Entry* MediaFiles::Find(const std::string& fileId) const {
    for (const Entry& entry : entries) {
        if (entry.fileId == fileId) return &entry;
    }
    return nullptr;
}

}  // namespace platformsim
