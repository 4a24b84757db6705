#include "engine/realtime/NatsRoomConnection.h"

#include "engine/core/Log.h"
#include "engine/realtime/RoomAddress.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

namespace engine::realtime {
namespace {

constexpr std::int64_t WATCH_POLL_MILLISECONDS = 100;
// How long one JetStream request of a join (or a key-value call) waits for its answer.
constexpr std::int64_t JET_STREAM_TRY_MILLISECONDS = 1000;
// A watch whose stream was removed only times out, so a quiet watch looks at its bucket this
// often: a room whose bucket is gone is a lost room, and a node of the bucket lost since the
// last look may have taken the watch with it (see Watch). A node's loss is seen at the first
// look after it, so this is most of the time a headset whose watch went hears nothing; one look
// a second is a small request for a server.
constexpr auto BUCKET_CHECK_PAUSE = std::chrono::seconds(1);
// Between two tries of a server request that timed out.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(20);
// The join's first look for the room's bucket waits this long for an answer, each look after
// it twice as long, up to the request time-out. A request made while the bucket is being made
// can go unanswered; waiting out the whole time-out for it held such joins for seconds.
constexpr std::int64_t FIRST_LOOK_MILLISECONDS = 250;
// A watch made while a node of the bucket is lost (again in place, or by a join while the
// bucket is short of a node) waits no longer than this for its stored state before it is made
// once more: the cluster may place the new watch on the lost node until it has noticed the loss,
// and such a watch never says anything. Waiting up to the whole request time-out for each of a
// few such placements left a headset deaf, or out of the room, for 8 s and more; short tries
// find a live node within the second or two a headset may miss.
constexpr std::int64_t WATCH_WAIT_WHILE_A_NODE_IS_LOST_MILLISECONDS = 500;
// A server that has just started turns valid users away for a moment: a connect refused for its
// credential is tried again within the join for this long before the join fails.
constexpr auto REFUSED_CONNECT_GRACE = std::chrono::seconds(1);
// The client library leaves a nonce signature whose first byte is zero out of its connect
// message, and the server then refuses the connect as unsigned: one connect in 256, whatever the
// key. Such a signature is refused with this status, so nothing is sent, and the connect is made
// again (the server draws a new nonce for each connection), a few times at most.
constexpr natsStatus UNSENDABLE_NONCE_SIGNATURE = NATS_MISMATCH;
constexpr int SIGNED_CONNECT_ATTEMPTS = 16;
// A reliable write whose answer has not come this long after it went out is sent again, under
// the same message id (the stream keeps one copy of a write it sees twice), until its time-out:
// a stream electing its leader answers nothing, and on a cluster one without a leader yet may
// answer "no responders".
constexpr auto WRITE_RESEND_PAUSE = std::chrono::milliseconds(750);
constexpr auto NO_RESPONDERS_PAUSE = std::chrono::milliseconds(100);

using SteadyClock = std::chrono::steady_clock;

std::string StatusText(natsStatus status) {
    return natsStatus_GetText(status);
}

// JetStream's answer to a store whose expected revision is not the key's last.
constexpr int WRONG_LAST_SEQUENCE = 10071;
// Whether a failed JetStream request may succeed when tried again: it timed out, nobody
// answered it (no leader yet) or JetStream is not ready while its cluster elects a leader.
bool IsPassing(natsStatus status, jsErrCode code) {
    return status == NATS_TIMEOUT || status == NATS_NO_RESPONDERS || code == JSClusterNotAvailErr ||
           code == JSNotEnabledErr;
}

// What a JetStream publish acknowledgement says: the stored revision, or the error code (0 when
// the answer is not an acknowledgement at all, such as "no responders").
struct Acknowledgement {
    std::uint64_t revision = 0;
    int errorCode = 0;
    // Nobody took the write: the stream has no leader at the moment (or is gone).
    bool noResponders = false;
};

Acknowledgement ReadAcknowledgement(natsMsg* message) {
    Acknowledgement read;
    const char* status = nullptr;
    if (natsMsgHeader_Get(message, "Status", &status) == NATS_OK) {
        read.noResponders = status && std::string_view(status) == "503";
        return read;
    }
    const char* data = natsMsg_GetData(message);
    const int length = natsMsg_GetDataLength(message);
    if (!data || length <= 0) return read;
    const nlohmann::json answer = nlohmann::json::parse(data, data + length, nullptr, false);
    if (!answer.is_object()) return read;
    if (const auto error = answer.find("error"); error != answer.end()) {
        if (error->is_object() && error->contains("err_code") &&
            (*error)["err_code"].is_number_integer()) {
            read.errorCode = (*error)["err_code"].get<int>();
        }
        return read;
    }
    if (const auto sequence = answer.find("seq");
        sequence != answer.end() && sequence->is_number_unsigned()) {
        read.revision = sequence->get<std::uint64_t>();
    }
    return read;
}

}  // namespace

// The listener, reachable from every thread until Close clears it; calls are made under the
// lock, so none is under way once Close has cleared it.
struct ListenerSlot {
    std::mutex mutex;
    std::shared_ptr<RoomConnectionListener> listener;

    // Does nothing once the slot is empty. The mutex is not recursive and is held during the call,
    // so a listener must not call Close from inside a report: Close takes the same mutex.
    template <typename Call>
    void With(Call&& call) {
        std::lock_guard lock(mutex);
        if (listener) call(*listener);
    }
};

namespace {

// libnats calls back on its own threads, and may still do so after the connection was closed
// and destroyed. Its callbacks therefore carry no pointer, only a number that this registry
// turns into a strong reference to the connection's state while it lives: a callback either
// gets one (and the state stays until it returns) or finds nothing and does nothing.
class CallbackRegistry {
public:
    static void* Add(const std::shared_ptr<NatsRoomConnection::Impl>& impl) {
        std::lock_guard lock(mutex);
        const std::uintptr_t id = ++last;
        entries[id] = impl;
        return reinterpret_cast<void*>(id);
    }
    static void Remove(void* closure) {
        std::lock_guard lock(mutex);
        entries.erase(reinterpret_cast<std::uintptr_t>(closure));
    }
    static std::shared_ptr<NatsRoomConnection::Impl> Find(void* closure) {
        std::lock_guard lock(mutex);
        auto found = entries.find(reinterpret_cast<std::uintptr_t>(closure));
        return found == entries.end() ? nullptr : found->second.lock();
    }

private:
    static inline std::mutex mutex;
    static inline std::uintptr_t last = 0;
    static inline std::map<std::uintptr_t, std::weak_ptr<NatsRoomConnection::Impl>> entries;
};

}  // namespace

class NatsRoomConnection::Impl {
public:
    explicit Impl(RoomSettings settings) : settings(std::move(settings)) {}

    RoomSettings settings;
    std::optional<RoomAddress> address;
    std::shared_ptr<ListenerSlot> slot = std::make_shared<ListenerSlot>();
    // This connection's number in the callback registry.
    void* closure = nullptr;

    // Guards the handles below against Close.
    std::mutex mutex;
    bool closing = false;
    std::string refusal;
    natsOptions* options = nullptr;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    kvStore* store = nullptr;
    kvWatcher* watcher = nullptr;
    // The watch's own JetStream context and binding, whose requests wait no longer than the
    // try that made them (see WatchRoom).
    jsCtx* watchJetStream = nullptr;
    kvStore* watchStore = nullptr;
    natsSubscription* presence = nullptr;
    natsSubscription* unreliable = nullptr;
    // The subjects this client speaks on, made once at the join.
    std::string presenceSubject;
    std::string unreliableSubject;

    // Reliable writes go out at once from the caller's thread as JetStream publishes that name
    // the revision they expect, and their acknowledgements come back on one inbox subscription
    // (`writeInbox`.<write number>), so a write waits for no worker. Each write in flight is
    // kept until its answer, or until the request time-out fails it.
    struct WriteInFlight {
        int owner = -1;
        std::string key;
        std::vector<std::uint8_t> value;
        std::uint64_t expectedRevision = 0;
        SteadyClock::time_point deadline;
        // When it is sent again if no answer came by then.
        SteadyClock::time_point resend;
    };
    natsSubscription* acknowledgements = nullptr;
    std::string writeInbox;
    std::mutex writesMutex;
    std::map<std::uint64_t, WriteInFlight> writesInFlight;
    std::uint64_t nextWrite = 1;
    // The unique token of this connection's write inbox: with a write's number it makes the
    // write's message id, so a write sent again is stored once.
    std::string writeToken;

    // The worker runs server requests in order.
    std::thread worker;
    std::thread watchThread;
    std::mutex jobsMutex;
    std::condition_variable jobsChanged;
    std::deque<std::function<void()>> jobs;
    bool stopWorker = false;

    // Runs jobs one at a time, with the lock released during each so that Enqueue never waits for
    // a server request. The thread ends only when it wakes to an empty queue; Close clears the
    // queue as it sets `stopWorker`, so at most the job in hand is still finished.
    void StartWorker() {
        worker = std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(jobsMutex);
                    jobsChanged.wait(lock, [this] { return stopWorker || !jobs.empty(); });
                    if (jobs.empty()) return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        });
    }

    // Drops the job once Close has stopped the worker, since nothing would run it.
    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(jobsMutex);
            if (stopWorker) return;
            jobs.push_back(std::move(job));
        }
        jobsChanged.notify_one();
    }

    bool Closing() {
        std::lock_guard lock(mutex);
        return closing;
    }

    void Deliver(RoomChannel channel, natsMsg* message) {
        std::optional<int> sender = address->SenderOf(natsMsg_GetSubject(message));
        const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(message));
        std::vector<std::uint8_t> bytes(data, data + natsMsg_GetDataLength(message));
        natsMsg_Destroy(message);
        // The server lets a client publish only on its own subject; anything else is not ours.
        if (!sender) return;
        slot->With([&](RoomConnectionListener& listener) {
            listener.Received(channel, *sender, std::move(bytes));
        });
    }

    static void OnPresence(natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
        if (auto impl = CallbackRegistry::Find(closure)) {
            impl->Deliver(RoomChannel::Presence, message);
        } else {
            natsMsg_Destroy(message);
        }
    }

    static void OnUnreliable(natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
        if (auto impl = CallbackRegistry::Find(closure)) {
            impl->Deliver(RoomChannel::Unreliable, message);
        } else {
            natsMsg_Destroy(message);
        }
    }

    static void OnClosed(natsConnection*, void* closure) {
        auto impl = CallbackRegistry::Find(closure);
        if (!impl || impl->Closing()) return;
        impl->slot->With([](RoomConnectionListener& listener) {
            listener.Closed("the connection to the room server ended");
        });
    }

    // Asynchronous errors: a slow consumer loses unreliable messages only; a refusal by the
    // room server (a subject this credential may not use) ends a join under way at once. A
    // replaced watch's consumer is deleted by the library as the watch goes, which a member may
    // not do: the server drops that consumer itself once nobody listens, so that refusal is no
    // refusal of the room and must not stand as the reason of a later failure.
    static void OnError(natsConnection* connection, natsSubscription*, natsStatus status,
                        void* closure) {
        if (status != NATS_NOT_PERMITTED) return;
        auto impl = CallbackRegistry::Find(closure);
        if (!impl) return;
        const char* text = nullptr;
        natsConnection_GetLastError(connection, &text);
        if (text && std::strstr(text, "$JS.API.CONSUMER.DELETE.")) return;
        std::lock_guard lock(impl->mutex);
        if (impl->refusal.empty()) impl->refusal = text && *text ? text : StatusText(status);
    }
    // What the room server refused during the join, empty when nothing.
    std::string Refusal() {
        std::lock_guard lock(mutex);
        return refusal;
    }

    // The credential's token and its proof, asked for at each connect.
    static natsStatus GiveToken(char** token, char**, void* closure) {
        auto impl = CallbackRegistry::Find(closure);
        if (!impl) return NATS_ERR;
        *token = strdup(impl->settings.credential.token.c_str());
        return *token ? NATS_OK : NATS_NO_MEMORY;
    }
    static natsStatus SignNonce(char**, unsigned char** signature, int* length, const char* nonce,
                                void* closure) {
        auto impl = CallbackRegistry::Find(closure);
        if (!impl) return NATS_ERR;
        natsStatus status =
            nats_Sign(impl->settings.credential.seed.c_str(), nonce, signature, length);
        if (status == NATS_OK && *length > 0 && (*signature)[0] == 0) {
            std::free(*signature);
            *signature = nullptr;
            *length = 0;
            return UNSENDABLE_NONCE_SIGNATURE;
        }
        return status;
    }

    void Fail(const std::string& reason, JoinRetry retry = JoinRetry::Later) {
        slot->With([&](RoomConnectionListener& listener) { listener.JoinFailed(reason, retry); });
    }

    // Until the join's deadline passes or Close is called.
    bool MayRetry(SteadyClock::time_point deadline) {
        if (Closing() || SteadyClock::now() >= deadline || !Refusal().empty()) return false;
        std::this_thread::sleep_for(RETRY_PAUSE);
        return !Closing();
    }

    // Why a join step failed: the server's refusal when there was one.
    std::string Reason(const std::string& step, natsStatus status) {
        std::string refused = Refusal();
        if (!refused.empty()) return step + ": the room server refused: " + refused;
        return step + ": " + StatusText(status);
    }

    // Binds the room bucket, which the platform made with its bounds. A read may time out
    // while the server is busy or still making the bucket, so anything but success is tried
    // again until the deadline: first a look at the bucket's stream that waits briefly, longer
    // at each try, then, once the stream answers, the bind itself.
    natsStatus BindBucket(SteadyClock::time_point deadline, std::int64_t requestMilliseconds) {
        const std::string bucket = address->Bucket();
        const std::string stream = "KV_" + bucket;
        std::int64_t wait = std::min(FIRST_LOOK_MILLISECONDS, requestMilliseconds);
        natsStatus status = NATS_OK;
        do {
            jsOptions look;
            jsOptions_Init(&look);
            look.Wait = wait;
            jsStreamInfo* info = nullptr;
            jsErrCode code = jsErrCode(0);
            status = js_GetStreamInfo(&info, jetStream, stream.c_str(), &look, &code);
            if (info) jsStreamInfo_Destroy(info);
            if (status == NATS_OK) status = js_KeyValue(&store, jetStream, bucket.c_str());
            if (status == NATS_OK) return status;
            wait = std::min(wait * 2, requestMilliseconds);
        } while (MayRetry(deadline));
        return status;
    }

    // Says once (per bucket and process) when the room server keeps fewer copies of the room's
    // bucket than the settings ask for: the room works, but a node's loss may lose its state.
    // The bucket is the platform's, so the headset never makes one of its own with fewer.
    void CheckReplicas(SteadyClock::time_point deadline) {
        if (settings.replicas <= 1) return;
        const std::string stream = "KV_" + address->Bucket();
        natsStatus status = NATS_OK;
        int kept = 0;
        do {
            jsStreamInfo* info = nullptr;
            jsErrCode code = jsErrCode(0);
            status = js_GetStreamInfo(&info, jetStream, stream.c_str(), nullptr, &code);
            if (status == NATS_OK) {
                kept = info->Config ? int(info->Config->Replicas) : 0;
                jsStreamInfo_Destroy(info);
                break;
            }
            if (!IsPassing(status, code)) return;
        } while (MayRetry(deadline));
        if (status != NATS_OK || kept <= 0 || kept >= settings.replicas) return;
        static std::mutex warnedMutex;
        static std::set<std::string> warned;
        {
            std::lock_guard lock(warnedMutex);
            if (!warned.insert(stream).second) return;
        }
        log::Warning("Realtime: the room's bucket is kept on " + std::to_string(kept) + " of the " +
                     std::to_string(settings.replicas) +
                     " nodes the settings ask for: the room server cannot give more");
    }

    void RunJoin(const std::string& roomName) {
        const RoomCredential& credential = settings.credential;
        if (settings.url.empty() && credential.servers.empty()) {
            return Fail("no room server is configured", JoinRetry::Never);
        }
        if (credential.token.empty() || credential.seed.empty() || credential.clientID < 0) {
            return Fail("no room credential is configured", JoinRetry::Never);
        }
        if (!RoomAddress::IsValidPrefix(settings.subjectPrefix)) {
            return Fail("the subject prefix is not dot-separated tokens", JoinRetry::Never);
        }
        address.emplace(settings.subjectPrefix, roomName);
        const int id = credential.clientID;
        {
            std::lock_guard lock(mutex);
            presenceSubject = address->PresenceSubject(id);
            unreliableSubject = address->UnreliableSubject(id);
        }
        auto timeout = static_cast<std::int64_t>(settings.requestTimeoutSeconds * 1000.0);
        auto deadline = SteadyClock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(
                                                 settings.joinTimeoutSeconds * 1000.0));

        const std::string inbox = address->InboxPrefix(id);
        natsStatus status = natsOptions_Create(&options);
        // Every node the platform named: the connect takes the first of them that answers, in
        // an order of this connection's own, so headsets spread over the nodes.
        std::vector<const char*> servers;
        for (const std::string& server : credential.servers) servers.push_back(server.c_str());
        std::shuffle(servers.begin(), servers.end(), std::mt19937(std::random_device{}()));
        if (status == NATS_OK) {
            status = servers.empty()
                         ? natsOptions_SetURL(options, settings.url.c_str())
                         : natsOptions_SetServers(options, servers.data(), int(servers.size()));
        }
        if (status == NATS_OK) status = natsOptions_SetNoRandomize(options, true);
        if (status == NATS_OK) {
            status = natsOptions_SetUserCredentialsCallbacks(options, GiveToken, closure, SignNonce,
                                                             closure);
        }
        // Replies and watch deliveries come under this client's own inbox prefix, the only one
        // the room server lets it subscribe.
        if (status == NATS_OK) status = natsOptions_SetCustomInboxPrefix(options, inbox.c_str());
        if (status == NATS_OK) status = natsOptions_SetAllowReconnect(options, false);
        if (status == NATS_OK) status = natsOptions_SetNoEcho(options, true);
        // Poses and heartbeats go out at once rather than wait for the flusher.
        if (status == NATS_OK) status = natsOptions_SetSendAsap(options, true);
        if (status == NATS_OK) status = natsOptions_SetTimeout(options, timeout);
        if (status == NATS_OK) status = natsOptions_SetName(options, "orvel3d");
        if (status == NATS_OK) status = natsOptions_SetClosedCB(options, OnClosed, closure);
        if (status == NATS_OK) status = natsOptions_SetErrorHandler(options, OnError, closure);
        if (status != NATS_OK) return Fail("bad connection options: " + StatusText(status));

        natsConnection* connected = nullptr;
        const auto refusedUntil = SteadyClock::now() + REFUSED_CONNECT_GRACE;
        status = natsConnection_Connect(&connected, options);
        for (int attempt = 1;
             status == UNSENDABLE_NONCE_SIGNATURE && attempt < SIGNED_CONNECT_ATTEMPTS; ++attempt) {
            status = natsConnection_Connect(&connected, options);
        }
        while (status == NATS_CONNECTION_AUTH_FAILED && SteadyClock::now() < refusedUntil &&
               MayRetry(deadline)) {
            status = natsConnection_Connect(&connected, options);
        }
        if (status != NATS_OK) return Fail("could not connect: " + StatusText(status));
        {
            std::lock_guard lock(mutex);
            connection = connected;
            if (closing) return;
        }
        // Which node of the room server this headset is on, for whoever follows a node's loss.
        char node[256] = {};
        if (!credential.servers.empty() &&
            natsConnection_GetConnectedUrl(connection, node, sizeof(node)) == NATS_OK) {
            log::Info("Realtime: client " + std::to_string(id) + " is on the room server at " +
                      node);
        }

        // A request that went to a node as it was lost, or to a leader being elected, is never
        // answered: each waits a short while and is tried again within the join's deadline.
        jsOptions jetStreamOptions;
        jsOptions_Init(&jetStreamOptions);
        jetStreamOptions.Wait = std::min<std::int64_t>(timeout, JET_STREAM_TRY_MILLISECONDS);
        status = natsConnection_JetStream(&jetStream, connection, &jetStreamOptions);
        if (status != NATS_OK) return Fail("no JetStream: " + StatusText(status));

        status = BindBucket(deadline, timeout);
        if (status != NATS_OK) return Fail(Reason("no room state bucket", status));
        CheckReplicas(deadline);

        status = natsConnection_Subscribe(&presence, connection, address->PresencePattern().c_str(),
                                          OnPresence, closure);
        if (status == NATS_OK) {
            status = natsConnection_Subscribe(&unreliable, connection,
                                              address->UnreliablePattern().c_str(), OnUnreliable,
                                              closure);
        }
        if (status == NATS_OK) status = SubscribeAcknowledgements(inbox);
        if (status == NATS_OK) status = natsConnection_Flush(connection);
        if (status == NATS_OK && !Refusal().empty()) status = NATS_NOT_PERMITTED;
        if (status != NATS_OK) return Fail(Reason("could not subscribe", status));

        // A watch is made by the cluster's leaders, so one being elected, or a node that went,
        // leaves it unanswered or turns it away for a moment: tried again until the deadline
        // unless the server refused it.
        std::int64_t wait = std::min(FIRST_LOOK_MILLISECONDS, timeout);
        for (;;) {
            status = WatchAgain(wait);
            if (status == NATS_OK || !MayRetry(deadline)) break;
            if (status == NATS_TIMEOUT) wait = std::min(wait * 2, timeout);
        }
        if (status != NATS_OK) return Fail(Reason("could not watch the room", status));
        watchThread = std::thread(
            [this, id, deadline, wait, timeout] { Watch(id, deadline, wait, timeout); });
    }

    natsStatus SubscribeAcknowledgements(const std::string& inbox) {
        // A unique token under this client's prefix, so that a rejoin's answers never reach an
        // earlier connection of the same client.
        natsInbox* unique = nullptr;
        natsStatus status = natsInbox_Create(&unique);
        if (status != NATS_OK) return status;
        const std::string text(unique);
        natsInbox_Destroy(unique);
        std::string prefix = inbox + "." + text.substr(text.rfind('.') + 1) + ".";
        natsSubscription* subscription = nullptr;
        const std::string pattern = prefix + "*";
        status = natsConnection_Subscribe(&subscription, connection, pattern.c_str(),
                                          OnAcknowledgement, closure);
        if (status != NATS_OK) return status;
        std::lock_guard lock(mutex);
        writeToken = std::string(text.substr(text.rfind('.') + 1));
        writeInbox = std::move(prefix);
        acknowledgements = subscription;
        return status;
    }

    static void OnAcknowledgement(natsConnection*, natsSubscription*, natsMsg* message,
                                  void* closure) {
        auto impl = CallbackRegistry::Find(closure);
        if (!impl) {
            natsMsg_Destroy(message);
            return;
        }
        const std::string_view subject = natsMsg_GetSubject(message);
        const std::uint64_t number =
            std::strtoull(std::string(subject.substr(subject.rfind('.') + 1)).c_str(), nullptr, 10);
        const Acknowledgement answer = ReadAcknowledgement(message);
        natsMsg_Destroy(message);
        std::optional<WriteInFlight> write;
        {
            std::lock_guard lock(impl->writesMutex);
            auto found = impl->writesInFlight.find(number);
            if (found == impl->writesInFlight.end()) return;  // failed by the time-out already
            if (answer.noResponders && impl->settings.replicas > 1) {
                // A bucket kept on several nodes may be between leaders: the write goes again
                // soon, within its time-out. On a single server nobody answers because the
                // bucket is gone, which refuses the write at once.
                found->second.resend = SteadyClock::now() + NO_RESPONDERS_PAUSE;
                return;
            }
            write = std::move(found->second);
            impl->writesInFlight.erase(found);
        }
        if (answer.revision == 0 && write->expectedRevision == 0 &&
            answer.errorCode == WRONG_LAST_SEQUENCE) {
            // A key that was erased keeps a delete marker, which a create must replace: the
            // store's own create does that, on the worker.
            Impl* target = impl.get();
            impl->Enqueue(
                [target, owner = write->owner, key = std::move(write->key),
                 value = std::move(write->value)] { target->RunWrite(owner, key, value); });
            return;
        }
        impl->slot->With([&](RoomConnectionListener& listener) {
            listener.WriteFinished(write->key, answer.revision != 0, answer.revision);
        });
    }

    // Sends a reliable write; its answer comes to OnAcknowledgement.
    void PublishWrite(int owner, const std::string& key, std::vector<std::uint8_t> value,
                      std::uint64_t expectedRevision) {
        std::lock_guard lock(mutex);
        if (closing || !connection || !acknowledgements || !address) return;
        std::uint64_t number = 0;
        const auto timeout = std::chrono::milliseconds(
            static_cast<std::int64_t>(settings.requestTimeoutSeconds * 1000.0));
        const auto now = SteadyClock::now();
        {
            std::lock_guard writes(writesMutex);
            number = nextWrite++;
            writesInFlight[number] = {
                owner, key, value, expectedRevision, now + timeout, now + WRITE_RESEND_PAUSE};
        }
        SendWrite(number, owner, key, value, expectedRevision);
    }

    // One try of write `number` (under the lock of `mutex`). A write that could not be sent (or
    // that the server refused, such as one under another client's id) is failed by the
    // time-out, as one the server never answered.
    void SendWrite(std::uint64_t number, int owner, const std::string& key,
                   const std::vector<std::uint8_t>& value, std::uint64_t expectedRevision) {
        const std::string subject =
            "$KV." + address->Bucket() + "." + address->ModelKey(owner, key);
        const std::string reply = writeInbox + std::to_string(number);
        const std::string expected = std::to_string(expectedRevision);
        const std::string id = writeToken + "-" + std::to_string(number);
        natsMsg* message = nullptr;
        natsStatus status =
            natsMsg_Create(&message, subject.c_str(), reply.c_str(),
                           reinterpret_cast<const char*>(value.data()), int(value.size()));
        if (status == NATS_OK) {
            status =
                natsMsgHeader_Set(message, "Nats-Expected-Last-Subject-Sequence", expected.c_str());
        }
        if (status == NATS_OK) status = natsMsgHeader_Set(message, "Nats-Msg-Id", id.c_str());
        if (status == NATS_OK) status = natsConnection_PublishMsg(connection, message);
        natsMsg_Destroy(message);
    }

    // Sends again the writes whose answer is late (the same message id: the stream stores a
    // write once, and answers a repeat with the first one's revision).
    void ResendLateWrites() {
        std::lock_guard lock(mutex);
        if (closing || !connection || !acknowledgements || !address) return;
        std::vector<
            std::tuple<std::uint64_t, int, std::string, std::vector<std::uint8_t>, std::uint64_t>>
            late;
        {
            std::lock_guard writes(writesMutex);
            const auto now = SteadyClock::now();
            for (auto& [number, write] : writesInFlight) {
                if (write.resend > now || write.deadline <= now) continue;
                write.resend = now + WRITE_RESEND_PAUSE;
                late.emplace_back(number, write.owner, write.key, write.value,
                                  write.expectedRevision);
            }
        }
        for (const auto& [number, owner, key, value, expected] : late) {
            SendWrite(number, owner, key, value, expected);
        }
    }

    // Fails the writes whose answer is overdue (a lost server answers nothing).
    void FailOverdueWrites() {
        std::vector<std::string> overdue;
        {
            std::lock_guard lock(writesMutex);
            const auto now = SteadyClock::now();
            for (auto write = writesInFlight.begin(); write != writesInFlight.end();) {
                if (write->second.deadline > now) {
                    ++write;
                    continue;
                }
                overdue.push_back(std::move(write->second.key));
                write = writesInFlight.erase(write);
            }
        }
        for (const std::string& key : overdue) {
            slot->With(
                [&](RoomConnectionListener& listener) { listener.WriteFinished(key, false, 0); });
        }
    }

    std::optional<StoredEntry> ToStored(kvEntry* entry) {
        std::optional<RoomAddress::StoredModel> model = address->ModelOf(kvEntry_Key(entry));
        if (!model) return std::nullopt;  // the platform's counter, or not a model's key
        StoredEntry stored;
        stored.key = std::move(model->key);
        stored.owner = model->owner;
        stored.revision = kvEntry_Revision(entry);
        kvOperation operation = kvEntry_Operation(entry);
        stored.erased = operation == kvOp_Delete || operation == kvOp_Purge;
        const auto* data = static_cast<const std::uint8_t*>(kvEntry_Value(entry));
        if (data) stored.value.assign(data, data + kvEntry_ValueLen(entry));
        return stored;
    }

    // A watch of the room with the binding it was made through.
    struct RoomWatch {
        kvWatcher* watcher = nullptr;
        kvStore* store = nullptr;
        jsCtx* jetStream = nullptr;

        void Destroy() {
            if (watcher) {
                kvWatcher_Stop(watcher);
                kvWatcher_Destroy(std::exchange(watcher, nullptr));
            }
            if (store) kvStore_Destroy(std::exchange(store, nullptr));
            if (jetStream) jsCtx_Destroy(std::exchange(jetStream, nullptr));
        }
    };

    // Watches the room through a binding of its own whose requests wait `waitMilliseconds`: a
    // request made while the bucket is being made can go unanswered, and a try that waits
    // briefly is made again sooner than the request time-out.
    natsStatus WatchRoom(RoomWatch& made, std::int64_t waitMilliseconds) {
        jsOptions options;
        jsOptions_Init(&options);
        options.Wait = waitMilliseconds;
        natsStatus status = natsConnection_JetStream(&made.jetStream, connection, &options);
        const std::string bucket = address->Bucket();
        if (status == NATS_OK) status = js_KeyValue(&made.store, made.jetStream, bucket.c_str());
        if (status != NATS_OK) return status;
        kvWatchOptions watchOptions;
        kvWatchOptions_Init(&watchOptions);
        const std::string pattern = address->RoomKeyPattern();
        return kvStore_Watch(&made.watcher, made.store, pattern.c_str(), &watchOptions);
    }

    // Makes the room's watch, in place of the one there was (which is gone also when the new
    // one could not be made). Only the join and then the watch thread make watches; once the
    // connection is closing, its watch is Close's to take down.
    natsStatus WatchAgain(std::int64_t waitMilliseconds) {
        if (Closing()) return NATS_CONNECTION_CLOSED;
        RoomWatch made;
        natsStatus status = WatchRoom(made, waitMilliseconds);
        RoomWatch previous;
        {
            std::lock_guard lock(mutex);
            if (closing) {
                status = NATS_CONNECTION_CLOSED;
            } else {
                RoomWatch next = status == NATS_OK ? std::exchange(made, {}) : RoomWatch{};
                previous = {std::exchange(watcher, next.watcher),
                            std::exchange(watchStore, next.store),
                            std::exchange(watchJetStream, next.jetStream)};
            }
        }
        made.Destroy();
        // The replaced watch goes last: taking its consumer down waits for an answer that a lost
        // node never gives.
        previous.Destroy();
        return status;
    }

    // The watch first gives the stored state up to a marker (no entry), then every change. A
    // watch that fails after that is a lost room: the client rejoins it. One begun while the
    // bucket was being made may bring nothing at all: a watch quiet before its marker is made
    // again, after `waitMilliseconds` (the wait of the try that made it) at first and twice as
    // long each time up to the request time-out (up to
    // WATCH_WAIT_WHILE_A_NODE_IS_LOST_MILLISECONDS while a node of the bucket is lost), and the
    // join fails when its deadline has passed without the stored state.
    //
    // On a cluster the watch is served by one node of the bucket, not always the one this client
    // is connected to, and a watch whose node is lost goes quiet without an error (the library
    // notices only after many missed heartbeats). So each look at the bucket also notes which of
    // its nodes keep up with its leader: when one that did no longer does, or the leader changed,
    // the watch is made again in place and catches up from the stored state (what the room
    // client holds already comes again with a revision it has) without leaving the room.
    void Watch(int clientID, SteadyClock::time_point joinDeadline, std::int64_t waitMilliseconds,
               std::int64_t requestMilliseconds) {
        std::vector<StoredEntry> snapshot;
        bool caughtUp = false;
        // The current watch has given its marker.
        bool synced = false;
        auto lastHeard = SteadyClock::now();
        std::int64_t wait = waitMilliseconds;
        std::optional<BucketNodes> nodes;
        auto lost = [&](const std::string& reason) {
            if (Closing()) return;
            if (!caughtUp) return Fail(reason);
            slot->With([&](RoomConnectionListener& listener) { listener.Closed(reason); });
        };
        while (!Closing()) {
            FailOverdueWrites();
            ResendLateWrites();
            kvEntry* entry = nullptr;
            natsStatus status = NATS_TIMEOUT;
            if (watcher) {
                status = kvWatcher_Next(&entry, watcher, WATCH_POLL_MILLISECONDS);
            } else {
                // A new watch that timed out: tried again after the pause.
                std::this_thread::sleep_for(RETRY_PAUSE);
            }
            if (status == NATS_TIMEOUT && !synced) {
                const auto now = SteadyClock::now();
                if (now - lastHeard < std::chrono::milliseconds(wait)) continue;
                if (!caughtUp && now >= joinDeadline) {
                    return lost("the room's stored state did not arrive");
                }
                snapshot.clear();
                // A join's look waits no longer than its watch did, so a bucket still being made
                // holds it no longer either.
                const bool nodeLost = caughtUp || [&] {
                    const BucketLook look = LookAtBucket(wait);
                    return look.nodes && look.nodes->ShortOfNodes();
                }();
                wait = std::min(wait * 2,
                                nodeLost ? std::min(WATCH_WAIT_WHILE_A_NODE_IS_LOST_MILLISECONDS,
                                                    requestMilliseconds)
                                         : requestMilliseconds);
                status = WatchAgain(wait);
                if (status != NATS_OK && status != NATS_TIMEOUT) {
                    return lost(Reason("could not watch the room", status));
                }
                lastHeard = SteadyClock::now();
                continue;
            }
            if (status == NATS_TIMEOUT) {
                if (SteadyClock::now() - lastHeard < BUCKET_CHECK_PAUSE) continue;
                lastHeard = SteadyClock::now();
                const BucketLook look = LookAtBucket();
                if (look.gone) return lost("the room's bucket is gone");
                if (!look.nodes) continue;
                const bool nodeLost = nodes && nodes->LostSince(*look.nodes);
                nodes = look.nodes;
                if (!nodeLost) continue;
                log::Info(
                    "Realtime: a node of the room's bucket was lost; watching the room again");
                synced = false;
                wait = std::min(FIRST_LOOK_MILLISECONDS, requestMilliseconds);
                status = WatchAgain(wait);
                if (status != NATS_OK && status != NATS_TIMEOUT) {
                    return lost(Reason("could not watch the room", status));
                }
                lastHeard = SteadyClock::now();
                continue;
            }
            if (status != NATS_OK) return lost("the room watch failed: " + StatusText(status));
            lastHeard = SteadyClock::now();
            if (!entry) {
                synced = true;
                if (!caughtUp) {
                    caughtUp = true;
                    // The bucket's nodes as the watch began, for the next look to compare with.
                    nodes = LookAtBucket().nodes;
                    slot->With([&](RoomConnectionListener& listener) {
                        listener.Joined(clientID, std::move(snapshot));
                    });
                }
                continue;
            }
            std::optional<StoredEntry> stored = ToStored(entry);
            kvEntry_Destroy(entry);
            if (!stored) continue;
            if (!caughtUp) {
                snapshot.push_back(std::move(*stored));
            } else {
                slot->With([&](RoomConnectionListener& listener) {
                    listener.StoredChanged(std::move(*stored));
                });
            }
        }
    }

    // The nodes that keep the room's bucket: its leader and those that keep up with it.
    struct BucketNodes {
        std::string leader;
        std::set<std::string> current;
        // The leader's followers, current or not.
        std::size_t followers = 0;

        // Whether a follower does not keep up with the leader (gone, or catching up).
        bool ShortOfNodes() const { return current.size() < followers; }

        // Whether `later` has another leader, or lacks a node that kept up here.
        bool LostSince(const BucketNodes& later) const {
            if (later.leader != leader) return true;
            return std::any_of(current.begin(), current.end(), [&](const std::string& node) {
                return !later.current.contains(node);
            });
        }
    };
    struct BucketLook {
        // The server says the bucket's stream is not there; a request that times out proves
        // nothing.
        bool gone = false;
        // Its nodes, when the stream answered on a cluster.
        std::optional<BucketNodes> nodes;
    };

    // A look whose request waits `waitMilliseconds`, or the connection's request time when 0.
    BucketLook LookAtBucket(std::int64_t waitMilliseconds = 0) {
        const std::string stream = "KV_" + address->Bucket();
        jsStreamInfo* info = nullptr;
        jsErrCode code = jsErrCode(0);
        jsOptions options;
        jsOptions_Init(&options);
        options.Wait = waitMilliseconds;
        natsStatus status = js_GetStreamInfo(&info, jetStream, stream.c_str(),
                                             waitMilliseconds > 0 ? &options : nullptr, &code);
        BucketLook look;
        look.gone = status == NATS_NOT_FOUND;
        if (status == NATS_OK && info->Cluster && info->Cluster->Leader) {
            BucketNodes nodes;
            nodes.leader = info->Cluster->Leader;
            nodes.followers = static_cast<std::size_t>(info->Cluster->ReplicasLen);
            for (int index = 0; index < info->Cluster->ReplicasLen; ++index) {
                const jsPeerInfo* peer = info->Cluster->Replicas[index];
                if (peer && peer->Name && peer->Current && !peer->Offline) {
                    nodes.current.insert(peer->Name);
                }
            }
            look.nodes = std::move(nodes);
        }
        if (info) jsStreamInfo_Destroy(info);
        return look;
    }

    // A create through the store's own call, which replaces a delete marker.
    void RunWrite(int owner, const std::string& key, const std::vector<std::uint8_t>& value) {
        if (!store || Closing()) return;
        std::string storeKey = address->ModelKey(owner, key);
        std::uint64_t revision = 0;
        natsStatus status = kvStore_Create(&revision, store, storeKey.c_str(), value.data(),
                                           static_cast<int>(value.size()));
        bool accepted = status == NATS_OK;
        slot->With([&](RoomConnectionListener& listener) {
            listener.WriteFinished(key, accepted, accepted ? revision : 0);
        });
    }

    void RunErase(int owner, const std::string& key) {
        if (!store || Closing()) return;
        std::string storeKey = address->ModelKey(owner, key);
        kvStore_Delete(store, storeKey.c_str());
    }

    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) {
        std::lock_guard lock(mutex);
        if (closing || !connection || !unreliable) return;
        const std::string& subject =
            channel == RoomChannel::Presence ? presenceSubject : unreliableSubject;
        natsConnection_Publish(connection, subject.c_str(), message.data(),
                               static_cast<int>(message.size()));
    }

    void Close() {
        {
            std::lock_guard lock(slot->mutex);
            slot->listener.reset();
        }
        natsConnection* open = nullptr;
        {
            std::lock_guard lock(mutex);
            if (closing) return;
            closing = true;
            open = connection;
        }
        // Closing first makes a request under way on the worker end at once. The closed
        // callback asks Closing(), so the lock is not held here.
        if (open) natsConnection_Close(open);
        {
            std::lock_guard lock(jobsMutex);
            stopWorker = true;
            jobs.clear();
        }
        jobsChanged.notify_all();
        if (worker.joinable()) worker.join();
        kvWatcher* watching = nullptr;
        {
            std::lock_guard lock(mutex);
            watching = watcher;
        }
        if (watching) kvWatcher_Stop(watching);
        if (watchThread.joinable()) watchThread.join();
        // Callbacks still to come find nothing from here on; one under way holds this state
        // until it returns, so nothing it uses is freed under it.
        CallbackRegistry::Remove(closure);
        if (watcher) kvWatcher_Destroy(watcher);
        if (watchStore) kvStore_Destroy(watchStore);
        if (watchJetStream) jsCtx_Destroy(watchJetStream);
        if (store) kvStore_Destroy(store);
        if (jetStream) jsCtx_Destroy(jetStream);
        if (presence) natsSubscription_Destroy(presence);
        if (unreliable) natsSubscription_Destroy(unreliable);
        if (acknowledgements) natsSubscription_Destroy(acknowledgements);
        if (connection) natsConnection_Destroy(connection);
        if (options) natsOptions_Destroy(options);
        watcher = nullptr;
        watchStore = nullptr;
        watchJetStream = nullptr;
        store = nullptr;
        jetStream = nullptr;
        presence = unreliable = acknowledgements = nullptr;
        connection = nullptr;
        options = nullptr;
    }
};

NatsRoomConnection::NatsRoomConnection(RoomSettings settings)
    : impl(std::make_shared<Impl>(std::move(settings))) {
    impl->closure = CallbackRegistry::Add(impl);
}

NatsRoomConnection::~NatsRoomConnection() {
    Close();
}

// Call this once, before Close: a second call would assign over a running std::thread, which
// terminates the process. The listener is stored before the worker starts, so that even an
// immediate failure is reported. The job's plain pointer is good because Close joins the worker
// before `impl` goes.
void NatsRoomConnection::Join(const std::string& roomName,
                              std::shared_ptr<RoomConnectionListener> listener) {
    {
        std::lock_guard lock(impl->slot->mutex);
        impl->slot->listener = std::move(listener);
    }
    impl->StartWorker();
    Impl* target = impl.get();
    impl->Enqueue([target, roomName] { target->RunJoin(roomName); });
}

void NatsRoomConnection::Write(int owner, const std::string& key, std::vector<std::uint8_t> value,
                               std::uint64_t expectedRevision) {
    impl->PublishWrite(owner, key, std::move(value), expectedRevision);
}

void NatsRoomConnection::Erase(int owner, const std::string& key) {
    Impl* target = impl.get();
    impl->Enqueue([target, owner, key] { target->RunErase(owner, key); });
}

void NatsRoomConnection::Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) {
    impl->Publish(channel, message);
}

void NatsRoomConnection::Close() {
    impl->Close();
}

std::unique_ptr<RoomConnection> MakeNatsRoomConnection(const RoomSettings& settings) {
    return std::make_unique<NatsRoomConnection>(settings);
}

}  // namespace engine::realtime
