#pragma once

#include "src/signin/common/ORVELProfile.h"

#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The connection layer: the signed-in state and the general request over the studio base URL.
// A holder of nested types; never instantiated.
struct Communications {
    Communications() = delete;

    // The signed-in state. Plain statics read on the main thread when a request is built; a
    // later sign-in overwrites them and nothing clears them.
    struct Connection {
        static inline std::string AccessToken;
        static inline std::optional<ORVELProfile> userProfile;
        static inline std::string env;      // the environment domain
        static inline std::string envType;  // the profile's "userType", else "commercial"
    };

    enum class RequestType : int { Get = 0, Post = 1 };

    // The outcome of APIRequest.
    struct Request {
        // Ok when the request completed without a transport error and with a final status below
        // 400; otherwise the client's error text, or why no request could be formed.
        engine::Status result = engine::Ok();
        std::string text;                // the body, on success and on failure
        std::vector<std::uint8_t> data;  // the body as bytes, on success only
        engine::net::HttpRequest www;    // the request that was sent
        engine::net::HttpOutcome outcome = engine::net::HttpOutcome::ConnectionError;
        long status = 0;
    };

    // Sends a request to the studio base URL of Connection::env followed by `endpoint`
    // unchanged, without an Authorization header, and completes on the main thread. A GET sends
    // no body and no content type; a POST sends `jsonBody` raw with `contentType`.
    // `queryParameters` is accepted and not used. When no address can be formed nothing is
    // sent and the result says so.
    static engine::Routine<Request> APIRequest(std::string endpoint, RequestType requestType,
                                               std::string jsonBody, std::string queryParameters,
                                               std::string contentType);
};
