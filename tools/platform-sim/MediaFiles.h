#pragma once

#include "tools/platform-sim/HubCatalog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platformsim {

// The catalogue's audio and video files, encoded at start into the state folder with FFmpeg's
// encoders. Audio listings take turns: an MP3 of a 440 Hz tone, 9.5 s long, then a WAV of a
// 660 Hz tone, 75 s long. Video listings take turns: 9 s of 320 x 240 at 25 frames a second in
// MPEG-4 part 2, then the same in H.264; both carry a 440 Hz AAC tone and their frame numbers in
// the picture (MediaEncoder's FrameCode).
class MediaFiles {
public:
    struct Entry {
        std::string fileId;     // the listing's package "uploadFileId"
        std::string fileName;   // "tone-440.mp3", one file may serve several ids
        std::string extension;  // ".mp3", ".wav", ".mp4"
        std::string contentType;
    };

    static std::optional<MediaFiles> Generate(const std::filesystem::path& folder,
                                              const HubCatalog& catalog, std::string& error);

    const std::vector<Entry>& Entries() const { return entries; }
    const Entry* Find(const std::string& fileId) const;
    std::filesystem::path PathOf(const Entry& entry) const { return folder / entry.fileName; }

private:
    std::filesystem::path folder;
    std::vector<Entry> entries;
};

}  // namespace platformsim
