#include "src/signin/authentication/ORVELSyncDevice.h"

#include "src/signin/connection/StudioRequests.h"

#include "engine/core/Log.h"

engine::Routine ORVELSyncDevice::ORVELDeveloperImageRequest(std::shared_ptr<TextureMap> map,
                                                            std::string dicKey,
                                                            std::string imageKey) {
    StudioAnswer answer;
    co_await StudioRequests::DeveloperImage(accessToken, imageKey, answer);
    if (!answer.Succeeded()) co_return;
    if (answer.text.empty()) {
        engine::log::Error("The answer carried no image data NO BINARY");
        co_return;
    }
    if (map->contains(dicKey)) co_return;
    auto texture = std::make_shared<engine::av::Texture>(128, 128);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.text.data());
    texture->LoadImage({bytes, answer.text.size()});
    (*map)[dicKey] = std::move(texture);
}
