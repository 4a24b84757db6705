#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

using Json = nlohmann::json;
// Keeps keys in insertion order; use it for bodies whose key order is part of the contract.
using OrderedJson = nlohmann::ordered_json;

// Parses JSON text; nothing for malformed input (no exception escapes).
std::optional<Json> ParseJson(std::string_view text);
std::optional<OrderedJson> ParseOrderedJson(std::string_view text);

// The value under `key` of an object as text: a string as is, a number or boolean rendered as
// JSON text ("42", "true"), an object or array as compact JSON. Absent key, JSON null or a
// non-object gives "".
std::string TextOf(const Json& object, std::string_view key);

// The value under exactly `key`; nothing when absent or when `object` is not an object.
std::optional<Json> Find(const Json& object, std::string_view key);

// Find with an exact match first, then the first key equal to `key` ignoring ASCII case.
std::optional<Json> FindCaseInsensitive(const Json& object, std::string_view key);

// The value under `key` as an integer: an integral number, or text that is a whole decimal
// integer ("4011", "-3"). Nothing for anything else (fractions, out of range, "12abc").
std::optional<long long> IntegerOf(const Json& object, std::string_view key);

// Compact JSON text (no spaces or line breaks). Invalid UTF-8 in strings is replaced, never thrown.
std::string CompactDump(const Json& value);
std::string CompactDump(const OrderedJson& value);

}  // namespace engine::net
