#include "engine/realtime/UpdateCodec.h"

#include "engine/realtime/ByteReader.h"

#include <cmath>

namespace engine::realtime {
namespace {

// The one-byte type tags of the wire; a missing string has a tag of its own.
enum Tag : std::uint8_t {
    TAG_INT = 1,
    TAG_LONG = 2,
    TAG_BOOL = 3,
    TAG_FLOAT = 4,
    TAG_STRING = 5,
    TAG_MISSING_STRING = 6,
    TAG_VECTOR3 = 7,
    TAG_QUATERNION = 8,
};

constexpr std::size_t ENTRY_HEADER_BYTES = 5;  // u32 id and the tag

struct Encoder {
    std::vector<std::uint8_t>& bytes;
    void operator()(std::int32_t value) const {
        bytes.push_back(TAG_INT);
        detail::AppendLittleEndian(bytes, static_cast<std::uint32_t>(value));
    }
    void operator()(std::int64_t value) const {
        bytes.push_back(TAG_LONG);
        detail::AppendLittleEndian(bytes, static_cast<std::uint64_t>(value));
    }
    void operator()(bool value) const {
        bytes.push_back(TAG_BOOL);
        bytes.push_back(value ? 1 : 0);
    }
    void operator()(float value) const {
        bytes.push_back(TAG_FLOAT);
        detail::AppendFloat(bytes, value);
    }
    void operator()(const RealtimeString& value) const {
        if (!value) {
            bytes.push_back(TAG_MISSING_STRING);
            return;
        }
        bytes.push_back(TAG_STRING);
        detail::AppendLittleEndian(bytes, static_cast<std::uint32_t>(value->size()));
        bytes.insert(bytes.end(), value->begin(), value->end());
    }
    void operator()(const glm::vec3& value) const {
        bytes.push_back(TAG_VECTOR3);
        for (int axis = 0; axis < 3; ++axis) detail::AppendFloat(bytes, value[axis]);
    }
    void operator()(const glm::quat& value) const {
        bytes.push_back(TAG_QUATERNION);
        for (float component : {value.x, value.y, value.z, value.w}) {
            detail::AppendFloat(bytes, component);
        }
    }
};

bool ReadFiniteFloats(detail::ByteReader& reader, float* values, int count, std::string& error) {
    for (int index = 0; index < count; ++index) {
        if (!reader.ReadFloat(values[index])) {
            error = "truncated value";
            return false;
        }
        if (!std::isfinite(values[index])) {
            error = "a number that is not finite";
            return false;
        }
    }
    return true;
}

}  // namespace

void UpdateWriter::Write(std::uint32_t id, const WireValue& value) {
    detail::AppendLittleEndian(bytes, id);
    std::visit(Encoder{bytes}, value);
}

std::size_t UpdateWriter::Length(const WireValue& value) {
    switch (TypeOf(value)) {
        case ValueType::Int:
            return ENTRY_HEADER_BYTES + 4;
        case ValueType::Long:
            return ENTRY_HEADER_BYTES + 8;
        case ValueType::Bool:
            return ENTRY_HEADER_BYTES + 1;
        case ValueType::Float:
            return ENTRY_HEADER_BYTES + 4;
        case ValueType::String: {
            const auto& text = std::get<RealtimeString>(value);
            return ENTRY_HEADER_BYTES + (text ? 4 + text->size() : 0);
        }
        case ValueType::Vector3:
            return ENTRY_HEADER_BYTES + 12;
        case ValueType::Quaternion:
            return ENTRY_HEADER_BYTES + 16;
    }
    return ENTRY_HEADER_BYTES;
}

DecodedUpdate DecodeUpdate(std::span<const std::uint8_t> bytes) {
    DecodedUpdate result;
    detail::ByteReader reader(bytes);
    while (!reader.AtEnd()) {
        UpdateEntry entry;
        std::uint8_t tag = 0;
        if (!reader.ReadU32(entry.id) || !reader.ReadU8(tag)) {
            result.error = "truncated entry header";
            break;
        }
        switch (tag) {
            case TAG_INT: {
                std::uint32_t raw = 0;
                if (!reader.ReadU32(raw)) result.error = "truncated value";
                entry.value = static_cast<std::int32_t>(raw);
                break;
            }
            case TAG_LONG: {
                std::uint64_t raw = 0;
                if (!reader.ReadU64(raw)) result.error = "truncated value";
                entry.value = static_cast<std::int64_t>(raw);
                break;
            }
            case TAG_BOOL: {
                std::uint8_t raw = 0;
                if (!reader.ReadU8(raw)) {
                    result.error = "truncated value";
                } else if (raw > 1) {
                    result.error = "a bool other than 0 or 1";
                }
                entry.value = raw == 1;
                break;
            }
            case TAG_FLOAT: {
                float value = 0;
                ReadFiniteFloats(reader, &value, 1, result.error);
                entry.value = value;
                break;
            }
            case TAG_STRING: {
                std::uint32_t length = 0;
                std::string text;
                if (!reader.ReadU32(length)) {
                    result.error = "truncated string length";
                } else if (length > MAXIMUM_STRING_BYTES || length > reader.Remaining()) {
                    result.error = "a string length past the end";
                } else {
                    reader.ReadBytes(length, text);
                }
                entry.value = RealtimeString{std::move(text)};
                break;
            }
            case TAG_MISSING_STRING:
                entry.value = RealtimeString{};
                break;
            case TAG_VECTOR3: {
                float values[3] = {};
                ReadFiniteFloats(reader, values, 3, result.error);
                entry.value = glm::vec3(values[0], values[1], values[2]);
                break;
            }
            case TAG_QUATERNION: {
                float values[4] = {};
                ReadFiniteFloats(reader, values, 4, result.error);
                entry.value = glm::quat(values[3], values[0], values[1], values[2]);
                break;
            }
            default:
                result.error = "unknown type tag " + std::to_string(tag);
                break;
        }
        if (!result.error.empty()) break;
        result.entries.push_back(std::move(entry));
    }
    if (!result.error.empty()) result.entries.clear();
    return result;
}

}  // namespace engine::realtime
