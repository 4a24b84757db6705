#pragma once

#include "src/signin/connection/EndpointTable.h"

#include "engine/av/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <map>
#include <memory>
#include <string>

// The sign-in component of the sign-in scene.
class ORVELSyncDevice : public engine::Component {
public:
    using TextureMap = std::map<std::string, std::shared_ptr<engine::av::Texture>>;

    // The studio's path set, shared by every sign-in request and read each time one is built.
    // The default set is in place before any request; an endpoint component replaces it whole.
    static inline EndpointTable::Map apiReference = EndpointTable::DefaultSet();

    // The token of the latest arrival, sent with the profile and developer-image requests.
    std::string accessToken;

    // Fetches the studio image `imageKey` and, unless `map` already holds `dicKey`, adds it there
    // as a texture (128 x 128 when the bytes are not an image).
    engine::Routine ORVELDeveloperImageRequest(std::shared_ptr<TextureMap> map, std::string dicKey,
                                               std::string imageKey);
};
