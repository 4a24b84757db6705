#pragma once

#include "engine/realtime/Forward.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace engine::realtime {

// A text value that tells a missing string from an empty one.
using RealtimeString = std::optional<std::string>;

// The value types a realtime property can have; the order is that of WireValue's alternatives.
enum class ValueType { Int, Long, Bool, Float, String, Vector3, Quaternion };

using WireValue =
    std::variant<std::int32_t, std::int64_t, bool, float, RealtimeString, glm::vec3, glm::quat>;

inline ValueType TypeOf(const WireValue& value) {
    return static_cast<ValueType>(value.index());
}

// "int", "long", ... for logs and tests.
const char* ValueTypeName(ValueType type);

template <>
struct ValueTypeOf<std::int32_t> {
    static constexpr ValueType VALUE = ValueType::Int;
};
template <>
struct ValueTypeOf<std::int64_t> {
    static constexpr ValueType VALUE = ValueType::Long;
};
template <>
struct ValueTypeOf<bool> {
    static constexpr ValueType VALUE = ValueType::Bool;
};
template <>
struct ValueTypeOf<float> {
    static constexpr ValueType VALUE = ValueType::Float;
};
template <>
struct ValueTypeOf<RealtimeString> {
    static constexpr ValueType VALUE = ValueType::String;
};
template <>
struct ValueTypeOf<glm::vec3> {
    static constexpr ValueType VALUE = ValueType::Vector3;
};
template <>
struct ValueTypeOf<glm::quat> {
    static constexpr ValueType VALUE = ValueType::Quaternion;
};

}  // namespace engine::realtime
