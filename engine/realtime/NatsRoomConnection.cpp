/*
 * Connects a room client to a NATS server: stored state lives in a JetStream key-value bucket,
 * while presence and unreliable messages travel as plain NATS messages. Join queues RunJoin on a
 * worker thread, which connects, binds the bucket, claims a client id, subscribes and starts the
 * watch thread; that thread gathers the stored state, reports Joined and then passes on later
 * changes. Reliable writes are published from the caller's thread and matched to their answers by
 * a number in the reply subject. Reports to the listener go through one shared slot, which Close
 * empties before it ends the connection, joins both threads and frees the handles.
 */
#include "engine/realtime/NatsRoomConnection.h"

#include "engine/realtime/ClientCounter.h"
#include "engine/realtime/RoomAddress.h"

#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace engine::realtime {
namespace {

// Bounds AllocateClientID along with the join's deadline, whichever is reached first. With 20 ms
// before each attempt but the first, all 100 attempts spend at least 99 * 20 = 1980 ms pausing.
constexpr int CLIENT_ID_ATTEMPTS = 100;
// How long the watch thread waits for an entry before it looks again at Closing and at overdue
// writes. In a quiet room this is about how late a write's time-out can be noticed.
constexpr std::int64_t WATCH_POLL_MILLISECONDS = 100;
// How long Close waits for libnats's last callbacks; they come within milliseconds.
constexpr auto END_WAIT = std::chrono::seconds(2);
// Between two tries of a server request that timed out or raced another client's.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(20);

using SteadyClock = std::chrono::steady_clock;

std::string StatusText(natsStatus status) {
    return natsStatus_GetText(status);
}

// JetStream's answer to a store whose expected revision is not the key's last.
constexpr int WRONG_LAST_SEQUENCE = 10071;

// What a JetStream publish acknowledgement says: the stored revision, or the error code (0 when
// the answer is not an acknowledgement at all, such as "no responders").
struct Acknowledgement {
    std::uint64_t revision = 0;
    int errorCode = 0;
};

// Turns the JSON answer into a revision or an error code: {"seq": 42} gives revision 42 and code
// 0, {"error": {"err_code": 10071}} gives revision 0 and code 10071. Anything unreadable leaves
// both at 0, which the caller reports as a refused write.
Acknowledgement ReadAcknowledgement(natsMsg* message) {
    Acknowledgement read;
    const char* status = nullptr;
    if (natsMsgHeader_Get(message, "Status", &status) == NATS_OK) return read;
    const char* data = natsMsg_GetData(message);
    const int length = natsMsg_GetDataLength(message);
    if (!data || length <= 0) return read;
    // The last argument turns exceptions off, so malformed text gives a discarded value that fails
    // the is_object test instead of throwing through a libnats callback.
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

// What a subscription callback needs: where to report, and on which channel.
struct ChannelContext {
    std::shared_ptr<ListenerSlot> slot;
    RoomChannel channel;
};

// Its code runs on the caller's threads, the worker, the watch thread and libnats's own threads. A
// listener may call Write or Publish during a report, which takes `mutex` while the slot's lock is
// held; so reports are made with none of this class's other locks held, or two threads could block
// each other. Where `mutex` and `writesMutex` are both needed, `mutex` is taken first. Callbacks
// and jobs hold plain pointers to this object, so it must live until Close has finished.
class NatsRoomConnection::Impl {
public:
    explicit Impl(RoomSettings settings) : settings(std::move(settings)) {}

    RoomSettings settings;
    std::optional<RoomAddress> address;
    std::shared_ptr<ListenerSlot> slot = std::make_shared<ListenerSlot>();

    // Guards the handles below against Close.
    std::mutex mutex;
    // Set once by Close and never reset. Publish and PublishWrite test it under `mutex` and keep
    // the lock while they send, so no send can be using the connection once Close has set it and
    // gone on.
    bool closing = false;
    natsOptions* options = nullptr;
    natsConnection* connection = nullptr;
    jsCtx* jetStream = nullptr;
    kvStore* store = nullptr;
    kvWatcher* watcher = nullptr;
    natsSubscription* presence = nullptr;
    natsSubscription* unreliable = nullptr;
    // libnats keeps the addresses of these two contexts for as long as the subscriptions deliver,
    // so they are members rather than locals of RunJoin, and are filled in before subscribing.
    ChannelContext presenceContext;
    ChannelContext unreliableContext;

    // Reliable writes go out at once from the caller's thread as JetStream publishes that name
    // the revision they expect, and their acknowledgements come back on one inbox subscription
    // (`writeInbox`.<write number>), so a write waits for no worker. Each write in flight is
    // kept until its answer, or until the request time-out fails it.
    struct WriteInFlight {
        std::string key;
        // Kept beside the sent message because a refused create may have to be run again on the
        // worker with the same bytes.
        std::vector<std::uint8_t> value;
        std::uint64_t expectedRevision = 0;
        SteadyClock::time_point deadline;
    };
    natsSubscription* acknowledgements = nullptr;
    std::string writeInbox;
    std::mutex writesMutex;
    std::map<std::uint64_t, WriteInFlight> writesInFlight;
    // Starts at 1, so the 0 that strtoull gives for a reply subject without a number matches no
    // write in flight.
    std::uint64_t nextWrite = 1;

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

    // Copies the payload out before the message is destroyed, as the data pointer belongs to the
    // message. The copy is made outside the listener's lock, which keeps the time under it short.
    static void OnMessage(natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
        auto* context = static_cast<ChannelContext*>(closure);
        const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(message));
        std::vector<std::uint8_t> bytes(data, data + natsMsg_GetDataLength(message));
        natsMsg_Destroy(message);
        context->slot->With([&](RoomConnectionListener& listener) {
            listener.Received(context->channel, std::move(bytes));
        });
    }

    // libnats calls back on its own threads, also after natsConnection_Close returned: the
    // connection's closed callback and each subscription's completion are counted, and Close
    // waits for them before this object may go.
    std::mutex endsMutex;
    std::condition_variable endsChanged;
    // May fall below zero for a moment: a callback can call Ended before the worker reaches the
    // matching ExpectEnd. Close joins the worker before it waits, so by then every ExpectEnd has
    // been counted and zero means that all the callbacks have come.
    int pendingEnds = 0;

    void ExpectEnd() {
        std::lock_guard lock(endsMutex);
        ++pendingEnds;
    }
    // The last touch of this object by a callback.
    void Ended() {
        std::lock_guard lock(endsMutex);
        --pendingEnds;
        // Notified with the lock still held, so the waiter cannot return and let the condition
        // variable be destroyed while it is being used here.
        endsChanged.notify_all();
    }
    void WaitForEnds() {
        std::unique_lock lock(endsMutex);
        // The wait is bounded, so Close goes on after END_WAIT even if a callback has not come.
        endsChanged.wait_for(lock, END_WAIT, [this] { return pendingEnds <= 0; });
    }

    // Reports only an end that Close did not ask for. With reconnecting switched off, a lost
    // server leads here as well. Ended is called in both cases, because Close counts on this
    // callback.
    static void OnClosed(natsConnection*, void* closure) {
        auto* impl = static_cast<Impl*>(closure);
        if (!impl->Closing()) {
            impl->slot->With([](RoomConnectionListener& listener) {
                listener.Closed("the connection to the room server ended");
            });
        }
        impl->Ended();
    }

    static void OnSubscriptionComplete(void* closure) { static_cast<Impl*>(closure)->Ended(); }

    static void OnError(natsConnection*, natsSubscription*, natsStatus, void*) {
        // Asynchronous errors (a slow consumer) lose unreliable messages only; nothing to do.
    }

    void Fail(const std::string& reason) {
        slot->With([&](RoomConnectionListener& listener) { listener.JoinFailed(reason); });
    }

    // Until the join's deadline passes or Close is called.
    bool MayRetry(SteadyClock::time_point deadline) {
        // Closing is asked before and after the pause, so a Close made during the sleep prevents
        // another try.
        if (Closing() || SteadyClock::now() >= deadline) return false;
        std::this_thread::sleep_for(RETRY_PAUSE);
        return !Closing();
    }

    // Binds the room bucket, creating it when nobody has. Clients joining a fresh server at
    // once race to create it, and a read made while it is being created may time out, so
    // anything but success is tried again until the deadline.
    natsStatus BindBucket(SteadyClock::time_point deadline) {
        std::string bucket = address->Bucket();
        natsStatus status = NATS_OK;
        do {
            status = js_KeyValue(&store, jetStream, bucket.c_str());
            if (status == NATS_OK) return status;
            if (status == NATS_NOT_FOUND) {
                kvConfig config;
                kvConfig_Init(&config);
                config.Bucket = bucket.c_str();
                // One value is kept for each key: the room needs the current state, not its past.
                config.History = 1;
                status = js_CreateKeyValue(&store, jetStream, &config);
                if (status == NATS_OK) return status;
            }
        } while (MayRetry(deadline));
        return status;
    }

    // Takes the next id from the room's counter by compare-and-set and claims it with a
    // create-only key. A counter that does not hold a valid id is repaired, never trusted; an id
    // whose claim exists already (a counter set back) moves the counter past it.
    std::optional<int> AllocateClientID(SteadyClock::time_point deadline) {
        std::string counterKey = address->ClientCounterKey();
        for (int attempt = 0; attempt < CLIENT_ID_ATTEMPTS; ++attempt) {
            if (attempt > 0 && !MayRetry(deadline)) break;
            kvEntry* entry = nullptr;
            natsStatus status = kvStore_Get(&entry, store, counterKey.c_str());
            std::uint64_t revision = 0;
            int candidate = 0;
            // No counter yet: this client takes id 0 by creating the counter with what follows 0.
            // Create fails if another client got there first, and the next attempt then reads that
            // client's counter.
            if (status == NATS_NOT_FOUND) {
                std::string following = ClientCounter::Following(0);
                status =
                    kvStore_CreateString(&revision, store, counterKey.c_str(), following.c_str());
                if (status != NATS_OK) continue;
            } else if (status != NATS_OK) {
                continue;  // a read that timed out: the bound is the deadline
            } else {
                // The text is a view into the entry's memory, so it is parsed, and the revision
                // read, before the entry is destroyed.
                std::string_view text(static_cast<const char*>(kvEntry_Value(entry)),
                                      static_cast<std::size_t>(kvEntry_ValueLen(entry)));
                std::optional<int> next = ClientCounter::Parse(text);
                std::uint64_t last = kvEntry_Revision(entry);
                kvEntry_Destroy(entry);
                if (!next) {
                    // The repair is stored only if the counter is still at the revision just read,
                    // so it cannot overwrite another client's repair. Its result needs no check:
                    // the next attempt reads the counter afresh either way.
                    std::string restart = std::to_string(ClientCounter::Restart(last, 0));
                    kvStore_UpdateString(&revision, store, counterKey.c_str(), restart.c_str(),
                                         last);
                    continue;
                }
                candidate = *next;
                std::string following = ClientCounter::Following(candidate);
                status = kvStore_UpdateString(&revision, store, counterKey.c_str(),
                                              following.c_str(), last);
                if (status != NATS_OK) continue;  // another client took it meanwhile
            }
            // The counter alone would hand an id out twice if it were ever set back. The claim key
            // can be created only once, so an id is returned only after its claim has succeeded.
            std::string claimKey = address->ClientClaimKey(candidate);
            std::uint64_t claimRevision = 0;
            std::string claimValue = std::to_string(candidate);
            status =
                kvStore_CreateString(&claimRevision, store, claimKey.c_str(), claimValue.c_str());
            if (status == NATS_OK) return candidate;
            if (status == NATS_TIMEOUT) continue;  // the id may be lost; another comes next
            // `revision` is the one this client's own update or create of the counter produced, so
            // the counter is moved only if nobody has changed it since. For a claimed id 5 the
            // restart is asked to begin from 6.
            std::string restart = std::to_string(ClientCounter::Restart(revision, candidate + 1));
            kvStore_UpdateString(&revision, store, counterKey.c_str(), restart.c_str(), revision);
        }
        return std::nullopt;
    }

    // Runs on the worker as the first job, so erases queued after Join wait until it is done. Each
    // step needs the handle made by the one before it. A failure reports JoinFailed and returns at
    // once, leaving the handles made so far for Close to free.
    void RunJoin(const std::string& roomName) {
        if (settings.url.empty()) return Fail("no room server is configured");
        if (settings.user.empty() || settings.password.empty()) {
            return Fail("no room credential is configured");
        }
        if (!RoomAddress::IsValidPrefix(settings.subjectPrefix)) {
            return Fail("the subject prefix is not dot-separated tokens");
        }
        address.emplace(settings.subjectPrefix, roomName);
        // The settings hold seconds and libnats takes milliseconds: 2.5 becomes 2500. The deadline
        // is fixed here, so time spent connecting counts against the retries for the bucket and
        // the client id.
        auto timeout = static_cast<std::int64_t>(settings.requestTimeoutSeconds * 1000.0);
        auto deadline = SteadyClock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(
                                                 settings.joinTimeoutSeconds * 1000.0));

        natsStatus status = natsOptions_Create(&options);
        if (status == NATS_OK) status = natsOptions_SetURL(options, settings.url.c_str());
        if (status == NATS_OK) {
            status =
                natsOptions_SetUserInfo(options, settings.user.c_str(), settings.password.c_str());
        }
        // A lost connection ends this object for good: without reconnecting, libnats calls
        // OnClosed, and the listener hears Closed.
        if (status == NATS_OK) status = natsOptions_SetAllowReconnect(options, false);
        // Keeps the server from sending this connection its own messages, so a client does not
        // receive its own presence.
        if (status == NATS_OK) status = natsOptions_SetNoEcho(options, true);
        // Poses and heartbeats go out at once rather than wait for the flusher.
        if (status == NATS_OK) status = natsOptions_SetSendAsap(options, true);
        if (status == NATS_OK) status = natsOptions_SetTimeout(options, timeout);
        if (status == NATS_OK) status = natsOptions_SetName(options, "orvel3d");
        if (status == NATS_OK) status = natsOptions_SetClosedCB(options, OnClosed, this);
        if (status == NATS_OK) status = natsOptions_SetErrorHandler(options, OnError, this);
        if (status != NATS_OK) return Fail("bad connection options: " + StatusText(status));

        natsConnection* connected = nullptr;
        status = natsConnection_Connect(&connected, options);
        if (status != NATS_OK) return Fail("could not connect: " + StatusText(status));
        ExpectEnd();
        {
            std::lock_guard lock(mutex);
            connection = connected;
            // Close may have run while the connection was being made and found none to close. It
            // is stored first, so that Close, which joins this worker before freeing handles,
            // still destroys it.
            if (closing) return;
        }

        jsOptions jetStreamOptions;
        jsOptions_Init(&jetStreamOptions);
        jetStreamOptions.Wait = timeout;
        status = natsConnection_JetStream(&jetStream, connection, &jetStreamOptions);
        if (status != NATS_OK) return Fail("no JetStream: " + StatusText(status));

        status = BindBucket(deadline);
        if (status != NATS_OK) return Fail("no room state bucket: " + StatusText(status));

        std::optional<int> clientID = AllocateClientID(deadline);
        if (!clientID) return Fail("no client id from the room");

        presenceContext = {slot, RoomChannel::Presence};
        unreliableContext = {slot, RoomChannel::Unreliable};
        std::string presenceSubject = address->PresenceSubject();
        std::string unreliableSubject = address->UnreliableSubject();
        auto subscribe = [&](natsSubscription** subscription, const std::string& subject,
                             ChannelContext* context) {
            natsStatus made = natsConnection_Subscribe(subscription, connection, subject.c_str(),
                                                       OnMessage, context);
            // The handle is already stored when setting the completion callback fails, so Close
            // destroys it. The end is counted only if the callback was set, since otherwise Close
            // would wait for one that never comes.
            if (made != NATS_OK) return made;
            made = natsSubscription_SetOnCompleteCB(*subscription, OnSubscriptionComplete, this);
            if (made == NATS_OK) ExpectEnd();
            return made;
        };
        status = subscribe(&presence, presenceSubject, &presenceContext);
        if (status == NATS_OK)
            status = subscribe(&unreliable, unreliableSubject, &unreliableContext);
        if (status == NATS_OK) status = SubscribeAcknowledgements();
        // Waits for the server to have handled the subscriptions, so messages sent by others after
        // this point are not missed when the watch starts and Joined is reported.
        if (status == NATS_OK) status = natsConnection_Flush(connection);
        if (status != NATS_OK) return Fail("could not subscribe: " + StatusText(status));

        kvWatchOptions watchOptions;
        kvWatchOptions_Init(&watchOptions);
        std::string pattern = address->RoomKeyPattern();
        status = kvStore_Watch(&watcher, store, pattern.c_str(), &watchOptions);
        if (status != NATS_OK) return Fail("could not watch the room: " + StatusText(status));
        int id = *clientID;
        watchThread = std::thread([this, id] { Watch(id); });
    }

    // Makes one wildcard subscription serve all writes: with an inbox I, `writeInbox` is "I." and
    // the pattern is "I.*", so the answer to write 17 arrives on "I.17". Both members are set
    // under `mutex`, and PublishWrite sends nothing until it sees the subscription there.
    natsStatus SubscribeAcknowledgements() {
        natsInbox* inbox = nullptr;
        natsStatus status = natsInbox_Create(&inbox);
        if (status != NATS_OK) return status;
        std::string prefix = std::string(inbox) + ".";
        natsInbox_Destroy(inbox);
        natsSubscription* subscription = nullptr;
        const std::string pattern = prefix + "*";
        status = natsConnection_Subscribe(&subscription, connection, pattern.c_str(),
                                          OnAcknowledgement, this);
        if (status != NATS_OK) return status;
        status = natsSubscription_SetOnCompleteCB(subscription, OnSubscriptionComplete, this);
        if (status == NATS_OK) ExpectEnd();
        std::lock_guard lock(mutex);
        writeInbox = std::move(prefix);
        acknowledgements = subscription;
        return status;
    }

    static void OnAcknowledgement(natsConnection*, natsSubscription*, natsMsg* message,
                                  void* closure) {
        auto* impl = static_cast<Impl*>(closure);
        const std::string_view subject = natsMsg_GetSubject(message);
        // Takes the digits after the last dot, so a subject ending in ".17" gives write 17. They
        // are copied into a string because strtoull needs a terminated one.
        const std::uint64_t number =
            std::strtoull(std::string(subject.substr(subject.rfind('.') + 1)).c_str(), nullptr, 10);
        const Acknowledgement answer = ReadAcknowledgement(message);
        natsMsg_Destroy(message);
        // The write is moved out of the map under the lock, so either this callback or
        // FailOverdueWrites gets it, never both, and its result is reported at most once.
        std::optional<WriteInFlight> write;
        {
            std::lock_guard lock(impl->writesMutex);
            auto found = impl->writesInFlight.find(number);
            if (found == impl->writesInFlight.end()) return;  // failed by the time-out already
            write = std::move(found->second);
            impl->writesInFlight.erase(found);
        }
        // Only a create, with expected revision 0, is run again; a refused update is a real
        // conflict and is reported as such. If the key does exist, the store's create fails too,
        // and RunWrite then reports the refusal.
        if (answer.revision == 0 && write->expectedRevision == 0 &&
            answer.errorCode == WRONG_LAST_SEQUENCE) {
            // A key that was erased keeps a delete marker, which a create must replace: the
            // store's own create does that, on the worker.
            impl->Enqueue([impl, key = std::move(write->key), value = std::move(write->value)] {
                impl->RunWrite(key, value, 0);
            });
            return;
        }
        impl->slot->With([&](RoomConnectionListener& listener) {
            listener.WriteFinished(write->key, answer.revision != 0, answer.revision);
        });
    }

    // Sends a reliable write; its answer comes to OnAcknowledgement.
    void PublishWrite(const std::string& key, std::vector<std::uint8_t> value,
                      std::uint64_t expectedRevision) {
        std::lock_guard lock(mutex);
        if (closing || !connection || !acknowledgements || !address) return;
        std::uint64_t number = 0;
        const auto timeout = std::chrono::milliseconds(
            static_cast<std::int64_t>(settings.requestTimeoutSeconds * 1000.0));
        {
            std::lock_guard writes(writesMutex);
            number = nextWrite++;
            // Recorded before the message is sent, because the answer can arrive on a libnats
            // thread before the publish call returns, and an unknown number is ignored.
            writesInFlight[number] = {key, value, expectedRevision, SteadyClock::now() + timeout};
        }
        // A key-value bucket stores each key under the subject "$KV.<bucket>.<key>", so a plain
        // publish there is a store to that key.
        const std::string subject = "$KV." + address->Bucket() + "." + address->ModelKey(key);
        const std::string reply = writeInbox + std::to_string(number);
        const std::string expected = std::to_string(expectedRevision);
        natsMsg* message = nullptr;
        natsStatus status =
            natsMsg_Create(&message, subject.c_str(), reply.c_str(),
                           reinterpret_cast<const char*>(value.data()), int(value.size()));
        if (status == NATS_OK) {
            // Asks JetStream to accept the message only if the last revision on this subject is
            // the given one; this is the compare-and-set. "0" asks for a subject that has no
            // message yet.
            status =
                natsMsgHeader_Set(message, "Nats-Expected-Last-Subject-Sequence", expected.c_str());
        }
        if (status == NATS_OK) status = natsConnection_PublishMsg(connection, message);
        natsMsg_Destroy(message);
        // A write that could not be sent is failed by the time-out, as one the server never
        // answered.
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

    // A delete or purge marker becomes an entry with `erased` set, and its revision is kept.
    // Without data the value stays empty.
    StoredEntry ToStored(kvEntry* entry) {
        StoredEntry stored;
        stored.key = address->ModelKeyOf(kvEntry_Key(entry));
        stored.revision = kvEntry_Revision(entry);
        kvOperation operation = kvEntry_Operation(entry);
        stored.erased = operation == kvOp_Delete || operation == kvOp_Purge;
        const auto* data = static_cast<const std::uint8_t*>(kvEntry_Value(entry));
        if (data) stored.value.assign(data, data + kvEntry_ValueLen(entry));
        return stored;
    }

    // The watch first gives the stored state up to a marker (no entry), then every change.
    void Watch(int clientID) {
        std::vector<StoredEntry> snapshot;
        bool caughtUp = false;
        while (!Closing()) {
            FailOverdueWrites();
            kvEntry* entry = nullptr;
            natsStatus status = kvWatcher_Next(&entry, watcher, WATCH_POLL_MILLISECONDS);
            // Nothing came within the poll time, which is normal; going round again checks for
            // Close and for overdue writes.
            if (status == NATS_TIMEOUT) continue;
            if (status != NATS_OK) {
                if (!caughtUp) Fail("the room watch failed: " + StatusText(status));
                return;
            }
            if (!entry) {
                if (!caughtUp) {
                    caughtUp = true;
                    slot->With([&](RoomConnectionListener& listener) {
                        listener.Joined(clientID, std::move(snapshot));
                    });
                }
                continue;
            }
            if (std::optional<int> claimed = address->ClaimedClientID(kvEntry_Key(entry))) {
                kvEntry_Destroy(entry);
                slot->With(
                    [&](RoomConnectionListener& listener) { listener.ClientIDIssued(*claimed); });
                continue;
            }
            StoredEntry stored = ToStored(entry);
            kvEntry_Destroy(entry);
            // A key that ModelKeyOf turns into an empty name is not part of the stored state the
            // listener sees, so it is passed over.
            if (stored.key.empty()) continue;
            if (!caughtUp) {
                snapshot.push_back(std::move(stored));
            } else {
                slot->With([&](RoomConnectionListener& listener) {
                    listener.StoredChanged(std::move(stored));
                });
            }
        }
    }

    // The blocking form of a write, used on the worker for creates that the direct publish was
    // refused. It reports its own result, as the write has already left `writesInFlight` and can
    // no longer time out there.
    void RunWrite(const std::string& key, const std::vector<std::uint8_t>& value,
                  std::uint64_t expectedRevision) {
        if (!store || Closing()) return;
        std::string storeKey = address->ModelKey(key);
        std::uint64_t revision = 0;
        natsStatus status = expectedRevision == 0
                                ? kvStore_Create(&revision, store, storeKey.c_str(), value.data(),
                                                 static_cast<int>(value.size()))
                                : kvStore_Update(&revision, store, storeKey.c_str(), value.data(),
                                                 static_cast<int>(value.size()), expectedRevision);
        bool accepted = status == NATS_OK;
        slot->With([&](RoomConnectionListener& listener) {
            listener.WriteFinished(key, accepted, accepted ? revision : 0);
        });
    }

    // Deletes whatever revision the key has, and reports no result. The change comes back through
    // the watch as an entry with `erased` set.
    void RunErase(const std::string& key) {
        if (!store || Closing()) return;
        std::string storeKey = address->ModelKey(key);
        kvStore_Delete(store, storeKey.c_str());
    }

    // Sends without an answer: a message published before the join has subscribed, or after Close,
    // is dropped silently, and so is one that fails to send.
    void Publish(RoomChannel channel, const std::vector<std::uint8_t>& message) {
        std::lock_guard lock(mutex);
        if (closing || !connection || !address || !unreliable) return;
        std::string subject = channel == RoomChannel::Presence ? address->PresenceSubject()
                                                               : address->UnreliableSubject();
        natsConnection_Publish(connection, subject.c_str(), message.data(),
                               static_cast<int>(message.size()));
    }

    // The order matters. The listener goes first, so nothing is reported from here on. The worker
    // is joined before `watcher` and `watchThread` are looked at, because RunJoin sets them. The
    // watch thread is joined before the watcher and store it uses are destroyed.
    void Close() {
        {
            std::lock_guard lock(slot->mutex);
            slot->listener.reset();
        }
        natsConnection* open = nullptr;
        {
            std::lock_guard lock(mutex);
            // A second call, such as the destructor's after an explicit Close, returns here and
            // does not free the handles again.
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
        // Ends a wait in kvWatcher_Next, so the watch thread can be joined without sitting out its
        // poll. Destroying the watcher has to wait until that thread is done with it.
        if (watcher) kvWatcher_Stop(watcher);
        if (watchThread.joinable()) watchThread.join();
        if (watcher) kvWatcher_Destroy(watcher);
        if (store) kvStore_Destroy(store);
        if (jetStream) jsCtx_Destroy(jetStream);
        if (presence) natsSubscription_Destroy(presence);
        if (unreliable) natsSubscription_Destroy(unreliable);
        if (acknowledgements) natsSubscription_Destroy(acknowledgements);
        if (connection) natsConnection_Destroy(connection);
        if (options) natsOptions_Destroy(options);
        watcher = nullptr;
        store = nullptr;
        jetStream = nullptr;
        presence = unreliable = acknowledgements = nullptr;
        connection = nullptr;
        options = nullptr;
        WaitForEnds();
    }
};

NatsRoomConnection::NatsRoomConnection(RoomSettings settings)
    : impl(std::make_shared<Impl>(std::move(settings))) {}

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

void NatsRoomConnection::Write(const std::string& key, std::vector<std::uint8_t> value,
                               std::uint64_t expectedRevision) {
    impl->PublishWrite(key, std::move(value), expectedRevision);
}

void NatsRoomConnection::Erase(const std::string& key) {
    Impl* target = impl.get();
    impl->Enqueue([target, key] { target->RunErase(key); });
}

void NatsRoomConnection::Publish(RoomChannel channel, std::vector<std::uint8_t> message) {
    impl->Publish(channel, message);
}

void NatsRoomConnection::Close() {
    impl->Close();
}

std::unique_ptr<RoomConnection> MakeNatsRoomConnection(const RoomSettings& settings) {
    return std::make_unique<NatsRoomConnection>(settings);
}

}  // namespace engine::realtime
