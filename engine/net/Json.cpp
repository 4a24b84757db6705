/*
 * Parses and writes JSON and reads single members from it without throwing on malformed text or a
 * missing key. Parsing yields nullopt on failure, and the lookups build on Find, which treats a
 * value that is not an object like an absent key. TextOf and IntegerOf then convert what Find
 * returns.
 */
#include "engine/net/Json.h"

#include "engine/core/AsciiText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine::net {

namespace {

template <typename JsonType>
std::optional<JsonType> Parse(std::string_view text) {
    // The non-throwing parse marks failure as a discarded value; the guard covers allocation.
    try {
        // The null argument means no parser callback, and false turns off parse exceptions.
        JsonType value = JsonType::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text) {
    return Parse<Json>(text);
}

std::optional<OrderedJson> ParseOrderedJson(std::string_view text) {
    return Parse<OrderedJson>(text);
}

// Missing and null members both give an empty string, as does a member holding "". Strings come
// back without quotes; other values come back as JSON, so 5 gives "5" and [1, 2] gives "[1,2]".
std::string TextOf(const Json& object, std::string_view key) {
    std::optional<Json> value = Find(object, key);
    if (!value || value->is_null()) {
        return {};
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return CompactDump(*value);
}

// Returns a copy of the member, so it stays valid after the object changes, at the cost of copying
// large subtrees.
std::optional<Json> Find(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    return *found;
}

// An exact match wins over one differing in case; otherwise the first match in iteration order is
// taken.
std::optional<Json> FindCaseInsensitive(const Json& object, std::string_view key) {
    if (std::optional<Json> exact = Find(object, key)) {
        return exact;
    }
    if (!object.is_object()) {
        return std::nullopt;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (EqualsIgnoringAsciiCase(it.key(), key)) {
            return it.value();
        }
    }
    return std::nullopt;
}

std::optional<long long> IntegerOf(const Json& object, std::string_view key) {
    std::optional<Json> value = Find(object, key);
    if (!value) {
        return std::nullopt;
    }
    // is_number_integer is also true for unsigned values, which need the separate range check
    // below.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<long long>();
    }
    if (value->is_number_unsigned()) {
        auto number = value->get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    if (value->is_number_float()) {
        double number = value->get<double>();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(number) || std::trunc(number) != number ||
            number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        long long number = 0;
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        // The whole string must be one decimal number: "-12" gives -12, but "", "12a", " 12",
        // "+12" and out-of-range values give nullopt.
        auto [stop, error] = std::from_chars(begin, end, number);
        if (begin == end || error != std::errc{} || stop != end) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

// An indent of -1 puts everything on one line, and the replace handler substitutes invalid UTF-8
// where the default would throw.
std::string CompactDump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CompactDump(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace engine::net
