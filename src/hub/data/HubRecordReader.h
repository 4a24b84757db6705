#pragma once

#include "src/hub/data/TQHubData.h"

#include "engine/core/Assert.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Reads hub answers into the records of TQHubData.
//
// A JSON key fills the field of exactly that name; when no key has the field's exact name, the
// first key equal to it ignoring ASCII case does. Keys without a field are ignored; a missing key
// leaves the field at its default. What converts into what is decided by one table
// (HubRecordReader::Rule); anything the table refuses fails the whole read, except in the lenient
// mode of the listings search, where the refused value is dropped (its field stays at its
// default, a refused list element is left out) and the rest of the record is kept.
namespace HubRecordReader {

enum class ReadMode { Strict, Lenient };

// The kinds of a record field and of a JSON value, the two axes of the conversion table.
enum class FieldKind { Text, Bool, Int, List, Record };
enum class ValueKind { String, Integer, Float, Bool, Null, Array, Object };

// How a value of one kind goes into a field of one kind.
enum class Rule {
    Take,     // the value as it is (string into text, bool into bool, ...)
    Render,   // its JSON text: 42 -> "42", true -> "true", 1.5 -> "1.5"
    Parse,    // text into a bool ("true"/"false" in any case) or a whole decimal int in range
    Nonzero,  // a number into a bool: 0 is false, anything else true (integers only)
    Whole,    // a number into an int when it is whole and within 32 bits
    Absent,   // JSON null: the field reads as absent
    Refuse,   // the read fails (or, leniently, the value is dropped)
};

Rule RuleFor(FieldKind field, ValueKind value);
ValueKind KindOf(const nlohmann::json& value);

// One JSON value as the conversions see it, from a parsed document or straight from the text: its
// kind and, for a scalar, its value (a string's characters are viewed, not owned).
struct Scalar {
    ValueKind kind = ValueKind::Null;
    std::string_view text;
    std::int64_t integer = 0;
    std::uint64_t whole = 0;  // an Integer above the int64 range
    bool isWhole = false;     // the Integer is in `whole`
    double number = 0.0;
    bool flag = false;
};
Scalar ScalarOf(const nlohmann::json& value);

// One failed conversion: the key path and why.
struct ReadError {
    std::string path;
    std::string message;
};

// The scalar conversions (T is TQHubData::Text, bool or std::int32_t): the field's new value, or
// a failure when the table refuses the value. A text field takes JSON null as absent.
template <typename T>
engine::Result<T> Convert(const Scalar& value);
template <>
engine::Result<TQHubData::Text> Convert(const Scalar& value);
template <>
engine::Result<bool> Convert(const Scalar& value);
template <>
engine::Result<std::int32_t> Convert(const Scalar& value);
template <typename T>
engine::Result<T> Convert(const nlohmann::json& value) {
    return Convert<T>(ScalarOf(value));
}

// The value of `object` for `name`: the exact key, else the first key equal ignoring ASCII case.
const nlohmann::json* FindField(const nlohmann::json& object, std::string_view name);
// The value of the first key of `object` equal to `name` ignoring ASCII case.
const nlohmann::json* FindFieldIgnoringCase(const nlohmann::json& object, std::string_view name);

namespace detail {

struct Context {
    ReadMode mode;
    std::vector<ReadError>* errors;  // every refusal, strict reads stop at the first
    // The key path down to the value being read ("accessRights[1]."), grown and cut back in
    // place: a read makes no text of its own but for the errors it reports.
    std::string path;
    bool failed = false;
};

// Adds a step to the context's path for as long as it lives.
class PathStep {
public:
    PathStep(Context& context, std::string_view name)
        : context(context), mark(context.path.size()) {
        context.path += name;
        context.path += '.';
    }
    PathStep(Context& context, std::size_t index) : context(context), mark(context.path.size()) {
        context.path += '[';
        context.path += std::to_string(index);
        context.path += "].";
    }
    ~PathStep() { context.path.resize(mark); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

private:
    Context& context;
    std::size_t mark;
};

template <typename R>
bool ReadInto(const nlohmann::json& object, R& record, Context& context);

inline bool Refuse(Context& context, const std::string& name, const char* message) {
    context.errors->push_back({context.path + name, message});
    if (context.mode == ReadMode::Strict) context.failed = true;
    return context.mode == ReadMode::Lenient;
}

// A scalar field takes its converted value; a refused value leaves it as it was.
template <typename T>
requires std::is_same_v<T, TQHubData::Text> || std::is_same_v<T, bool> ||
    std::is_same_v<T, std::int32_t>
bool ReadValue(const nlohmann::json& value, T& field, Context&) {
    engine::Result<T> converted = Convert<T>(value);
    if (!converted) return false;
    field = std::move(converted).Value();
    return true;
}
inline bool ReadValue(const nlohmann::json& value, std::string& field, Context&) {
    engine::Result<TQHubData::Text> text = Convert<TQHubData::Text>(value);
    if (!text || !*text) return false;
    field = std::move(**text);
    return true;
}

template <typename T>
bool ReadValue(const nlohmann::json& value, TQHubData::Nested<T>& field, Context& context);

template <typename T>
bool ReadValue(const nlohmann::json& value, T& field, Context& context) {
    // A record as a list element: read in place.
    if (RuleFor(FieldKind::Record, KindOf(value)) != Rule::Take) return false;
    return ReadInto(value, field, context);
}

template <typename T>
bool ReadValue(const nlohmann::json& value, TQHubData::Nested<T>& field, Context& context) {
    Rule rule = RuleFor(FieldKind::Record, KindOf(value));
    if (rule == Rule::Absent) {
        field.reset();
        return true;
    }
    if (rule != Rule::Take) return false;
    auto record = std::make_shared<T>();
    if (!ReadInto(value, *record, context)) return false;
    field = std::move(record);
    return true;
}

template <typename T>
bool ReadValue(const nlohmann::json& value, TQHubData::List<T>& field, Context& context) {
    Rule rule = RuleFor(FieldKind::List, KindOf(value));
    if (rule == Rule::Absent) {
        field.reset();
        return true;
    }
    if (rule != Rule::Take) return false;
    std::vector<T> elements;
    elements.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        T element{};
        bool read = false;
        {
            PathStep step(context, index);
            read = ReadValue(value[index], element, context);
        }
        if (context.failed) return false;
        if (read) {
            elements.push_back(std::move(element));
        } else if (!Refuse(context, "[" + std::to_string(index) + "]",
                           "list element of the wrong type")) {
            return false;
        }
    }
    field = std::move(elements);
    return true;
}

// A record's field names in the order its Visit names them, and those names in key order.
struct FieldTable {
    static constexpr std::size_t MOST_FIELDS = 64;
    std::vector<std::string_view> names;
    std::vector<std::size_t> inKeyOrder;  // indices into names
};

struct NameCollector {
    std::vector<std::string_view>& names;
    template <typename T>
    void operator()(const char* name, T&) {
        names.push_back(name);
    }
};

template <typename R>
const FieldTable& FieldsOf() {
    static const FieldTable table = [] {
        FieldTable made;
        R record{};
        NameCollector collect{made.names};
        R::Visit(collect, record);
        ENGINE_ASSERT(made.names.size() <= FieldTable::MOST_FIELDS,
                      "a record with too many fields");
        made.inKeyOrder.resize(made.names.size());
        std::iota(made.inKeyOrder.begin(), made.inKeyOrder.end(), std::size_t{0});
        std::stable_sort(made.inKeyOrder.begin(), made.inKeyOrder.end(),
                         [&](std::size_t left, std::size_t right) {
                             return made.names[left] < made.names[right];
                         });
        return made;
    }();
    return table;
}

// The value of each field's exact key, in one walk of the object's keys beside the field names,
// both in key order; a field without one is looked up again ignoring case when it is read.
template <typename R>
void MatchExactKeys(const nlohmann::json& object,
                    std::array<const nlohmann::json*, FieldTable::MOST_FIELDS>& values) {
    const FieldTable& fields = FieldsOf<R>();
    const auto& entries = object.get_ref<const nlohmann::json::object_t&>();
    auto entry = entries.begin();
    std::size_t next = 0;
    while (entry != entries.end() && next < fields.inKeyOrder.size()) {
        std::size_t field = fields.inKeyOrder[next];
        int order = std::string_view(entry->first).compare(fields.names[field]);
        if (order < 0) {
            ++entry;
        } else if (order > 0) {
            ++next;
        } else {
            values[field] = &entry->second;
            ++next;  // the key stays for a field of the same name
        }
    }
}

struct FieldVisitor {
    const nlohmann::json& object;
    Context& context;
    const std::array<const nlohmann::json*, FieldTable::MOST_FIELDS>& exact;
    std::size_t index = 0;

    template <typename T>
    void operator()(const char* name, T& field) {
        const nlohmann::json* value = exact[index++];
        if (context.failed) return;
        if (value == nullptr) value = FindFieldIgnoringCase(object, name);
        if (value == nullptr) return;
        T read{};
        bool ok = false;
        {
            PathStep step(context, name);
            ok = ReadValue(*value, read, context);
        }
        if (context.failed) return;
        if (ok) {
            field = std::move(read);
        } else {
            Refuse(context, name, "value of the wrong type");
        }
    }
};

template <typename R>
bool ReadInto(const nlohmann::json& object, R& record, Context& context) {
    if (!object.is_object()) return false;
    std::array<const nlohmann::json*, FieldTable::MOST_FIELDS> exact{};
    MatchExactKeys<R>(object, exact);
    FieldVisitor visitor{object, context, exact};
    R::Visit(visitor, record);
    return !context.failed;
}

}  // namespace detail

// Reads one JSON object into a record. In the lenient mode every refusal is collected in
// `errors` (when given) and the record is still returned; in the strict mode the first refusal
// fails the read. A value that is not a JSON object fails in both modes.
template <typename R>
engine::Result<R> Read(const nlohmann::json& object, ReadMode mode = ReadMode::Strict,
                       std::vector<ReadError>* errors = nullptr) {
    std::vector<ReadError> local;
    detail::Context context{mode, errors ? errors : &local, {}, false};
    if (!object.is_object()) return engine::Failure("the value is not a JSON object");
    R record{};
    if (!detail::ReadInto(object, record, context)) {
        const ReadError& first = context.errors->front();
        return engine::Failure("cannot read " + first.path + ": " + first.message);
    }
    return record;
}

// Parses `text` and reads it as one record, strictly.
template <typename R>
engine::Result<R> ReadText(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return engine::Failure("the answer is not JSON");
    return Read<R>(parsed);
}

// Parses `text` as a JSON array of records, strictly: any element that fails fails the read.
template <typename R>
engine::Result<std::vector<R>> ReadArrayText(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return engine::Failure("the answer is not JSON");
    if (!parsed.is_array()) return engine::Failure("the answer is not a JSON array");
    std::vector<R> records;
    records.reserve(parsed.size());
    for (std::size_t index = 0; index < parsed.size(); ++index) {
        engine::Result<R> element = Read<R>(parsed[index]);
        if (!element)
            return engine::Failure("element " + std::to_string(index) + ": " + element.ErrorText());
        records.push_back(std::move(*element));
    }
    return records;
}

}  // namespace HubRecordReader
