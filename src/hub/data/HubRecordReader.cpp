/*
 * Turns JSON values into text, bool and 32-bit integer fields, and finds fields of an object by
 * name. A table indexed by field kind and value kind holds the rules; each Convert looks up its
 * rule, carries it out and returns a Failure with a message when the value does not fit. ScalarOf
 * reduces a parsed value to the Scalar that Convert reads. No state is kept between calls.
 */
#include "src/hub/data/HubRecordReader.h"

#include "engine/core/AsciiText.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

namespace HubRecordReader {
namespace {

// These sizes must match the enumerators of FieldKind and ValueKind, whose values serve as
// unchecked indexes.
constexpr std::size_t FIELD_KINDS = 5;
constexpr std::size_t VALUE_KINDS = 7;

// Rows: the field kinds; columns: String, Integer, Float, Bool, Null, Array, Object.
// JSON null in a bool or int field is a value of the wrong type; in any other field it reads as
// absent. Numbers and bools render into text fields, since the hub sends ids both ways.
constexpr std::array<std::array<Rule, VALUE_KINDS>, FIELD_KINDS> TABLE = {{
    /* Text   */ {Rule::Take, Rule::Render, Rule::Render, Rule::Render, Rule::Absent, Rule::Refuse,
                  Rule::Refuse},
    /* Bool   */
    {Rule::Parse, Rule::Nonzero, Rule::Refuse, Rule::Take, Rule::Refuse, Rule::Refuse,
     Rule::Refuse},
    /* Int    */
    {Rule::Parse, Rule::Whole, Rule::Whole, Rule::Refuse, Rule::Refuse, Rule::Refuse, Rule::Refuse},
    /* List   */
    {Rule::Refuse, Rule::Refuse, Rule::Refuse, Rule::Refuse, Rule::Absent, Rule::Take,
     Rule::Refuse},
    /* Record */
    {Rule::Refuse, Rule::Refuse, Rule::Refuse, Rule::Refuse, Rule::Absent, Rule::Refuse,
     Rule::Take},
}};

// Both limits are included. NaN fails both comparisons and so counts as out of range.
bool InIntRange(long double value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// Relies on both enums counting from zero in the table's order. An Integer value for a Bool field
// is row 1, column 1, which gives Nonzero.
Rule RuleFor(FieldKind field, ValueKind value) {
    return TABLE[static_cast<std::size_t>(field)][static_cast<std::size_t>(value)];
}

ValueKind KindOf(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return ValueKind::String;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return ValueKind::Integer;
        case nlohmann::json::value_t::number_float:
            return ValueKind::Float;
        case nlohmann::json::value_t::boolean:
            return ValueKind::Bool;
        case nlohmann::json::value_t::array:
            return ValueKind::Array;
        case nlohmann::json::value_t::object:
            return ValueKind::Object;
        // Besides null, this catches the library's binary and discarded values.
        default:
            return ValueKind::Null;
    }
}

Scalar ScalarOf(const nlohmann::json& value) {
    Scalar scalar;
    scalar.kind = KindOf(value);
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            scalar.text = value.get_ref<const std::string&>();
            break;
        case nlohmann::json::value_t::number_integer:
            scalar.integer = value.get<std::int64_t>();
            break;
        case nlohmann::json::value_t::number_unsigned:
            scalar.whole = value.get<std::uint64_t>();
            // Tells the readers to use whole instead of integer. The parser stores 42 as unsigned
            // and -42 as signed, and values above the signed 64-bit maximum fit in whole alone.
            scalar.isWhole = true;
            break;
        case nlohmann::json::value_t::number_float:
            scalar.number = value.get<double>();
            break;
        case nlohmann::json::value_t::boolean:
            scalar.flag = value.get<bool>();
            break;
        default:
            break;
    }
    return scalar;
}

template <>
engine::Result<TQHubData::Text> Convert(const Scalar& value) {
    switch (RuleFor(FieldKind::Text, value.kind)) {
        case Rule::Take:
            return TQHubData::Text(std::string(value.text));
        case Rule::Render:
            // The JSON text of the value, as a parsed document would write it.
            if (value.kind == ValueKind::Bool)
                return TQHubData::Text(value.flag ? "true" : "false");
            // The library writes the short form: 2.5 becomes "2.5", where std::to_string would
            // give "2.500000".
            if (value.kind == ValueKind::Float)
                return TQHubData::Text(nlohmann::json(value.number).dump());
            return TQHubData::Text(value.isWhole ? std::to_string(value.whole)
                                                 : std::to_string(value.integer));
        case Rule::Absent:
            return TQHubData::Text();
        default:
            return engine::Failure("a list or an object is no text");
    }
}

// The number 1 reads as true, but the text "1" fails, since text has to spell true or false. Null
// fails too instead of reading as absent.
template <>
engine::Result<bool> Convert(const Scalar& value) {
    switch (RuleFor(FieldKind::Bool, value.kind)) {
        case Rule::Take:
            return value.flag;
        case Rule::Nonzero:
            return value.isWhole ? value.whole != 0 : value.integer != 0;
        case Rule::Parse: {
            if (engine::EqualsIgnoringAsciiCase(value.text, "true")) return true;
            if (engine::EqualsIgnoringAsciiCase(value.text, "false")) return false;
            return engine::Failure("the text is neither true nor false");
        }
        default:
            return engine::Failure("the value is no bool");
    }
}

template <>
engine::Result<std::int32_t> Convert(const Scalar& value) {
    switch (RuleFor(FieldKind::Int, value.kind)) {
        case Rule::Whole: {
            long double number = value.kind == ValueKind::Float
                                     ? static_cast<long double>(value.number)
                                 : value.isWhole ? static_cast<long double>(value.whole)
                                                 : static_cast<long double>(value.integer);
            // The range is checked before the cast, because casting a floating value that does not
            // fit is undefined. 3.0 gives 3, while 3.5 and 2147483648 fail.
            if (!std::isfinite(number) || std::floor(number) != number || !InIntRange(number)) {
                return engine::Failure("the number is not a whole number within 32 bits");
            }
            return static_cast<std::int32_t>(number);
        }
        case Rule::Parse: {
            std::string_view text = value.text;
            std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
            // Refuses empty text and a lone sign. Eleven characters are enough for "-2147483648",
            // and the limit also keeps std::stoll below from overflowing.
            if (text.size() == start || text.size() > 11 ||
                text.find_first_not_of("0123456789", start) != std::string_view::npos) {
                return engine::Failure("the text is not a whole decimal number");
            }
            long long number = std::stoll(std::string(text));
            // Still needed after the length check: "99999999999" has eleven digits but exceeds 32
            // bits.
            if (!InIntRange(number)) return engine::Failure("the number does not fit 32 bits");
            return static_cast<std::int32_t>(number);
        }
        default:
            return engine::Failure("the value is no whole number");
    }
}

// An exact match wins over one that differs in case. The result points into the object, so it is
// valid only while that object lives unchanged; null means not found.
const nlohmann::json* FindField(const nlohmann::json& object, std::string_view name) {
    auto exact = object.find(name);
    if (exact != object.end()) return &*exact;
    return FindFieldIgnoringCase(object, name);
}

// Returns the first match in iteration order. The argument has to be a JSON object, since array
// entries have no keys.
const nlohmann::json* FindFieldIgnoringCase(const nlohmann::json& object, std::string_view name) {
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (engine::EqualsIgnoringAsciiCase(entry.key(), name)) return &entry.value();
    }
    return nullptr;
}

}  // namespace HubRecordReader
