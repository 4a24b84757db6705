/*
 * Gives signed addresses for generated models and serves the files behind them. Ids come in two
 * forms, a model's own id and a catalogue preview id, and EntryFor maps both to a generated file.
 * An address keeps the id that was asked for, so the download has to repeat the mapping from the
 * name in the address.
 */
#include "tools/platform-sim/ModelFileService.h"

#include "tools/platform-sim/ApiError.h"

#include <httplib.h>

#include <array>
#include <fstream>
#include <sstream>

namespace platformsim {
namespace {

constexpr int DOWNLOAD_FORBIDDEN = 4030;
// The model for each preview id that PREVIEW_MODELS doesn't list.
constexpr const char* PREVIEW_MODEL = "vistrium-cube-050";

// Model listings whose preview is another model than the cube: "Boiler Assembly 07" is animated,
// "Turbine Assembly 47" has several materials.
struct PreviewModel {
    const char* previewFileId;
    const char* fileId;
};
constexpr std::array<PreviewModel, 2> PREVIEW_MODELS = {{
    {"PF-1007", "vistrium-animated"},
    {"PF-1047", "vistrium-materials"},
}};

// True for "PF-" followed by digits only, at least one: "PF-1007" passes, "PF-" and "PF-10a"
// don't.
bool IsPreviewFileId(const std::string& fileId) {
    return fileId.size() > 3 && fileId.rfind("PF-", 0) == 0 &&
           fileId.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

ModelFileService::ModelFileService(const ModelFiles& files, const FileService& signer)
    : files(files), signer(signer) {}

void ModelFileService::Register(ServiceRouter& router) {
    // The id pattern accepts any name of the right form, generated or not, so DownloadUrl has to
    // handle an id without an entry.
    router.Add("hub", HttpMethod::Get,
               "/orvel2-api/media/file/downloadUrl/(vistrium-[A-Za-z0-9_-]+|PF-[0-9]+)",
               [this](ServiceCall& call) { DownloadUrl(call); });
    router.Add("hub", HttpMethod::Get, "/files/models/([^/]+)",
               [this](ServiceCall& call) { Download(call); });
}

void ModelFileService::DownloadUrl(ServiceCall& call) const {
    if (!call.RequireUser()) return;
    const std::string& fileId = call.captures.at(0);
    const ModelFiles::Entry* entry = EntryFor(fileId);
    if (!entry) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    // "PF-1007" becomes "/files/models/PF-1007.glb", although the file on disk is
    // "vistrium-animated.glb".
    call.Json({{"downloadUrl",
                signer.SignedAddress(call, "/files/models/" + fileId + entry->extension)}});
}

void ModelFileService::Download(ServiceCall& call) const {
    if (!signer.Verify(call)) {
        call.Error(403, DOWNLOAD_FORBIDDEN, "the download address is not signed or has expired");
        return;
    }
    const std::string& name = call.captures.at(0);
    // A generated file's own name is looked up first. Only when that finds nothing is the part
    // before the last dot tried as a preview id.
    std::optional<std::filesystem::path> path = files.PathOf(name);
    std::string::size_type dot = name.rfind('.');
    if (!path && dot != std::string::npos && IsPreviewFileId(name.substr(0, dot))) {
        const ModelFiles::Entry* entry = EntryFor(name.substr(0, dot));
        // The extension has to be that of the mapped model: "PF-1007.glb" leads to
        // "vistrium-animated.glb", while "PF-1007.gltf" leaves `path` empty.
        if (entry && name.substr(dot) == entry->extension)
            path = files.PathOf(entry->fileId + entry->extension);
    }
    std::ifstream stream;
    if (path) stream.open(*path, std::ios::binary);
    if (!stream) {
        call.Error(404, error_code::REQUESTED_RESOURCE_WAS_NOT_FOUND, "no such file");
        return;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    bool binary = path->extension() == ".glb";
    call.response.status = 200;
    call.response.set_content(bytes.str(), binary ? "model/gltf-binary" : "model/gltf+json");
}

// "PF-1047" gives the model with several materials, an unlisted one such as "PF-1003" the cube,
// and any other id is looked up as it stands. Null when no such file was generated.
const ModelFiles::Entry* ModelFileService::EntryFor(const std::string& fileId) const {
    if (IsPreviewFileId(fileId)) {
        for (const PreviewModel& preview : PREVIEW_MODELS) {
            if (fileId == preview.previewFileId) return files.Find(preview.fileId);
        }
        return files.Find(PREVIEW_MODEL);
    }
    return files.Find(fileId);
}

}  // namespace platformsim
