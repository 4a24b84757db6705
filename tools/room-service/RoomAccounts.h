#pragma once

#include "tools/room-service/Nkey.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace roomservice {

// The room server's trust: an operator, a system account and one account per environment
// (an account is a world of its own on the server: subjects, inboxes and JetStream), each with
// a signing key that the platform alone holds to issue that environment's users. Made once per
// server (or cluster) start; every node gets the same configuration.
class RoomAccounts {
public:
    struct Environment {
        std::string domain;
        Nkey account;
        Nkey signingKey;
    };

    // New keys for `domains`; none when the system's random generator fails.
    static std::optional<RoomAccounts> Generate(const std::vector<std::string>& domains);

    // The operator's token, for the file the server configuration names.
    const std::string& OperatorToken() const { return operatorToken; }
    // The configuration lines that make the server trust the operator and know every account
    // with its JetStream limits, `operatorFile` being where OperatorToken() is written.
    std::string ServerConfiguration(const std::filesystem::path& operatorFile) const;
    // The platform's secrets: {"environments": {domain: {"account", "signingKey"}}}.
    nlohmann::json PlatformSecrets() const;
    const std::vector<Environment>& Environments() const { return environments; }

private:
    RoomAccounts(Nkey operatorKey, Nkey systemAccount)
        : operatorKey(std::move(operatorKey)), systemAccount(std::move(systemAccount)) {}

    Nkey operatorKey;
    Nkey systemAccount;
    std::string operatorToken;
    std::string systemAccountToken;
    std::vector<Environment> environments;
    std::vector<std::string> accountTokens;
};

}  // namespace roomservice
