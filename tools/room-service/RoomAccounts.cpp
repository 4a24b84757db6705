/*
 * Creates the server's chain of keys and tokens in one go and writes it out in two forms. Generate
 * makes the operator first, since the operator's key signs its own token, the system account's and
 * each environment's. ServerConfiguration then lists the accounts' public keys with their tokens
 * for the server, while PlatformSecrets gives the signing seeds that the platform needs.
 */
#include "tools/room-service/RoomAccounts.h"

#include "tools/room-service/NatsJwt.h"
#include "tools/room-service/RoomLimits.h"

#include <sstream>

namespace roomservice {

std::optional<RoomAccounts> RoomAccounts::Generate(const std::vector<std::string>& domains) {
    std::optional<Nkey> operatorKey = Nkey::Generate(NkeyKind::Operator);
    std::optional<Nkey> system = Nkey::Generate(NkeyKind::Account);
    if (!operatorKey || !system) return std::nullopt;
    // The keys are moved into the object here, so the lines below read them from it.
    RoomAccounts accounts(std::move(*operatorKey), std::move(*system));
    accounts.operatorToken = NatsJwt::Encode(
        accounts.operatorKey, accounts.operatorKey.PublicKey(), "orvel-rooms",
        {{"type", "operator"}, {"system_account", accounts.systemAccount.PublicKey()}});
    accounts.systemAccountToken = NatsJwt::Encode(
        accounts.operatorKey, accounts.systemAccount.PublicKey(), "SYS", {{"type", "account"}});
    for (const std::string& domain : domains) {
        std::optional<Nkey> account = Nkey::Generate(NkeyKind::Account);
        std::optional<Nkey> signingKey = Nkey::Generate(NkeyKind::Account);
        // One failed key drops the whole result, so a partly filled set is never returned.
        if (!account || !signingKey) return std::nullopt;
        // Members issue nothing and create nothing, so the bounds are the rooms' own plus room
        // for the watches of a full room.
        nlohmann::json claims = {
            {"type", "account"},
            {"signing_keys", {signingKey->PublicKey()}},
            {"limits",
             {{"subs", -1},
              {"data", -1},
              {"payload", -1},
              {"imports", -1},
              {"exports", -1},
              {"wildcards", true},
              {"conn", -1},
              {"leaf", -1},
              {"mem_storage", ACCOUNT_MEMORY_BYTES},
              {"disk_storage", ACCOUNT_DISK_BYTES},
              {"streams", ACCOUNT_STREAMS},
              {"consumer", ACCOUNT_CONSUMERS},
              {"max_ack_pending", -1},
              {"mem_max_stream_bytes", 0},
              {"disk_max_stream_bytes", 0},
              {"max_bytes_required", false}}},
        };
        // The token has to be made before the keys are moved away below. Both lists grow by one
        // per domain, which keeps accountTokens[i] the token of environments[i].
        accounts.accountTokens.push_back(NatsJwt::Encode(accounts.operatorKey, account->PublicKey(),
                                                         "environment " + domain, claims));
        accounts.environments.push_back({domain, std::move(*account), std::move(*signingKey)});
    }
    return accounts;
}

std::string RoomAccounts::ServerConfiguration(const std::filesystem::path& operatorFile) const {
    std::ostringstream text;
    text << "operator: \"" << operatorFile.string() << "\"\n"
         << "system_account: \"" << systemAccount.PublicKey() << "\"\n"
         << "resolver: MEMORY\n"
         << "resolver_preload: {\n"
         << "  " << systemAccount.PublicKey() << ": \"" << systemAccountToken << "\"\n";
    // Relies on the two lists having the same order and length, as Generate leaves them.
    for (std::size_t index = 0; index < environments.size(); ++index) {
        text << "  " << environments[index].account.PublicKey() << ": \"" << accountTokens[index]
             << "\"\n";
    }
    text << "}\n";
    return text.str();
}

nlohmann::json RoomAccounts::PlatformSecrets() const {
    // Starting from an empty object keeps the member an object even when there are no
    // environments.
    nlohmann::json secrets = {{"environments", nlohmann::json::object()}};
    for (const Environment& environment : environments) {
        // The account goes out as its public key, the signing key as its seed. A repeated domain
        // would replace its earlier entry.
        secrets["environments"][environment.domain] = {
            {"account", environment.account.PublicKey()},
            {"signingKey", environment.signingKey.Seed()}};
    }
    return secrets;
}

}  // namespace roomservice
