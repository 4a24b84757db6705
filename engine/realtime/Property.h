#pragma once

#include "engine/realtime/Equality.h"
#include "engine/realtime/Forward.h"
#include "engine/realtime/WireValue.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine::realtime {

// The zero value each property starts at: 0, false, no string, the zero vector, the all-zero
// rotation.
template <typename T>
T ZeroValue() {
    if constexpr (std::is_same_v<T, glm::quat>) {
        return glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
        return glm::vec3(0.0f);
    } else {
        return T{};
    }
}

// Reliable values are kept by the room and reach late joiners; unreliable ones travel once.
enum class Delivery { Reliable, Unreliable };

// One property of a model, seen without its value type: what the model's generic steps (read,
// write, revert) need.
class PropertyBase {
public:
    virtual ~PropertyBase() = default;
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    std::uint32_t Id() const { return id; }
    Delivery GetDelivery() const { return delivery; }
    virtual ValueType Type() const = 0;
    virtual WireValue Value() const = 0;
    // Whether a local write awaits the room's confirmation (reliable properties only).
    bool PendingConfirmation() const { return pending; }
    virtual bool HasChangeEvent() const = 0;

protected:
    PropertyBase(RealtimeModel& model, std::uint32_t id, Delivery delivery);

    // Marks the model's outgoing data of this delivery as changed.
    void MarkChanged();

    RealtimeModel& model;

private:
    friend class RealtimeModel;

    // A value from the room. For a reliable property it becomes the confirmed value and, unless
    // a local write is pending, the value. True when the value changed.
    virtual bool ReadRemote(const WireValue& value) = 0;
    // The value the room last confirmed becomes the value again. True when that changed it.
    virtual bool Revert() = 0;
    // The room accepted `sent`: it is confirmed, and no longer pending if it is still the value.
    virtual void Confirm(const WireValue& sent) = 0;
    // Stores a value as the room holds it, without events (a model bound to stored state).
    virtual void Restore(const WireValue& value) = 0;
    virtual void FireChangeEvent() = 0;

    std::uint32_t id;
    Delivery delivery;

protected:
    bool pending = false;
};

// A typed property. Declare properties as members of the model, in the model's declared order:
// each registers itself with the model as it is constructed.
template <typename T>
class Property final : public PropertyBase {
public:
    Property(RealtimeModel& model, std::uint32_t id, Delivery delivery)
        : PropertyBase(model, id, delivery) {}

    const T& Get() const { return value; }
    operator const T&() const { return value; }

    // Ignores a value equal to the current one (Equality.h). Otherwise stores it, marks the
    // model's outgoing data of this delivery as changed and fires the change event before
    // returning.
    void Set(const T& newValue) {
        if (ValuesEqual(value, newValue)) return;
        value = newValue;
        if (GetDelivery() == Delivery::Reliable) pending = true;
        MarkChanged();
        FireChangeEvent();
    }

    // What the property's change event is; the model wires it to its named event.
    void SetChangeEvent(std::function<void(const T&)> event) { changeEvent = std::move(event); }

    ValueType Type() const override { return ValueTypeOf<T>::VALUE; }
    WireValue Value() const override { return value; }
    bool HasChangeEvent() const override { return static_cast<bool>(changeEvent); }

private:
    bool ReadRemote(const WireValue& wire) override {
        const T& received = std::get<T>(wire);
        if (GetDelivery() == Delivery::Reliable) {
            confirmed = received;
            if (pending) return false;
        }
        bool changed = !ValuesEqual(value, received);
        value = received;
        return changed;
    }
    bool Revert() override {
        pending = false;
        bool changed = !ValuesEqual(value, confirmed);
        value = confirmed;
        return changed;
    }
    void Confirm(const WireValue& sent) override {
        const T& sentValue = std::get<T>(sent);
        confirmed = sentValue;
        if (Value() == sent) pending = false;
    }
    void Restore(const WireValue& wire) override {
        value = std::get<T>(wire);
        confirmed = value;
        pending = false;
    }
    void FireChangeEvent() override {
        if (changeEvent) changeEvent(value);
    }

    T value = ZeroValue<T>();
    T confirmed = ZeroValue<T>();
    std::function<void(const T&)> changeEvent;
};

}  // namespace engine::realtime
