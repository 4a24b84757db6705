#pragma once

#include "src/hub/data/HubRecordReader.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Assert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace HubRecordReader {

// Reads records straight from a JSON text as the parser reports its keys and values, leniently,
// without building the parsed document first: what a record keeps is filled as it arrives and the
// rest is skipped. The records come out as the lenient `Read` of the same document makes them,
// field by field: the exact key wins, else the first key equal ignoring ASCII case in key order;
// of repeated keys the last counts, as in a parsed document; a refused value leaves its field at
// its default and a refused list element is left out.
class RecordStream {
public:
    static constexpr std::size_t NO_FIELD = static_cast<std::size_t>(-1);
    enum class Match : std::uint8_t { None, IgnoringCase, Exact };

    struct Frame;
    // What an open array or object does with what arrives in it.
    struct FrameType {
        // The key of the next value, in an object.
        void (*key)(Frame& frame, std::string_view key);
        // The next value: a scalar, or the start of an array or object (of kind Array or Object),
        // which the frame either opens a frame for or has skipped whole.
        void (*value)(RecordStream& stream, Frame& frame, const Scalar& value);
    };

    struct Frame {
        const FrameType* type = nullptr;
        void* target = nullptr;
        std::size_t pending = NO_FIELD;  // the field the next value goes into
        // How each field's value was found so far, and the key of each found ignoring case.
        std::array<Match, detail::FieldTable::MOST_FIELDS> matched{};
        std::vector<std::pair<std::size_t, std::string>> caseKeys;
    };

    // Parses `text`, opening its top value with `document` on `target`. False when the text is
    // not JSON.
    static bool Parse(std::string_view text, const FrameType& document, void* target) {
        RecordStream stream;
        stream.frames.reserve(8);
        stream.Open(document, target);
        return nlohmann::json::sax_parse(text, &stream);
    }

    void Open(const FrameType& type, void* target) {
        frames.emplace_back();
        frames.back().type = &type;
        frames.back().target = target;
    }
    // Skips the array or object `value` starts, whole; a scalar needs no skipping.
    void SkipIfContainer(const Scalar& value) {
        if (value.kind == ValueKind::Array || value.kind == ValueKind::Object) skipping = 1;
    }

    // The frame types of a record, a list of T and a field of T (a record, a list or a scalar).
    template <typename R>
    static const FrameType& RecordFrame();
    template <typename T>
    static const FrameType& ListFrame();
    template <typename T>
    static void ReadField(RecordStream& stream, const Scalar& value, T& field);
    // Reads `value` as a list element into `elements`, or leaves it out.
    template <typename T>
    static void ReadElement(RecordStream& stream, const Scalar& value, std::vector<T>& elements);

    // The parser's callbacks.
    bool null() { return Arrive(Scalar{}); }
    bool boolean(bool value) {
        Scalar scalar;
        scalar.kind = ValueKind::Bool;
        scalar.flag = value;
        return Arrive(scalar);
    }
    bool number_integer(std::int64_t value) {
        Scalar scalar;
        scalar.kind = ValueKind::Integer;
        scalar.integer = value;
        return Arrive(scalar);
    }
    bool number_unsigned(std::uint64_t value) {
        Scalar scalar;
        scalar.kind = ValueKind::Integer;
        scalar.whole = value;
        scalar.isWhole = true;
        return Arrive(scalar);
    }
    bool number_float(double value, const std::string&) {
        Scalar scalar;
        scalar.kind = ValueKind::Float;
        scalar.number = value;
        return Arrive(scalar);
    }
    bool string(std::string& value) {
        Scalar scalar;
        scalar.kind = ValueKind::String;
        scalar.text = value;
        return Arrive(scalar);
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // not in JSON text
    bool start_object(std::size_t) { return Start(ValueKind::Object); }
    bool start_array(std::size_t) { return Start(ValueKind::Array); }
    bool key(std::string& key) {
        if (skipping == 0) frames.back().type->key(frames.back(), key);
        return true;
    }
    bool end_object() { return End(); }
    bool end_array() { return End(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // Reads a value into the field at `field`, of the type it was made for.
    using FieldReader = void (*)(RecordStream& stream, const Scalar& value, void* field);
    // A record's field names, each field's place in the record and its reader, and the names
    // hashed by their length and a few of their bytes: a key finds its field with one comparison.
    struct KeyTable {
        std::vector<std::string_view> names;  // in Visit order
        std::vector<std::ptrdiff_t> offsets;
        std::vector<FieldReader> readers;
        std::vector<std::uint8_t> slots;  // a field's index + 1, or 0: open addressing
    };
    template <typename R>
    static const KeyTable& KeysOf();
    static std::size_t HashOf(std::string_view key) {
        std::size_t hash = key.size() * 0x9E3779B1u;
        if (!key.empty()) {
            hash += static_cast<unsigned char>(key.front()) * 31u +
                    static_cast<unsigned char>(key.back()) * 7u +
                    static_cast<unsigned char>(key[key.size() / 2]);
        }
        return hash ^ (hash >> 7);
    }
    template <typename T>
    static void ReadFieldAt(RecordStream& stream, const Scalar& value, void* field) {
        ReadField(stream, value, *static_cast<T*>(field));
    }
    // Takes each field's place and reader from a record of the type.
    template <typename R>
    struct FieldCollector {
        const R& record;
        KeyTable& table;
        template <typename T>
        void operator()(const char*, T& field) {
            table.offsets.push_back(reinterpret_cast<const char*>(&field) -
                                    reinterpret_cast<const char*>(&record));
            table.readers.push_back(&ReadFieldAt<T>);
        }
    };
    // The field named exactly `key`, else the first named alike ignoring ASCII case.
    static std::size_t FieldOf(const KeyTable& table, std::string_view key);
    // Takes `key` for the next value when it names a field whose value it replaces.
    static void TakeKey(const KeyTable& table, Frame& frame, std::string_view key);

    template <typename R>
    static void RecordKey(Frame& frame, std::string_view key) {
        TakeKey(KeysOf<R>(), frame, key);
    }
    static void NoKey(Frame&, std::string_view) {}

    bool Arrive(const Scalar& value) {
        if (skipping == 0) frames.back().type->value(*this, frames.back(), value);
        return true;
    }
    bool Start(ValueKind kind) {
        if (skipping > 0) {
            ++skipping;
            return true;
        }
        Scalar scalar;
        scalar.kind = kind;
        return Arrive(scalar);
    }
    bool End() {
        if (skipping > 0) {
            --skipping;
        } else {
            frames.pop_back();
        }
        return true;
    }

    std::vector<Frame> frames;
    std::size_t skipping = 0;  // the depth of the skipped array or object being passed over
};

inline std::size_t RecordStream::FieldOf(const KeyTable& table, std::string_view key) {
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t slot = HashOf(key) & mask; table.slots[slot] != 0; slot = (slot + 1) & mask) {
        std::size_t field = table.slots[slot] - 1u;
        if (table.names[field] == key) return field;
    }
    for (std::size_t field = 0; field < table.names.size(); ++field) {
        if (engine::EqualsIgnoringAsciiCase(table.names[field], key)) return field;
    }
    return NO_FIELD;
}

inline void RecordStream::TakeKey(const KeyTable& table, Frame& frame, std::string_view key) {
    frame.pending = NO_FIELD;
    std::size_t field = FieldOf(table, key);
    if (field == NO_FIELD) return;
    Match& seen = frame.matched[field];
    if (key == table.names[field]) {
        seen = Match::Exact;  // a repeated exact key replaces the earlier value
    } else if (seen == Match::Exact) {
        return;
    } else if (seen == Match::IgnoringCase) {
        auto kept = std::find_if(frame.caseKeys.begin(), frame.caseKeys.end(),
                                 [&](const auto& entry) { return entry.first == field; });
        if (key > kept->second) return;  // a key later in key order
        kept->second = key;
    } else {
        seen = Match::IgnoringCase;
        frame.caseKeys.emplace_back(field, std::string(key));
    }
    frame.pending = field;
}

template <typename R>
const RecordStream::KeyTable& RecordStream::KeysOf() {
    static const KeyTable table = [] {
        KeyTable made;
        made.names = detail::FieldsOf<R>().names;
        R record{};
        FieldCollector<R> collect{record, made};
        R::Visit(collect, record);
        // At most half full, so that a key that names no field meets an empty slot soon.
        std::size_t size = 16;
        while (size < made.names.size() * 2) size *= 2;
        made.slots.assign(size, 0);
        for (std::size_t field = 0; field < made.names.size(); ++field) {
            std::size_t slot = HashOf(made.names[field]) & (size - 1);
            while (made.slots[slot] != 0) slot = (slot + 1) & (size - 1);
            made.slots[slot] = static_cast<std::uint8_t>(field + 1);
        }
        // A key names at most one field, so that no value has to go to two.
        for (std::size_t left = 0; left < made.names.size(); ++left) {
            for (std::size_t right = left + 1; right < made.names.size(); ++right) {
                ENGINE_ASSERT(!engine::EqualsIgnoringAsciiCase(made.names[left], made.names[right]),
                              "two fields of a record named alike but for case");
            }
        }
        return made;
    }();
    return table;
}

template <typename R>
const RecordStream::FrameType& RecordStream::RecordFrame() {
    static const FrameType type{
        &RecordKey<R>, [](RecordStream& stream, Frame& frame, const Scalar& value) {
            std::size_t field = frame.pending;
            frame.pending = NO_FIELD;
            if (field == NO_FIELD) {
                stream.SkipIfContainer(value);
                return;
            }
            // `frame` may move as the field opens a frame of its own: only the record is used.
            const KeyTable& table = KeysOf<R>();
            table.readers[field](stream, value,
                                 static_cast<char*>(frame.target) + table.offsets[field]);
        }};
    return type;
}

template <typename T>
const RecordStream::FrameType& RecordStream::ListFrame() {
    static const FrameType type{
        &NoKey, [](RecordStream& stream, Frame& frame, const Scalar& value) {
            ReadElement(stream, value, *static_cast<std::vector<T>*>(frame.target));
        }};
    return type;
}

template <typename T>
void RecordStream::ReadElement(RecordStream& stream, const Scalar& value,
                               std::vector<T>& elements) {
    if constexpr (std::is_same_v<T, std::string>) {
        stream.SkipIfContainer(value);
        engine::Result<TQHubData::Text> text = Convert<TQHubData::Text>(value);
        if (text && *text) elements.push_back(std::move(**text));
    } else if constexpr (std::is_same_v<T, TQHubData::Text> || std::is_same_v<T, bool> ||
                         std::is_same_v<T, std::int32_t>) {
        stream.SkipIfContainer(value);
        engine::Result<T> converted = Convert<T>(value);
        if (converted) elements.push_back(std::move(converted).Value());
    } else {
        // A record, read in place; it is done before the next element arrives.
        if (RuleFor(FieldKind::Record, value.kind) != Rule::Take) {
            stream.SkipIfContainer(value);
            return;
        }
        elements.emplace_back();
        stream.Open(RecordFrame<T>(), &elements.back());
    }
}

template <typename T>
void RecordStream::ReadField(RecordStream& stream, const Scalar& value, T& field) {
    if constexpr (std::is_same_v<T, TQHubData::Text>) {
        // The table takes a string into text as it is: straight from the parser's buffer.
        if (value.kind == ValueKind::String) {
            field.emplace(value.text);
            return;
        }
    }
    // Each value replaces what an earlier key of the field left.
    field = T{};
    if constexpr (std::is_same_v<T, TQHubData::Text> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int32_t>) {
        stream.SkipIfContainer(value);
        engine::Result<T> converted = Convert<T>(value);
        if (converted) field = std::move(converted).Value();
    } else if constexpr (requires { typename T::element_type; }) {  // Nested
        if (RuleFor(FieldKind::Record, value.kind) != Rule::Take) {
            stream.SkipIfContainer(value);
            return;
        }
        field = std::make_shared<typename T::element_type>();
        stream.Open(RecordFrame<typename T::element_type>(), field.get());
    } else {  // List
        if (RuleFor(FieldKind::List, value.kind) != Rule::Take) {
            stream.SkipIfContainer(value);
            return;
        }
        field.emplace();
        stream.Open(ListFrame<typename T::value_type::value_type>(), &*field);
    }
}

// The records of the array under `name` in a JSON object's text, each element read leniently;
// an element that is not an object yields none. Fails when the text is not JSON, not an object,
// or has no array under `name` (the exact key; of repeated keys the last).
template <typename R>
engine::Result<std::vector<std::shared_ptr<R>>> ReadRecordArrayText(std::string_view text,
                                                                    std::string_view name) {
    struct Answer {
        std::string_view name;
        bool isObject = false;
        bool found = false;
        bool atName = false;
        std::vector<std::shared_ptr<R>> records;
    };
    using Stream = RecordStream;
    static const Stream::FrameType records{
        [](Stream::Frame&, std::string_view) {},
        [](Stream& stream, Stream::Frame& frame, const Scalar& value) {
            auto& read = *static_cast<std::vector<std::shared_ptr<R>>*>(frame.target);
            if (value.kind != ValueKind::Object) {
                stream.SkipIfContainer(value);
                return;
            }
            read.push_back(std::make_shared<R>());
            stream.Open(Stream::RecordFrame<R>(), read.back().get());
        }};
    static const Stream::FrameType answer{
        [](Stream::Frame& frame, std::string_view key) {
            auto& read = *static_cast<Answer*>(frame.target);
            read.atName = key == read.name;
        },
        [](Stream& stream, Stream::Frame& frame, const Scalar& value) {
            auto& read = *static_cast<Answer*>(frame.target);
            if (!read.atName) {
                stream.SkipIfContainer(value);
                return;
            }
            read.atName = false;
            read.records.clear();
            read.found = value.kind == ValueKind::Array;
            if (!read.found) {
                stream.SkipIfContainer(value);
                return;
            }
            stream.Open(records, &read.records);
        }};
    static const Stream::FrameType document{
        [](Stream::Frame&, std::string_view) {},
        [](Stream& stream, Stream::Frame& frame, const Scalar& value) {
            auto& read = *static_cast<Answer*>(frame.target);
            read.isObject = value.kind == ValueKind::Object;
            if (read.isObject) {
                stream.Open(answer, &read);
            } else {
                stream.SkipIfContainer(value);
            }
        }};

    Answer read;
    read.name = name;
    if (!Stream::Parse(text, document, &read)) return engine::Failure("the answer is not JSON");
    if (!read.isObject) return engine::Failure("the answer is not a JSON object");
    if (!read.found) {
        return engine::Failure("the answer has no \"" + std::string(name) + "\" array");
    }
    return std::move(read.records);
}

}  // namespace HubRecordReader
