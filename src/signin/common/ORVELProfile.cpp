#include "src/signin/common/ORVELProfile.h"

#include "engine/net/Json.h"

#include <nlohmann/json.hpp>

namespace {

using engine::net::Json;

// The reader's rules: a missing key or JSON null gives the type's default, a value of another
// kind is an error.
std::optional<std::string> StringOf(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not text");
    return found->get<std::string>();
}

std::optional<int> IntOf(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number");
    }
    auto value = found->get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) {
        throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int>(value);
}

}  // namespace

ORVELUserCompanyInfo::ORVELUserCompanyInfo(std::optional<std::string> name, std::optional<int> icon,
                                           std::shared_ptr<engine::av::Texture> iconData)
    : name(std::move(name)), icon(icon.value_or(-1)), iconData(std::move(iconData)) {}

ORVELUserCompanyInfo ORVELUserCompanyInfo::FromJson(const Json& object) {
    if (!object.is_object()) throw std::invalid_argument("\"companyInfo\" is not an object");
    return ORVELUserCompanyInfo(StringOf(object, "name"), IntOf(object, "icon"));
}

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

ORVELProfile ORVELProfile::FromJson(std::string_view text) {
    auto parsed = engine::net::ParseJson(text);
    if (!parsed) throw std::invalid_argument("The profile answer is not JSON");
    return FromJson(*parsed);
}

ORVELProfile ORVELProfile::FromJson(const Json& object) {
    if (!object.is_object()) throw std::invalid_argument("The profile answer is not a JSON object");
    std::optional<ORVELUserCompanyInfo> company;
    if (auto found = object.find("companyInfo"); found != object.end() && !found->is_null()) {
        company = ORVELUserCompanyInfo::FromJson(*found);
    }
    return ORVELProfile(IntOf(object, "userId").value_or(0), StringOf(object, "prefix"),
                        StringOf(object, "firstName"), StringOf(object, "lastName"),
                        StringOf(object, "handle"), StringOf(object, "title"), std::move(company),
                        IntOf(object, "profilePicId"));
}
