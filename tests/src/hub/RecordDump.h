/*
 * Reads a listings answer in two ways, through a parsed document and straight from its text, and
 * turns both results into plain JSON that a test can compare with one equality check. Both readers
 * write records through the same dumper and give "<failed>" when there is no listings array to
 * read, so a difference comes from the reading and not from the printing.
 */
#pragma once

#include "src/hub/data/HubRecordReader.h"
#include "src/hub/data/RecordStream.h"

#include <nlohmann/json.hpp>

#include <string>

namespace HubRecordDump {

using nlohmann::json;

// A record written out field by field (absent and empty apart), to compare two reads whole.
struct Dump {
    json& out;
    template <typename T>
    void operator()(const char* name, const T& field) {
        out[name] = Of(field);
    }
    static json Of(const TQHubData::Text& text) { return text ? json(*text) : json("<absent>"); }
    static json Of(const std::string& text) { return text; }
    static json Of(bool flag) { return flag; }
    static json Of(std::int32_t number) { return number; }
    template <typename T>
    static json Of(const TQHubData::Nested<T>& nested) {
        return nested ? Of(*nested) : json("<absent>");
    }
    template <typename T>
    static json Of(const TQHubData::List<T>& list) {
        if (!list) return "<absent>";
        json elements = json::array();
        for (const T& element : *list) elements.push_back(Of(element));
        return elements;
    }
    // Takes whatever has no closer overload and expects it to offer a static Visit. A field of
    // another scalar type would land here and fail to compile, so it needs an Of of its own.
    template <typename R>
    static json Of(const R& record) {
        json out = json::object();
        Dump dump{out};
        R::Visit(dump, record);
        return out;
    }
};

// The listings as a parsed document gives them: the "listings" array, each object read
// leniently, anything else left out.
inline json ReadFromDocument(const std::string& text) {
    // With exceptions switched off, broken text gives a discarded value instead of a throw, and
    // the next line turns it into "<failed>".
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "<failed>";
    auto found = body.find("listings");
    if (found == body.end() || !found->is_array()) return "<failed>";
    json listings = json::array();
    for (const json& element : *found) {
        auto read = HubRecordReader::Read<TQHubData::TQListing>(element,
                                                                HubRecordReader::ReadMode::Lenient);
        if (read) listings.push_back(Dump::Of(*read));
    }
    return listings;
}

inline json ReadFromText(const std::string& text) {
    auto read = HubRecordReader::ReadRecordArrayText<TQHubData::TQListing>(text, "listings");
    if (!read) return "<failed>";
    json listings = json::array();
    for (const auto& listing : *read) listings.push_back(Dump::Of(*listing));
    return listings;
}

}  // namespace HubRecordDump
