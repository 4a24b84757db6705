#pragma once

#include "engine/core/Object.h"
#include "engine/realtime/Forward.h"
#include "engine/realtime/Property.h"
#include "engine/realtime/UpdateCodec.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::realtime {

// Which properties an outgoing update carries.
enum class WriteScope { Changed, All };

// The base of every realtime model: properties keyed by numeric id, each reliable or unreliable,
// declared (and written) in a fixed order. Local writes fire change events at once; a remote
// update fires them after it has been read whole, in declared order. A model lives in a model
// hierarchy (its view's root model is its parent) that carries ownership.
class RealtimeModel : public Object {
public:
    RealtimeModel();
    ~RealtimeModel() override;

    // The properties in declared order.
    const std::vector<PropertyBase*>& Properties() const { return properties; }
    PropertyBase* FindProperty(std::uint32_t id) const;

    // The room-wide name of this model's state; empty until the model is bound to a room.
    const std::string& Key() const { return key; }

    // The client that owns this model itself (-1: nobody), and the first owner found on the way
    // up through its parents.
    int OwnerIDSelf() const { return ownerID; }
    int OwnerIDInHierarchy() const;
    void SetOwnerID(int clientID);
    // Whether this client owns the model itself, or it or one of its parents.
    bool IsOwnedLocallySelf() const;
    bool IsOwnedLocallyInHierarchy() const;
    // Created just now by this client rather than received from the room.
    bool IsFresh() const { return fresh; }
    // This client's id in the room the model is bound to; -1 when not in a room.
    int LocalClientID() const { return localClientID; }

    RealtimeModel* Parent() const { return parent; }
    // Moves the model under another parent model. Each reliable property gives up waiting for
    // the room's confirmation of an unconfirmed local write; then ParentReplaced runs.
    void SetParent(RealtimeModel* newParent);

    // Whether outgoing data of the delivery has changed since it was last written.
    bool HasChanges(Delivery delivery) const;

    // The room's side of the model (the room client calls these on the main thread).
    // Reads a remote update: forgets what the previous update changed, reads each entry of a
    // declared id and type (others are skipped), refreshes the plain copies when anything
    // changed, then fires the change events of changed properties in declared order.
    void ReadUpdate(std::span<const UpdateEntry> entries);
    // Writes the properties of one delivery in declared order and forgets their changes.
    std::vector<std::uint8_t> WriteUpdate(Delivery delivery, WriteScope scope);
    // The same, appended to `bytes`.
    void AppendUpdate(Delivery delivery, WriteScope scope, std::vector<std::uint8_t>& bytes);
    // The byte length WriteUpdate would produce, summed in declared order.
    std::size_t WriteLength(Delivery delivery, WriteScope scope) const;
    // The room did not accept the local reliable writes: each pending property takes its
    // confirmed value again, is recorded as changed, and fires its event as after a read.
    void RevertUnconfirmed();
    // The room accepted a reliable update carrying `sent`.
    void ConfirmWrite(std::span<const UpdateEntry> sent);
    // Takes the state the room holds for a model bound after it was stored; fires nothing.
    void RestoreState(std::span<const UpdateEntry> entries);
    void AttachToRoom(std::string key, int localClientID, bool fresh);
    void DetachFromRoom();

protected:
    // The steps a model may add to; each runs on the main thread.
    // After the model moved under another parent model.
    virtual void ParentReplaced(RealtimeModel* previousParent, RealtimeModel* currentParent);
    // Before the first entry of a remote update is read.
    virtual void WillRead() {}
    // After a whole remote update was read (or a revert applied) and the events fired.
    virtual void DidRead() {}
    // Refreshes the model's plain copies of its values; after a local write and after every
    // remote update that changed something.
    virtual void RefreshPlainCopies() {}

private:
    friend class PropertyBase;

    // What the hierarchy says of ownership, worked out again only after some model's owner,
    // parent or room changed: the room client asks it of every model it reads or flushes.
    struct Ownership {
        std::uint64_t epoch = 0;
        int ownerInHierarchy = -1;
        bool ownedLocally = false;
    };
    const Ownership& CurrentOwnership() const;
    // Counts the changes that can move any model's ownership; atomic because worlds on other
    // threads (headsets of one test process) have models of their own.
    static std::atomic<std::uint64_t> ownershipEpoch;

    void Declare(PropertyBase& property);
    void MarkChanged(PropertyBase& property);
    void FireRecorded();

    std::vector<PropertyBase*> properties;
    std::vector<std::uint32_t> changedReliable;
    std::vector<std::uint32_t> changedUnreliable;
    // What the update being read changed, as (id, changed) in reading order.
    std::vector<std::pair<std::uint32_t, bool>> readRecord;
    std::string key;
    RealtimeModel* parent = nullptr;
    int ownerID = -1;
    int localClientID = -1;
    bool fresh = false;
    mutable Ownership ownership;
};

}  // namespace engine::realtime
