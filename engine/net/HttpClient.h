#pragma once

#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/HttpSettings.h"

#include <cstddef>
#include <memory>

namespace engine::net {

// An https client: one transfer thread serves every request of this client concurrently.
// TLS verification is always on; only https is spoken, except plain http to a loopback address
// when the settings allow it. Redirects (at most 10) are followed under the same rules, and the
// Authorization header is dropped once a redirect leaves the first address's origin.
// Nothing is logged about requests: addresses may be signed and bodies may carry secrets.
class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    // Aborts every request still running and stops the transfer thread.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The app's client, configured once at start.
    static HttpClient& Shared();

    // Settings for requests sent from now on. False when caFile cannot be read; requests then
    // trust the system bundle only.
    bool Configure(HttpSettings settings);

    // Starts a request. A refused address or header completes it at once, with nothing sent.
    HttpOperation Send(HttpRequest request);

    // Requests the transfer thread still holds (aborted ones until their connection is closed).
    std::size_t ActiveCount() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace engine::net
