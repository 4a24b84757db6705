/*
 * Keeps the change, ownership and room state of a model. Properties register themselves on
 * construction; a local write lists the property's id per delivery until AppendUpdate writes it
 * out. Incoming data takes the other path: ReadUpdate and RevertUnconfirmed change values first,
 * note the outcome in readRecord, and only then let FireRecorded raise events. Ownership answers
 * are cached per model and checked against one shared epoch, so code that changes an owner, a
 * parent or the local client id must also raise that epoch.
 */
#include "engine/realtime/RealtimeModel.h"

#include "engine/core/Assert.h"

#include <algorithm>

namespace engine::realtime {

// Runs while the derived model is being built, so member order becomes declared order: position,
// rotation, scale in RealtimeTransformModel. The model keeps a plain pointer to the property,
// which must therefore stay at its address.
PropertyBase::PropertyBase(RealtimeModel& model, std::uint32_t id, Delivery delivery)
    : model(model), id(id), delivery(delivery) {
    model.Declare(*this);
}

void PropertyBase::MarkChanged() {
    model.MarkChanged(*this);
}

RealtimeModel::RealtimeModel() = default;
RealtimeModel::~RealtimeModel() = default;

void RealtimeModel::Declare(PropertyBase& property) {
    ENGINE_ASSERT(!FindProperty(property.Id()), "a model declares one property id twice");
    properties.push_back(&property);
}

PropertyBase* RealtimeModel::FindProperty(std::uint32_t id) const {
    for (PropertyBase* property : properties) {
        if (property->Id() == id) return property;
    }
    return nullptr;
}

// Starts above a fresh model's cached epoch, so that the first question works its answer out.
std::atomic<std::uint64_t> RealtimeModel::ownershipEpoch{1};

// Rebuilds the cached answer when the epoch has moved. The walk goes on past the first owner: with
// owner 2 here, owner 5 on the parent and local client 5, ownerInHierarchy is 2 and ownedLocally
// is still true. The reference points into the cache, so a later call may overwrite what it shows.
const RealtimeModel::Ownership& RealtimeModel::CurrentOwnership() const {
    const std::uint64_t epoch = ownershipEpoch.load(std::memory_order_relaxed);
    if (ownership.epoch == epoch) return ownership;
    ownership = Ownership{epoch, -1, false};
    for (const RealtimeModel* model = this; model; model = model->parent) {
        if (ownership.ownerInHierarchy == -1) ownership.ownerInHierarchy = model->ownerID;
        // The -1 test matters because an unowned model outside a room has -1 on both sides and
        // would otherwise count as owned. The local id is this model's own, not the parent's.
        if (localClientID != -1 && model->ownerID == localClientID) ownership.ownedLocally = true;
    }
    return ownership;
}

int RealtimeModel::OwnerIDInHierarchy() const {
    return CurrentOwnership().ownerInHierarchy;
}

// Setting the same owner again leaves the epoch alone, since raising it makes all models work out
// their ownership anew.
void RealtimeModel::SetOwnerID(int clientID) {
    if (clientID == ownerID) return;
    ownerID = clientID;
    ownershipEpoch.fetch_add(1, std::memory_order_relaxed);
}

bool RealtimeModel::IsOwnedLocallySelf() const {
    return localClientID != -1 && ownerID == localClientID;
}

bool RealtimeModel::IsOwnedLocallyInHierarchy() const {
    return CurrentOwnership().ownedLocally;
}

void RealtimeModel::SetParent(RealtimeModel* newParent) {
    if (newParent == parent) return;
    RealtimeModel* previous = parent;
    parent = newParent;
    // Raised before ParentReplaced, so an override that asks about ownership gets the answer for
    // the new parent.
    ownershipEpoch.fetch_add(1, std::memory_order_relaxed);
    // A write made under the old parent is not waited for any more: the room decides anew.
    for (PropertyBase* property : properties) {
        if (property->GetDelivery() == Delivery::Reliable) property->pending = false;
    }
    ParentReplaced(previous, newParent);
}

void RealtimeModel::ParentReplaced(RealtimeModel*, RealtimeModel*) {}

bool RealtimeModel::HasChanges(Delivery delivery) const {
    return !(delivery == Delivery::Reliable ? changedReliable : changedUnreliable).empty();
}

void RealtimeModel::MarkChanged(PropertyBase& property) {
    auto& changed =
        property.GetDelivery() == Delivery::Reliable ? changedReliable : changedUnreliable;
    // Each id is listed once, however often it is written. The list's order doesn't matter,
    // because writing follows declared order.
    if (std::find(changed.begin(), changed.end(), property.Id()) == changed.end()) {
        changed.push_back(property.Id());
    }
    // Needed even when the id was already listed: the value may have changed again since.
    RefreshPlainCopies();
}

void RealtimeModel::ReadUpdate(std::span<const UpdateEntry> entries) {
    WillRead();
    readRecord.clear();
    bool anyChanged = false;
    for (const UpdateEntry& entry : entries) {
        PropertyBase* property = FindProperty(entry.id);
        // An id this model does not declare, or a value of another type, is read past.
        if (!property || property->Type() != TypeOf(entry.value)) continue;
        bool changed = property->ReadRemote(entry.value);
        readRecord.emplace_back(entry.id, changed);
        anyChanged = anyChanged || changed;
    }
    if (anyChanged) RefreshPlainCopies();
    // Events wait until all entries are read, so a handler sees the whole update and not half of
    // it. DidRead follows even when no value changed.
    FireRecorded();
    DidRead();
}

void RealtimeModel::RevertUnconfirmed() {
    readRecord.clear();
    bool anyChanged = false;
    for (PropertyBase* property : properties) {
        if (property->GetDelivery() != Delivery::Reliable || !property->pending) continue;
        bool changed = property->Revert();
        // A reverted property counts as changed even when its value happens to match.
        readRecord.emplace_back(property->Id(), true);
        anyChanged = anyChanged || changed;
    }
    // With nothing pending, neither events nor DidRead run.
    if (readRecord.empty()) return;
    if (anyChanged) RefreshPlainCopies();
    FireRecorded();
    DidRead();
}

// Walks the properties rather than the record, so a property fires at most once: records (3, true)
// and (3, false) for the same id give one event.
void RealtimeModel::FireRecorded() {
    for (PropertyBase* property : properties) {
        if (!property->HasChangeEvent()) continue;
        bool changed = std::any_of(readRecord.begin(), readRecord.end(), [&](const auto& record) {
            return record.first == property->Id() && record.second;
        });
        if (changed) property->FireChangeEvent();
    }
}

std::vector<std::uint8_t> RealtimeModel::WriteUpdate(Delivery delivery, WriteScope scope) {
    std::vector<std::uint8_t> bytes;
    AppendUpdate(delivery, scope, bytes);
    return bytes;
}

void RealtimeModel::AppendUpdate(Delivery delivery, WriteScope scope,
                                 std::vector<std::uint8_t>& bytes) {
    auto& changed = delivery == Delivery::Reliable ? changedReliable : changedUnreliable;
    for (PropertyBase* property : properties) {
        if (property->GetDelivery() != delivery) continue;
        bool include = scope == WriteScope::All ||
                       std::find(changed.begin(), changed.end(), property->Id()) != changed.end();
        if (include) UpdateWriter::Append(bytes, property->Id(), property->Value());
    }
    // The whole list of this delivery is emptied under either scope, so HasChanges turns false for
    // it; the other delivery's list is untouched.
    changed.clear();
}

// Must pick properties by the same test as AppendUpdate. It leaves the change lists alone, so it
// can be asked before writing.
std::size_t RealtimeModel::WriteLength(Delivery delivery, WriteScope scope) const {
    const auto& changed = delivery == Delivery::Reliable ? changedReliable : changedUnreliable;
    std::size_t length = 0;
    for (const PropertyBase* property : properties) {
        if (property->GetDelivery() != delivery) continue;
        bool include = scope == WriteScope::All ||
                       std::find(changed.begin(), changed.end(), property->Id()) != changed.end();
        if (include) length += UpdateWriter::Length(property->Value());
    }
    return length;
}

void RealtimeModel::ConfirmWrite(std::span<const UpdateEntry> sent) {
    for (const UpdateEntry& entry : sent) {
        PropertyBase* property = FindProperty(entry.id);
        if (property && property->GetDelivery() == Delivery::Reliable &&
            property->Type() == TypeOf(entry.value)) {
            // Passes on the value that was sent, not the current one, which a later local write
            // may already have replaced.
            property->Confirm(entry.value);
        }
    }
}

void RealtimeModel::RestoreState(std::span<const UpdateEntry> entries) {
    for (const UpdateEntry& entry : entries) {
        PropertyBase* property = FindProperty(entry.id);
        if (property && property->Type() == TypeOf(entry.value)) property->Restore(entry.value);
    }
    // Runs whether or not a value differed. WillRead and DidRead are not called here, so a
    // RealtimeTransformModel does not report a received pose after a restore.
    RefreshPlainCopies();
}

void RealtimeModel::AttachToRoom(std::string modelKey, int clientID, bool isFresh) {
    key = std::move(modelKey);
    localClientID = clientID;
    fresh = isFresh;
    // The cached ownership depends on localClientID, so joining and leaving a room both have to
    // raise the epoch.
    ownershipEpoch.fetch_add(1, std::memory_order_relaxed);
}

void RealtimeModel::DetachFromRoom() {
    localClientID = -1;
    ownershipEpoch.fetch_add(1, std::memory_order_relaxed);
    // Unsent changes are dropped here, while key, owner and parent stay as they were.
    changedReliable.clear();
    changedUnreliable.clear();
}

}  // namespace engine::realtime
