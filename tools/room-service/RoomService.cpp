#include "tools/room-service/RoomService.h"

#include "tools/room-service/NatsJwt.h"
#include "tools/room-service/NonceSignature.h"
#include "tools/room-service/RoomLimits.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <thread>

namespace roomservice {
namespace {

constexpr int REQUEST_MILLISECONDS = 5000;
constexpr int COUNTER_ATTEMPTS = 100;
// How long the room server may take to take the platform's user and answer JetStream requests
// (just started, or electing leaders), and the pause between two tries.
constexpr auto READY_WAIT = std::chrono::seconds(10);
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(50);

// Whether a failed JetStream request may succeed when tried again: it timed out, nobody
// answered it (no leader yet) or JetStream is not ready while its cluster elects a leader.
bool IsPassing(natsStatus status, jsErrCode code) {
    return status == NATS_TIMEOUT || status == NATS_NO_RESPONDERS || code == JSClusterNotAvailErr ||
           code == JSNotEnabledErr;
}

// Whether the server cannot place as many copies of a stream as asked.
bool IsShortOfPeers(jsErrCode code) {
    return code == JSInsufficientResourcesErr || code == JSClusterNoPeersErr ||
           code == JSStreamReplicasNotSupportedErr;
}

// The room's names on the server, as the headset's room client derives them
// (docs/realtime.md): "r" and the hex of the room name, and the bucket of the prefix.
std::string RoomToken(const std::string& roomName) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string token = "r";
    for (unsigned char byte : roomName) {
        token.push_back(DIGITS[byte >> 4]);
        token.push_back(DIGITS[byte & 0x0f]);
    }
    return token;
}

std::string Bucket(const std::string& prefix) {
    std::string bucket = prefix;
    for (char& character : bucket) {
        if (character == '.') character = '_';
    }
    return bucket + "_rooms";
}

std::int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What client `id` may do in the room: publish its own presence and poses, store its own
// models and the shared ones, and read the room; nothing else, so it can neither speak for
// another client nor change the bucket, the counter or the stream.
nlohmann::json MemberPermissions(const std::string& prefix, const std::string& room, int id) {
    const std::string subjects = prefix + ".room." + room;
    const std::string bucket = Bucket(prefix);
    const std::string stream = "KV_" + bucket;
    const std::string own = std::to_string(id);
    return {
        {"pub",
         {{"allow",
           {subjects + ".presence." + own, subjects + ".unreliable." + own,
            "$KV." + bucket + "." + room + ".s.*",
            "$KV." + bucket + "." + room + ".o." + own + ".*", "$JS.API.STREAM.INFO." + stream,
            "$JS.API.STREAM.NAMES", "$JS.API.CONSUMER.CREATE." + stream,
            "$JS.API.CONSUMER.CREATE." + stream + ".>", "$JS.API.DIRECT.GET." + stream,
            "$JS.API.DIRECT.GET." + stream + ".>", "$JS.API.STREAM.MSG.GET." + stream,
            "$JS.FC." + stream + ".>"}}}},
        {"sub",
         {{"allow",
           {subjects + ".presence.*", subjects + ".unreliable.*",
            "_INBOX." + room + "." + own + ".>"}}}},
    };
}

struct Signer {
    std::string token;
    std::string seed;
};

natsStatus GiveToken(char** token, char**, void* closure) {
    *token = strdup(static_cast<Signer*>(closure)->token.c_str());
    return *token ? NATS_OK : NATS_NO_MEMORY;
}

natsStatus SignNonce(char**, unsigned char** signature, int* length, const char* nonce,
                     void* closure) {
    return SignNonceForConnect(static_cast<Signer*>(closure)->seed, nonce, signature, length);
}

// One connection of the platform's own user, for the length of one issue.
class OperatorSession {
public:
    ~OperatorSession() {
        if (store) kvStore_Destroy(store);
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
    }

    bool Open(const std::vector<std::string>& urls, Signer credential, std::string& error) {
        signer = std::move(credential);
        natsOptions* options = nullptr;
        natsStatus status = natsOptions_Create(&options);
        std::vector<const char*> servers;
        for (const std::string& url : urls) servers.push_back(url.c_str());
        if (status == NATS_OK) {
            status = natsOptions_SetServers(options, servers.data(), int(servers.size()));
        }
        if (status == NATS_OK) {
            status = natsOptions_SetUserCredentialsCallbacks(options, GiveToken, &signer, SignNonce,
                                                             &signer);
        }
        if (status == NATS_OK) status = natsOptions_SetAllowReconnect(options, false);
        if (status == NATS_OK) status = natsOptions_SetTimeout(options, REQUEST_MILLISECONDS);
        if (status == NATS_OK) status = natsOptions_SetName(options, "orvel-room-service");
        // A server that has just started may turn a valid user away for a moment.
        const auto deadline = std::chrono::steady_clock::now() + READY_WAIT;
        if (status == NATS_OK) status = ConnectSigned(&connection, options);
        while (status != NATS_OK && status != NATS_INVALID_ARG &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(RETRY_PAUSE);
            status = ConnectSigned(&connection, options);
        }
        natsOptions_Destroy(options);
        if (status != NATS_OK) {
            error = std::string("the room server is not reachable: ") + natsStatus_GetText(status);
            return false;
        }
        jsOptions jetStreamOptions;
        jsOptions_Init(&jetStreamOptions);
        jetStreamOptions.Wait = REQUEST_MILLISECONDS;
        status = natsConnection_JetStream(&jetStream, connection, &jetStreamOptions);
        if (status != NATS_OK) {
            error = std::string("no JetStream: ") + natsStatus_GetText(status);
            return false;
        }
        return true;
    }

    // The room's bucket, made with its bounds when nobody has: a value per model under
    // ROOM_VALUE_BYTES, ROOM_KEYS keys and ROOM_BYTES in all, and neither purge nor roll-up,
    // which would wipe the room.
    bool BindBucket(const std::string& bucket, int replicas, std::string& error) {
        const std::string stream = "KV_" + bucket;
        const std::string subjects = "$KV." + bucket + ".>";
        const char* subjectList[] = {subjects.c_str()};
        const auto deadline = std::chrono::steady_clock::now() + READY_WAIT;
        for (int attempt = 0; attempt < 2; ++attempt) {
            jsStreamInfo* info = nullptr;
            jsErrCode code = jsErrCode(0);
            natsStatus status = js_GetStreamInfo(&info, jetStream, stream.c_str(), nullptr, &code);
            // A cluster electing its leaders answers late or not at all for a moment.
            while (IsPassing(status, code) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(RETRY_PAUSE);
                status = js_GetStreamInfo(&info, jetStream, stream.c_str(), nullptr, &code);
            }
            if (status == NATS_OK) {
                jsStreamInfo_Destroy(info);
                break;
            }
            if (status != NATS_NOT_FOUND) {
                error =
                    std::string("the room's bucket cannot be read: ") + natsStatus_GetText(status);
                return false;
            }
            jsStreamConfig config;
            jsStreamConfig_Init(&config);
            config.Name = stream.c_str();
            config.Subjects = subjectList;
            config.SubjectsLen = 1;
            config.MaxMsgsPerSubject = 1;
            config.MaxMsgs = ROOM_KEYS;
            config.MaxBytes = ROOM_BYTES;
            // The stored envelope's headers come on top of the value.
            config.MaxMsgSize = ROOM_VALUE_BYTES + 1024;
            config.Discard = js_DiscardNew;
            config.Storage = js_FileStorage;
            config.Replicas = replicas;
            config.AllowDirect = true;
            config.DenyDelete = true;
            config.DenyPurge = true;
            config.AllowRollup = false;
            config.Duplicates = std::int64_t(120) * 1000 * 1000 * 1000;
            status = js_AddStream(&info, jetStream, &config, nullptr, &code);
            // A cluster whose nodes are still finding each other knows too few peers for a
            // moment; one that stays short of them is told below.
            while ((IsPassing(status, code) || IsShortOfPeers(code)) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(RETRY_PAUSE);
                status = js_AddStream(&info, jetStream, &config, nullptr, &code);
            }
            if (status == NATS_OK) {
                jsStreamInfo_Destroy(info);
                break;
            }
            // Never fewer copies than asked: a bucket on one node of a cluster loses the room
            // with that node.
            if (IsShortOfPeers(code)) {
                error = "the room server cannot keep the room's bucket on " +
                        std::to_string(replicas) + " nodes";
                return false;
            }
            // Another issue made it meanwhile: read it again.
            if (attempt == 1) {
                error =
                    std::string("the room's bucket cannot be made: ") + natsStatus_GetText(status);
                return false;
            }
        }
        natsStatus status = js_KeyValue(&store, jetStream, bucket.c_str());
        if (status != NATS_OK) {
            error = std::string("the room's bucket cannot be bound: ") + natsStatus_GetText(status);
            return false;
        }
        return true;
    }

    // The next client id of the room, by compare-and-set on its counter, which only the
    // platform writes.
    std::optional<int> NextClientID(const std::string& counterKey, std::string& error) {
        for (int attempt = 0; attempt < COUNTER_ATTEMPTS; ++attempt) {
            kvEntry* entry = nullptr;
            natsStatus status = kvStore_Get(&entry, store, counterKey.c_str());
            std::uint64_t revision = 0;
            if (status == NATS_NOT_FOUND) {
                if (kvStore_CreateString(&revision, store, counterKey.c_str(), "1") == NATS_OK) {
                    return 0;
                }
                continue;
            }
            if (status != NATS_OK) continue;
            std::string text(static_cast<const char*>(kvEntry_Value(entry)),
                             static_cast<std::size_t>(kvEntry_ValueLen(entry)));
            std::uint64_t last = kvEntry_Revision(entry);
            kvEntry_Destroy(entry);
            char* end = nullptr;
            const long long next = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || next < 0) {
                error = "the room's client counter is not a number";
                return std::nullopt;
            }
            if (next >= std::numeric_limits<std::int32_t>::max()) {
                error = "the room has handed out every client id";
                return std::nullopt;
            }
            const std::string following = std::to_string(next + 1);
            if (kvStore_UpdateString(&revision, store, counterKey.c_str(), following.c_str(),
                                     last) == NATS_OK) {
                return static_cast<int>(next);
            }
            // Another issue took it meanwhile.
        }
        error = "no client id could be taken from the room's counter";
        return std::nullopt;
    }

    // Sets the counter to `next`, whatever it held.
    bool MoveCounterTo(const std::string& counterKey, int next, std::string& error) {
        std::uint64_t revision = 0;
        const std::string text = std::to_string(next);
        if (kvStore_PutString(&revision, store, counterKey.c_str(), text.c_str()) != NATS_OK) {
            error = "the room's client counter cannot be written";
            return false;
        }
        return true;
    }

private:
    Signer signer;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    kvStore* store = nullptr;
};

}  // namespace

RoomService::RoomService(std::vector<std::string> urls, std::string subjectPrefix,
                         std::map<std::string, Environment> environments, int replicas)
    : urls(std::move(urls)),
      subjectPrefix(std::move(subjectPrefix)),
      environments(std::move(environments)),
      replicas(replicas) {}

std::optional<RoomService> RoomService::Load(const std::filesystem::path& file,
                                             std::string& error) {
    std::ifstream stream(file);
    if (!stream) {
        error = "cannot read the room credentials " + file.string();
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(stream, nullptr, false);
    error = "the room credentials " + file.string() +
            " are not {\"url\", \"urls\"?, \"replicas\"?, \"environments\": {domain: "
            "{\"account\", \"signingKey\"}}}";
    if (!document.is_object() || !document.contains("url") || !document["url"].is_string() ||
        !document.contains("environments") || !document["environments"].is_object()) {
        return std::nullopt;
    }
    std::string prefix = "orvel";
    if (document.contains("subjectPrefix")) {
        if (!document["subjectPrefix"].is_string()) return std::nullopt;
        prefix = document["subjectPrefix"].get<std::string>();
    }
    std::map<std::string, Environment> environments;
    for (const auto& [domain, entry] : document["environments"].items()) {
        if (!entry.is_object() || !entry.contains("account") || !entry["account"].is_string() ||
            !entry.contains("signingKey") || !entry["signingKey"].is_string()) {
            return std::nullopt;
        }
        std::optional<Nkey> signingKey =
            Nkey::FromSeed(entry["signingKey"].get<std::string>(), NkeyKind::Account);
        if (!signingKey) return std::nullopt;
        environments.emplace(
            domain, Environment{entry["account"].get<std::string>(), std::move(*signingKey)});
    }
    std::vector<std::string> urls = {document["url"].get<std::string>()};
    if (document.contains("urls")) {
        if (!document["urls"].is_array() || document["urls"].empty()) return std::nullopt;
        urls.clear();
        for (const nlohmann::json& url : document["urls"]) {
            if (!url.is_string()) return std::nullopt;
            urls.push_back(url.get<std::string>());
        }
    }
    int replicas = 1;
    if (document.contains("replicas")) {
        if (!document["replicas"].is_number_integer() || document["replicas"].get<int>() < 1 ||
            document["replicas"].get<int>() > 5) {
            return std::nullopt;
        }
        replicas = document["replicas"].get<int>();
    }
    error.clear();
    return RoomService(std::move(urls), std::move(prefix), std::move(environments), replicas);
}

std::optional<MemberCredential> RoomService::Operator(const std::string& domain) const {
    auto found = environments.find(domain);
    if (found == environments.end()) return std::nullopt;
    std::optional<Nkey> user = Nkey::Generate(NkeyKind::User);
    if (!user) return std::nullopt;
    const std::string token =
        NatsJwt::Encode(found->second.signingKey, user->PublicKey(), "platform",
                        {{"type", "user"},
                         {"issuer_account", found->second.account},
                         {"subs", -1},
                         {"data", -1},
                         {"payload", -1}},
                        UnixSeconds() + 600);
    return MemberCredential{token, user->Seed(), -1, urls};
}

std::optional<MemberCredential> RoomService::Issue(const std::string& domain,
                                                   std::string& error) const {
    auto found = environments.find(domain);
    if (found == environments.end()) {
        error = "this environment has no room server";
        return std::nullopt;
    }
    std::optional<MemberCredential> platform = Operator(domain);
    std::optional<Nkey> user = Nkey::Generate(NkeyKind::User);
    if (!platform || !user) {
        error = "no keys could be made";
        return std::nullopt;
    }
    OperatorSession session;
    if (!session.Open(urls, {platform->token, platform->seed}, error)) return std::nullopt;
    const std::string room = RoomToken(domain);
    std::optional<int> id;
    {
        std::lock_guard taking(issuing->mutex);
        if (!session.BindBucket(Bucket(subjectPrefix), replicas, error)) return std::nullopt;
        const std::string counter = room + ".clients";
        id = session.NextClientID(counter, error);
        if (!id) return std::nullopt;
        auto last = issuing->lastIDs.find(room);
        if (last != issuing->lastIDs.end() && *id <= last->second) {
            std::cerr << "room service: the room's client counter gave " << *id << " after "
                      << last->second << " was issued; issuing " << last->second + 1 << "\n";
            id = last->second + 1;
            if (!session.MoveCounterTo(counter, *id + 1, error)) return std::nullopt;
        }
        issuing->lastIDs[room] = *id;
    }
    nlohmann::json claims = MemberPermissions(subjectPrefix, room, *id);
    claims["type"] = "user";
    claims["issuer_account"] = found->second.account;
    claims["subs"] = MEMBER_SUBSCRIPTIONS;
    claims["data"] = -1;
    claims["payload"] = MEMBER_PAYLOAD_BYTES;
    const std::string token =
        NatsJwt::Encode(found->second.signingKey, user->PublicKey(),
                        "client " + std::to_string(*id) + " of " + domain, std::move(claims),
                        UnixSeconds() + MEMBER_CREDENTIAL_SECONDS);
    return MemberCredential{token, user->Seed(), *id, urls};
}

}  // namespace roomservice
