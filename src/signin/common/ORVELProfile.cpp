#include "src/signin/common/ORVELProfile.h"

#include "engine/net/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace {

using engine::net::Json;

// The reader's rules: a missing key or JSON null gives the type's default, a value of another
// kind is an error.
engine::Result<std::optional<std::string>> StringOf(const Json& object, const char* key) {
    auto found = object.find(key);
    // This is a success that holds an empty optional, which keeps "absent" apart from "wrong kind"
    // and leaves the choice of default to the caller.
    if (found == object.end() || found->is_null()) return std::optional<std::string>{};
    if (!found->is_string()) return engine::Failure(std::string("\"") + key + "\" is not text");
    return std::optional<std::string>{found->get<std::string>()};
}

engine::Result<std::optional<int>> IntOf(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::optional<int>{};
    // A number written with a fraction, such as 5.0, is a float to the parser and fails here even
    // though its value is whole.
    if (!found->is_number_integer())
        return engine::Failure(std::string("\"") + key + "\" is not a whole number");
    // The parser stores non-negative integers as unsigned. Testing that form first keeps a value
    // above the signed 64-bit range from turning negative and slipping through: 3000000000 fails
    // the first test, -3000000000 the second.
    if (found->is_number_unsigned()
            ? found->get<std::uint64_t>() > INT32_MAX
            : (found->get<std::int64_t>() < INT32_MIN || found->get<std::int64_t>() > INT32_MAX)) {
        return engine::Failure(std::string("\"") + key + "\" is out of range");
    }
    // The range test above makes this narrowing lossless.
    return std::optional<int>{static_cast<int>(found->get<std::int64_t>())};
}

}  // namespace

ORVELUserCompanyInfo::ORVELUserCompanyInfo(std::optional<std::string> name, std::optional<int> icon,
                                           std::shared_ptr<engine::av::Texture> iconData)
    : name(std::move(name)), icon(icon.value_or(-1)), iconData(std::move(iconData)) {}

engine::Result<ORVELUserCompanyInfo> ORVELUserCompanyInfo::FromJson(const Json& object) {
    if (!object.is_object()) return engine::Failure("\"companyInfo\" is not an object");
    std::optional<std::string> name = ENGINE_TRY(StringOf(object, "name"));
    std::optional<int> icon = ENGINE_TRY(IntOf(object, "icon"));
    return ORVELUserCompanyInfo(std::move(name), icon);
}

// In each initializer the name in parentheses is the parameter, not the member, so the moves empty
// the arguments.
ORVELProfile::ORVELProfile(int userId, std::optional<std::string> prefix,
                           std::optional<std::string> firstName,
                           std::optional<std::string> lastName, std::optional<std::string> handle,
                           std::optional<std::string> title,
                           std::optional<ORVELUserCompanyInfo> companyInfo,
                           std::optional<int> profilePicId,
                           std::shared_ptr<engine::av::Texture> profilePicData)
    : userId(userId),
      prefix(std::move(prefix)),
      firstName(std::move(firstName)),
      lastName(std::move(lastName)),
      handle(std::move(handle)),
      title(std::move(title)),
      companyInfo(std::move(companyInfo)),
      profilePicId(profilePicId.value_or(-1)),
      profilePicData(std::move(profilePicData)) {}

engine::Result<ORVELProfile> ORVELProfile::FromJson(std::string_view text) {
    auto parsed = engine::net::ParseJson(text);
    // The caller gets this fixed message whatever made the text unreadable.
    if (!parsed) return engine::Failure("The profile answer is not JSON");
    return FromJson(*parsed);
}

engine::Result<ORVELProfile> ORVELProfile::FromJson(const Json& object) {
    if (!object.is_object()) return engine::Failure("The profile answer is not a JSON object");
    std::optional<ORVELUserCompanyInfo> company;
    if (auto found = object.find("companyInfo"); found != object.end() && !found->is_null()) {
        company = ENGINE_TRY(ORVELUserCompanyInfo::FromJson(*found));
    }
    const std::optional<int> userId = ENGINE_TRY(IntOf(object, "userId"));
    const std::optional<int> profilePicId = ENGINE_TRY(IntOf(object, "profilePicId"));
    std::optional<std::string> texts[5];
    const char* keys[5] = {"prefix", "firstName", "lastName", "handle", "title"};
    for (int index = 0; index < 5; ++index) {
        texts[index] = ENGINE_TRY(StringOf(object, keys[index]));
    }
    return ORVELProfile(userId.value_or(0), std::move(texts[0]), std::move(texts[1]),
                        std::move(texts[2]), std::move(texts[3]), std::move(texts[4]),
                        std::move(company), profilePicId);
}
