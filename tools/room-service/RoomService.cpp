#include "tools/room-service/RoomService.h"

#include "tools/room-service/NatsJwt.h"
#include "tools/room-service/NonceSignature.h"
#include "tools/room-service/RequestWaits.h"
#include "tools/room-service/RoomLimits.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace roomservice {
namespace {

using Clock = std::chrono::steady_clock;

// How long one issue may take in all, a room server that has just started or is electing leaders
// included.
constexpr auto ISSUE_DEADLINE = std::chrono::seconds(10);
// The longest a request waits for its answer (RequestWaits shortens the first tries).
constexpr int LONGEST_REQUEST_MILLISECONDS = static_cast<int>(RequestWaits::LONGEST.count());
// The pause before trying again what failed at once (a connect turned away, no responders).
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(50);
// The platform's own user token is good for OPERATOR_TOKEN_SECONDS; its connection to an
// environment's account is made anew after SESSION_LIFETIME, well before the server would end it.
constexpr int OPERATOR_TOKEN_SECONDS = 600;
constexpr auto SESSION_LIFETIME = std::chrono::minutes(5);
constexpr int COUNTER_ATTEMPTS = 100;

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

// Makes `request` (called with its wait in milliseconds and the error code to fill) until its
// answer is not one that `passing` says may change when asked again, or the deadline passes.
template <typename Request, typename Passing>
natsStatus Retried(Clock::time_point deadline, jsErrCode& code, Request request, Passing passing) {
    RequestWaits waits(deadline);
    natsStatus status = NATS_TIMEOUT;
    for (auto wait = waits.Next(); wait.count() > 0; wait = waits.Next()) {
        code = jsErrCode(0);
        status = request(static_cast<int>(wait.count()), code);
        if (!passing(status, code)) return status;
        // A time-out has waited already; an answer that came at once is given a moment.
        if (status != NATS_TIMEOUT) std::this_thread::sleep_for(RETRY_PAUSE);
    }
    return status;
}

template <typename Request>
natsStatus Retried(Clock::time_point deadline, jsErrCode& code, Request request) {
    return Retried(deadline, code, request, IsPassing);
}

jsOptions Waiting(int milliseconds) {
    jsOptions options;
    jsOptions_Init(&options);
    options.Wait = milliseconds;
    return options;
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

// The platform's own connection to one environment's account: it makes the room's bucket and
// takes client ids. Used by one issue at a time.
class OperatorSession {
public:
    ~OperatorSession() {
        if (jetStream) jsCtx_Destroy(jetStream);
        if (connection) natsConnection_Destroy(connection);
    }

    bool Open(const std::vector<std::string>& urls, Signer credential, Clock::time_point deadline,
              std::string& error) {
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
        if (status == NATS_OK) {
            status = natsOptions_SetTimeout(options, LONGEST_REQUEST_MILLISECONDS);
        }
        if (status == NATS_OK) status = natsOptions_SetName(options, "orvel-room-service");
        // A server that has just started may turn a valid user away for a moment.
        if (status == NATS_OK) status = ConnectSigned(&connection, options);
        while (status != NATS_OK && status != NATS_INVALID_ARG && Clock::now() < deadline) {
            std::this_thread::sleep_for(RETRY_PAUSE);
            status = ConnectSigned(&connection, options);
        }
        natsOptions_Destroy(options);
        if (status != NATS_OK) {
            error = std::string("the room server is not reachable: ") + natsStatus_GetText(status);
            return false;
        }
        opened = Clock::now();
        jsOptions jetStreamOptions = Waiting(LONGEST_REQUEST_MILLISECONDS);
        status = natsConnection_JetStream(&jetStream, connection, &jetStreamOptions);
        if (status != NATS_OK) {
            error = std::string("no JetStream: ") + natsStatus_GetText(status);
            return false;
        }
        return true;
    }

    // Whether the next issue may use this connection: open, and well within its token's life.
    bool Usable() const {
        return connection && jetStream && !natsConnection_IsClosed(connection) &&
               Clock::now() - opened < SESSION_LIFETIME;
    }

    // The room's bucket, made with its bounds when nobody has: a value per model under
    // ROOM_VALUE_BYTES, ROOM_KEYS keys and ROOM_BYTES in all, and neither purge nor roll-up,
    // which would wipe the room. Looked for once per connection.
    // `final` is set when trying again cannot help.
    bool BindBucket(const std::string& name, int replicas, Clock::time_point deadline,
                    std::string& error, bool& final) {
        if (name == bucket) return true;
        const std::string stream = "KV_" + name;
        const std::string subjects = "$KV." + name + ".>";
        const char* subjectList[] = {subjects.c_str()};
        for (int attempt = 0; attempt < 2; ++attempt) {
            jsStreamInfo* info = nullptr;
            jsErrCode code = jsErrCode(0);
            // A cluster electing its leaders answers late or not at all for a moment.
            natsStatus status = Retried(deadline, code, [&](int wait, jsErrCode& answer) {
                jsOptions options = Waiting(wait);
                return js_GetStreamInfo(&info, jetStream, stream.c_str(), &options, &answer);
            });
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
            // A cluster whose nodes are still finding each other knows too few peers for a
            // moment; one that stays short of them is told below. Made again after a time-out,
            // the same stream is the same answer.
            status = Retried(
                deadline, code,
                [&](int wait, jsErrCode& answer) {
                    jsOptions options = Waiting(wait);
                    return js_AddStream(&info, jetStream, &config, &options, &answer);
                },
                [](natsStatus answer, jsErrCode answerCode) {
                    return IsPassing(answer, answerCode) || IsShortOfPeers(answerCode);
                });
            if (status == NATS_OK) {
                jsStreamInfo_Destroy(info);
                break;
            }
            // Never fewer copies than asked: a bucket on one node of a cluster loses the room
            // with that node.
            if (IsShortOfPeers(code)) {
                error = "the room server cannot keep the room's bucket on " +
                        std::to_string(replicas) + " nodes";
                final = true;
                return false;
            }
            // Another issue made it meanwhile: read it again.
            if (attempt == 1) {
                error =
                    std::string("the room's bucket cannot be made: ") + natsStatus_GetText(status);
                return false;
            }
        }
        bucket = name;
        return true;
    }

    // The first of the room's next `count` client ids, by compare-and-set on its counter, which
    // only the platform writes; none and `error` set when the counter cannot be read or written
    // by the deadline, or `final` too when no id can ever come from it. The counter as this
    // connection last wrote it is kept, so a take is one write while nobody else writes it.
    std::optional<int> NextClientIDs(const std::string& counterKey, int count,
                                     Clock::time_point deadline, std::string& error, bool& final) {
        const std::string subject = "$KV." + bucket + "." + counterKey;
        RequestWaits writeWaits(deadline);
        for (int attempt = 0; attempt < COUNTER_ATTEMPTS; ++attempt) {
            auto known = counters.find(counterKey);
            if (known == counters.end()) {
                Counter read;
                std::optional<long long> next =
                    ReadCounter(subject, deadline, read.revision, error);
                if (!next) return std::nullopt;
                if (*next < 0) {
                    error = "the room's client counter is not a number";
                    final = true;
                    return std::nullopt;
                }
                read.next = *next;
                known = counters.emplace(counterKey, read).first;
            }
            const Counter counter = known->second;
            counters.erase(known);
            if (counter.next + count > std::numeric_limits<std::int32_t>::max()) {
                error = "the room has handed out every client id";
                final = true;
                return std::nullopt;
            }
            const int wait = static_cast<int>(writeWaits.Next().count());
            if (wait == 0) break;
            // Refused when another writer took it meanwhile; a write that went unanswered may
            // still have been stored. Either way the counter is read again, so an id is at
            // worst skipped, never issued twice.
            jsErrCode code = jsErrCode(0);
            std::uint64_t written = 0;
            if (WriteCounter(subject, counter.next + count, counter.revision, wait, code,
                             written) == NATS_OK) {
                counters[counterKey] = {counter.next + count, written};
                return static_cast<int>(counter.next);
            }
        }
        error = "no client id could be taken from the room's counter";
        return std::nullopt;
    }

    // Sets the counter to `next`, whatever it held.
    bool MoveCounterTo(const std::string& counterKey, int next, Clock::time_point deadline,
                       std::string& error) {
        const std::string subject = "$KV." + bucket + "." + counterKey;
        jsErrCode code = jsErrCode(0);
        std::uint64_t written = 0;
        const natsStatus status = Retried(deadline, code, [&](int wait, jsErrCode& answer) {
            return WriteCounter(subject, next, std::nullopt, wait, answer, written);
        });
        if (status == NATS_OK) counters[counterKey] = {next, written};
        if (status != NATS_OK) {
            error = "the room's client counter cannot be written";
            return false;
        }
        return true;
    }

private:
    // The counter's value (0 when it was never written, -1 when it is not a number) and the
    // revision that holds it (0 for none); none and `error` set when it cannot be read.
    std::optional<long long> ReadCounter(const std::string& subject, Clock::time_point deadline,
                                         std::uint64_t& revision, std::string& error) {
        natsMsg* message = nullptr;
        jsErrCode code = jsErrCode(0);
        const std::string stream = "KV_" + bucket;
        const natsStatus status = Retried(deadline, code, [&](int wait, jsErrCode& answer) {
            jsOptions options = Waiting(wait);
            return js_GetLastMsg(&message, jetStream, stream.c_str(), subject.c_str(), &options,
                                 &answer);
        });
        if (status == NATS_NOT_FOUND) return 0;
        if (status != NATS_OK) {
            error = std::string("the room's client counter cannot be read: ") +
                    natsStatus_GetText(status);
            return std::nullopt;
        }
        revision = natsMsg_GetSequence(message);
        const char* operation = nullptr;
        const bool marker = natsMsgHeader_Get(message, "KV-Operation", &operation) == NATS_OK;
        std::string text(natsMsg_GetData(message),
                         static_cast<std::size_t>(natsMsg_GetDataLength(message)));
        natsMsg_Destroy(message);
        if (marker) return 0;
        char* end = nullptr;
        const long long next = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || next < 0) return -1;
        return next;
    }

    // Writes `value` to the counter, only over `revision` when one is given (0: only when it
    // was never written); `written` is the revision that holds it then.
    natsStatus WriteCounter(const std::string& subject, long long value,
                            std::optional<std::uint64_t> revision, int wait, jsErrCode& code,
                            std::uint64_t& written) {
        const std::string text = std::to_string(value);
        jsPubOptions options;
        jsPubOptions_Init(&options);
        options.MaxWait = wait;
        if (revision) {
            options.ExpectLastSubjectSeq = *revision;
            options.ExpectNoMessage = *revision == 0;
        }
        jsPubAck* acknowledgement = nullptr;
        const natsStatus status =
            js_Publish(&acknowledgement, jetStream, subject.c_str(), text.data(),
                       static_cast<int>(text.size()), &options, &code);
        if (status == NATS_OK) written = acknowledgement->Sequence;
        jsPubAck_Destroy(acknowledgement);
        return status;
    }

    Signer signer;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    Clock::time_point opened;
    // The bucket found or made on this connection.
    std::string bucket;
    // The room counters as this connection last read or wrote them, by key: the next id and the
    // revision that holds it.
    struct Counter {
        long long next = 0;
        std::uint64_t revision = 0;
    };
    std::map<std::string, Counter> counters;
};

// The first of `count` new client ids of `room`, all above `lastID` (the room's last one issued,
// if any), through the environment's connection `session`, which is made first when there is
// none or it is no longer usable; none and `error` set when they cannot be had by the deadline,
// `final` too when trying again cannot help.
std::optional<int> TakeClientIDs(const RoomService& service,
                                 std::unique_ptr<OperatorSession>& session,
                                 std::optional<int> lastID, const std::string& domain,
                                 const std::string& room, int count, Clock::time_point deadline,
                                 std::string& error, bool& final) {
    if (!session || !session->Usable()) {
        session.reset();
        std::optional<MemberCredential> platform = service.Operator(domain);
        if (!platform) {
            error = "no keys could be made";
            final = true;
            return std::nullopt;
        }
        auto opened = std::make_unique<OperatorSession>();
        if (!opened->Open(service.Urls(), {platform->token, platform->seed}, deadline, error)) {
            return std::nullopt;
        }
        session = std::move(opened);
    }
    if (!session->BindBucket(Bucket(service.SubjectPrefix()), service.Replicas(), deadline, error,
                             final)) {
        return std::nullopt;
    }
    const std::string counter = room + ".clients";
    std::optional<int> id = session->NextClientIDs(counter, count, deadline, error, final);
    if (!id) return std::nullopt;
    if (lastID && *id <= *lastID) {
        std::cerr << "room service: the room's client counter gave " << *id << " after " << *lastID
                  << " was issued; issuing " << *lastID + 1 << "\n";
        id = *lastID + 1;
        if (!session->MoveCounterTo(counter, *id + count, deadline, error)) return std::nullopt;
    }
    return id;
}

}  // namespace

// The room server (2.9) sets an account up at the first connection of one of its users, and
// every connection that comes before that set-up is done sets the account up again, JetStream
// included: each of them replaces the account's JetStream state with one read back from the
// store, or fails to make its folders ("Error configuring jetstream for account ... file
// exists" in the server's log). Issues that each connected at once to a fresh server thus lost
// the bucket one of them had just made ("the room's bucket cannot be bound: Not Found"), or the
// counter's writes, so that every take read a counter never written (headsets signing in at
// once were all client 0). So the platform connects to each environment's account once, alone,
// and keeps that connection for the issues that follow (made anew when it closes, at a server's
// restart for one, or gets old); the issues take their turn on it. Each room's last id issued is
// kept too: a counter that gives one already issued (a store that was wiped while members kept
// their credentials) is moved past it.
//
// Issues that come while the ids of others are being taken wait, and are then served together:
// one write of the counter takes an id for each of them, so sign-ins at once wait for a few
// writes, not for one write each.
struct RoomService::Issuing {
    // One issue's wait for its id.
    struct Waiter {
        Clock::time_point deadline;
        std::optional<int> id;
        std::string error;
        bool done = false;
    };
    // One environment's account.
    struct Environment {
        std::unique_ptr<OperatorSession> session;
        // The issues waiting for the next take, and whether a take is under way.
        std::vector<Waiter*> waiting;
        bool taking = false;
    };

    std::mutex mutex;
    std::condition_variable taken;
    std::map<std::string, Environment> environments;  // by domain
    std::map<std::string, int> lastIDs;               // by room
};

RoomService::RoomService(std::vector<std::string> urls, std::string subjectPrefix,
                         std::map<std::string, Environment> environments, int replicas)
    : urls(std::move(urls)),
      subjectPrefix(std::move(subjectPrefix)),
      environments(std::move(environments)),
      replicas(replicas),
      issuing(std::make_shared<Issuing>()) {}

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
                        UnixSeconds() + OPERATOR_TOKEN_SECONDS);
    return MemberCredential{token, user->Seed(), -1, urls};
}

std::optional<MemberCredential> RoomService::Issue(const std::string& domain,
                                                   std::string& error) const {
    auto found = environments.find(domain);
    if (found == environments.end()) {
        error = "this environment has no room server";
        return std::nullopt;
    }
    std::optional<Nkey> user = Nkey::Generate(NkeyKind::User);
    if (!user) {
        error = "no keys could be made";
        return std::nullopt;
    }
    const auto deadline = Clock::now() + ISSUE_DEADLINE;
    const std::string room = RoomToken(domain);
    Issuing::Waiter mine{deadline};
    {
        std::unique_lock lock(issuing->mutex);
        Issuing::Environment& environment = issuing->environments[domain];
        environment.waiting.push_back(&mine);
        while (!mine.done) {
            if (environment.taking) {
                issuing->taken.wait(lock);
                continue;
            }
            // Nobody is taking ids: this issue takes them for every issue waiting.
            environment.taking = true;
            std::vector<Issuing::Waiter*> batch;
            batch.swap(environment.waiting);
            // The take may last as long as the issue that came last may wait.
            const Clock::time_point takeDeadline = batch.back()->deadline;
            std::optional<int> lastID;
            if (auto last = issuing->lastIDs.find(room); last != issuing->lastIDs.end()) {
                lastID = last->second;
            }
            lock.unlock();
            std::optional<int> first;
            std::string failure;
            while (!first) {
                bool final = false;
                first = TakeClientIDs(*this, environment.session, lastID, domain, room,
                                      static_cast<int>(batch.size()), takeDeadline, failure, final);
                if (first) break;
                // What failed may have been the connection's: the next try starts from a new one.
                environment.session.reset();
                if (final || Clock::now() >= takeDeadline) break;
                std::this_thread::sleep_for(RETRY_PAUSE);
            }
            lock.lock();
            for (std::size_t index = 0; index < batch.size(); ++index) {
                if (first) batch[index]->id = *first + static_cast<int>(index);
                batch[index]->error = failure;
                batch[index]->done = true;
            }
            if (first) issuing->lastIDs[room] = *first + static_cast<int>(batch.size()) - 1;
            environment.taking = false;
            issuing->taken.notify_all();
        }
    }
    if (!mine.id) {
        error = mine.error;
        return std::nullopt;
    }
    const std::optional<int> id = mine.id;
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
