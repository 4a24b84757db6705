/*
 * Converts property values to and from the tagged entries that make up a model update. Writing
 * goes from Append through Encoder, which picks the tag and layout from the variant's alternative;
 * reading goes from DecodeUpdate through ReadValue, which picks them from the tag. Encoder,
 * ReadValue and Length each spell out the same layouts, so a change to one type's form has to be
 * made in all three. Errors pass up as a Result, and no partial list is returned.
 */
#include "engine/realtime/UpdateCodec.h"

#include "engine/realtime/ByteReader.h"

#include <array>
#include <cmath>

namespace engine::realtime {
namespace {

// The one-byte type tags of the wire; a missing string has a tag of its own.
enum Tag : std::uint8_t {
    // These numbers are the wire format and are separate from ValueType's order: Vector3 is
    // alternative 5 but tag 7. Renumbering one would make updates from existing peers unreadable.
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

// A visitor with one exact overload for each alternative of WireValue. It holds a reference, so it
// appends straight to the caller's buffer, after the id that Append has already written.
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
        // A missing string is its tag alone, while an empty one is TAG_STRING with a zero length,
        // so the difference survives the trip.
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
        // Written by name as x, y, z, w, so the wire order does not depend on how glm stores a
        // quaternion.
        for (float component : {value.x, value.y, value.z, value.w}) {
            detail::AppendFloat(bytes, component);
        }
    }
};

// Reads COUNT floats in a row and stops at the first that is truncated, NaN or infinite, so one
// bad component refuses the whole vector or quaternion.
template <std::size_t COUNT>
Result<std::array<float, COUNT>> ReadFiniteFloats(detail::ByteReader& reader) {
    std::array<float, COUNT> values{};
    for (float& value : values) {
        if (!reader.ReadFloat(value)) return Failure("truncated value");
        if (!std::isfinite(value)) return Failure("a number that is not finite");
    }
    return values;
}

// Reads the bytes after the tag. The reader is left at the next entry on success; after a failure
// its position no longer matters, since DecodeUpdate gives up.
Result<WireValue> ReadValue(detail::ByteReader& reader, std::uint8_t tag) {
    switch (tag) {
        case TAG_INT: {
            std::uint32_t raw = 0;
            if (!reader.ReadU32(raw)) return Failure("truncated value");
            return WireValue{static_cast<std::int32_t>(raw)};
        }
        case TAG_LONG: {
            std::uint64_t raw = 0;
            if (!reader.ReadU64(raw)) return Failure("truncated value");
            return WireValue{static_cast<std::int64_t>(raw)};
        }
        case TAG_BOOL: {
            std::uint8_t raw = 0;
            if (!reader.ReadU8(raw)) return Failure("truncated value");
            // Only the two bytes Encoder writes are accepted, so each bool has a single wire form.
            if (raw > 1) return Failure("a bool other than 0 or 1");
            return WireValue{raw == 1};
        }
        case TAG_FLOAT: {
            auto values = ReadFiniteFloats<1>(reader);
            if (!values) return values.GetError();
            return WireValue{(*values)[0]};
        }
        case TAG_STRING: {
            std::uint32_t length = 0;
            if (!reader.ReadU32(length)) return Failure("truncated string length");
            // Both limits are tested before any text is read, so a huge claimed length is refused
            // without being used. A string of exactly MAXIMUM_STRING_BYTES passes. The test
            // against Remaining also means the ReadBytes below has all the bytes it asks for.
            if (length > MAXIMUM_STRING_BYTES || length > reader.Remaining()) {
                return Failure("a string length past the end");
            }
            std::string text;
            reader.ReadBytes(length, text);
            return WireValue{RealtimeString{std::move(text)}};
        }
        case TAG_MISSING_STRING:
            return WireValue{RealtimeString{}};
        case TAG_VECTOR3: {
            auto values = ReadFiniteFloats<3>(reader);
            if (!values) return values.GetError();
            return WireValue{glm::vec3((*values)[0], (*values)[1], (*values)[2])};
        }
        case TAG_QUATERNION: {
            auto values = ReadFiniteFloats<4>(reader);
            if (!values) return values.GetError();
            auto& [x, y, z, w] = *values;
            // glm's constructor takes w first, although w comes last on the wire.
            return WireValue{glm::quat(w, x, y, z)};
        }
        default:
            // Entries carry no overall length, so an unknown tag cannot be skipped: there is no
            // telling where the next entry starts.
            return Failure("unknown type tag " + std::to_string(tag));
    }
}

}  // namespace

void UpdateWriter::Append(std::vector<std::uint8_t>& target, std::uint32_t id,
                          const WireValue& value) {
    detail::AppendLittleEndian(target, id);
    std::visit(Encoder{target}, value);
}

// Works out the size without encoding, and must agree with Encoder byte for byte. "abc" takes 5 +
// 4 + 3 = 12 bytes, an empty string 9 and a missing one 5.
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

// Entries are returned in wire order, and an id that occurs twice is kept twice. Empty input is a
// valid update with no entries.
Result<std::vector<UpdateEntry>> DecodeUpdate(std::span<const std::uint8_t> bytes) {
    std::vector<UpdateEntry> entries;
    detail::ByteReader reader(bytes);
    while (!reader.AtEnd()) {
        UpdateEntry entry;
        std::uint8_t tag = 0;
        // Input that ends exactly between entries ends the loop; one to four leftover bytes cannot
        // hold an id and a tag, and fail here.
        if (!reader.ReadU32(entry.id) || !reader.ReadU8(tag)) {
            return Failure("truncated entry header");
        }
        Result<WireValue> value = ReadValue(reader, tag);
        if (!value) return value.GetError();
        entry.value = std::move(value).Value();
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace engine::realtime
