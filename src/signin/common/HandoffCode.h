#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The handoff code another app passes in: the environment domain, ":", a one-time code.
struct HandoffCode {
    std::string domain;
    std::string code;

    // Splits at every ":" (parts after the second are ignored). None when there is no ":", the
    // domain is not a host name, or `trustedDomains` is not empty and lacks the domain
    // (compared ignoring ASCII case), so an untrusted code is never sent anywhere.
    static std::optional<HandoffCode> Read(std::string_view text,
                                           const std::vector<std::string>& trustedDomains);
};
