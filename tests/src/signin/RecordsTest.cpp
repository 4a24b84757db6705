/*
 * Checks the plain data rules behind sign-in, with no request sent: how error codes and profiles
 * are read from server text, which endpoint table is in force, and what is hidden before text is
 * logged. Most tests run a table of inputs, with the input as the trace so that a failure names
 * its row. Only the endpoint test touches shared state, the static path table, and it puts the
 * table back at the end.
 */
#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/common/ORVELProfile.h"
#include "src/signin/connection/CoreInternalAPI.h"
#include "src/signin/connection/InternalAPI.h"
#include "src/signin/connection/ORVELCommunicationError.h"
#include "src/signin/connection/SecretRedaction.h"

#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

// The text is either a member's exact name or a whole decimal number. A number is taken even if no
// member has it, so code that switches on the result must expect unknown values.
TEST(APIErrorCodeTest, ParsesMemberNamesAndDecimalNumbers) {
    struct Case {
        std::string text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"INVALID_CREDENTIALS", 4011},
        {"4011", 4011},
        {"4041", 4041},  // names no member, still the number
        {"GENERIC_BAD_REQUEST", 4000},
        {"APP_VERSION_NO_LONGER_SUPPORTED", 5051},
        {"-7", -7},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        ORVELCommunicationError error(test.text, "description");
        EXPECT_EQ(static_cast<int>(error.ErrorCode()), test.expected);
    }
    // Nothing is trimmed, case-folded or read in part: "4011x" throws instead of giving 4011. The
    // constructor sits inside the expectation too, so the test does not say which of the two calls
    // throws.
    for (std::string bad : {"invalid_credentials", "", "40 11", "4011x", "INVALID CREDENTIALS"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ORVELCommunicationError(bad, "").ErrorCode(), std::invalid_argument);
    }
}

TEST(APIErrorCodeTest, HasThirtyThreeDistinctMembers) {
    const auto& members = ORVELCommunicationError::Members();
    // A set drops repeats, so two names sharing one number would bring the count below 33.
    std::set<int> values;
    for (const auto& [name, code] : members) values.insert(static_cast<int>(code));
    EXPECT_EQ(values.size(), 33u);
    EXPECT_FALSE(values.contains(4020));
    EXPECT_TRUE(values.contains(4091));
}

// The code may arrive as a JSON number or as text, and both must end as the same member.
TEST(ORVELCommunicationErrorTest, ReadsTheErrorBodyWithNumericOrTextCode) {
    for (const char* body : {R"({"error_code": 4011, "error_description": "wrong"})",
                             R"({"error_code": "4011", "error_description": "wrong"})"}) {
        SCOPED_TRACE(body);
        auto error = ORVELCommunicationError::FromJson(nlohmann::json::parse(body));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->ErrorCode(), APIErrorCode::INVALID_CREDENTIALS);
        EXPECT_EQ(error->ErrorDescription(), "wrong");
    }
}

TEST(ORVELProfileTest, DefaultsAndPictureRules) {
    struct Case {
        const char* body;
        int userId;
        int profilePicId;
        bool hasCompany;
        int companyIcon;
    };
    // A missing key and an explicit null both give the default: 0 for the user, -1 for a picture
    // or icon. A picture of 0 is a real value and stays 0. An empty-looking company still counts
    // as present if its object is there, and unknown keys are skipped whatever their type.
    const std::vector<Case> cases = {
        {R"({})", 0, -1, false, -1},
        {R"({"profilePicId": null})", 0, -1, false, -1},
        {R"({"profilePicId": 0})", 0, 0, false, -1},
        {R"({"userId": 7, "profilePicId": 5001, "companyInfo": {"name": "Acme"}})", 7, 5001, true,
         -1},
        {R"({"companyInfo": {"name": "Acme", "icon": null}})", 0, -1, true, -1},
        {R"({"companyInfo": {"icon": 12}, "userType": "cui", "unknown": [1]})", 0, -1, true, 12},
        {R"({"companyInfo": null})", 0, -1, false, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        auto read = ORVELProfile::FromJson(std::string_view(test.body));
        ASSERT_TRUE(read) << read.ErrorText();
        const ORVELProfile& profile = *read;
        EXPECT_EQ(profile.userId, test.userId);
        ASSERT_TRUE(profile.profilePicId.has_value());
        EXPECT_EQ(*profile.profilePicId, test.profilePicId);
        EXPECT_EQ(profile.companyInfo.has_value(), test.hasCompany);
        if (profile.companyInfo) EXPECT_EQ(profile.companyInfo->icon, test.companyIcon);
    }
    // Optional text keeps "sent but empty" apart from "not sent": the title is "" here, while a
    // first name that never came has no value.
    const ORVELProfile named = *ORVELProfile::FromJson(std::string_view(
        R"({"prefix": "Dr.", "firstName": "Ada", "lastName": "L", "handle": "ada", "title": ""})"));
    EXPECT_EQ(named.prefix, "Dr.");
    EXPECT_EQ(named.firstName, "Ada");
    EXPECT_EQ(named.title, "");
    EXPECT_FALSE(ORVELProfile::FromJson(std::string_view("{}"))->firstName.has_value());
}

// Server text never throws: each body is a failure naming what is wrong with it.
TEST(ORVELProfileTest, BodiesTheReaderCannotTakeAreErrors) {
    struct Case {
        const char* body;
        const char* error;
    };
    // The numbers sit just past the limits of a 32-bit int, 2147483647 and -2147483648. The
    // largest unsigned 64-bit value is there because a careless conversion to a signed type would
    // turn it into -1, which looks like a valid default. A fault inside the company object is
    // reported under the inner key, "icon".
    const Case cases[] = {
        {"not json", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"userId": "seven"})", "\"userId\" is not a whole number"},
        {R"({"userId": 2147483648})", "\"userId\" is out of range"},
        {R"({"profilePicId": -2147483649})", "\"profilePicId\" is out of range"},
        {R"({"userId": 18446744073709551615})", "\"userId\" is out of range"},
        {R"({"firstName": 3})", "\"firstName\" is not text"},
        {R"({"companyInfo": "Acme"})", "\"companyInfo\" is not an object"},
        {R"({"companyInfo": {"icon": 1.5}})", "\"icon\" is not a whole number"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        auto read = ORVELProfile::FromJson(std::string_view(test.body));
        ASSERT_FALSE(read);
        EXPECT_NE(read.ErrorText().find(test.error), std::string::npos) << read.ErrorText();
    }
}

// Creating an endpoint component replaces the static table, so the order of creation decides which
// paths requests use.
TEST(EndpointTableTest, TheLastEndpointComponentCreatedWins) {
    engine::ManualClock clock;
    engine::World world(clock);
    // A copy, not a reference: the components below change the table itself, and tests that run
    // later expect the default paths.
    auto restore = ORVELSyncDevice::apiReference;
    EXPECT_EQ(ORVELSyncDevice::apiReference.at("getProfile"),
              "/orvel2-api/device/user/publicProfile");
    world.CreateObject("Core").AddComponent<CoreInternalAPI>();
    EXPECT_EQ(ORVELSyncDevice::apiReference.at("useHandoff"),
              "/orvel2-api/token?grant_type=authorization_code");
    world.CreateObject("Internal").AddComponent<InternalAPI>();
    EXPECT_EQ(ORVELSyncDevice::apiReference.at("useHandoff"),
              "/oauth/token?grant_type=authorization_code");
    // Still six entries after two replacements, so no keys were added or lost on the way.
    EXPECT_EQ(ORVELSyncDevice::apiReference.size(), 6u);
    ORVELSyncDevice::apiReference = restore;
}

TEST(SecretRedactionTest, HidesSecretValuesAndKeepsTheRest) {
    EXPECT_EQ(RedactSecrets(R"({"access_token":"abc","refresh_token":"def","appId":"7"})"),
              R"({"access_token":"[redacted]","refresh_token":"[redacted]","appId":"7"})");
    EXPECT_EQ(RedactSecrets(R"({"error_code":"4011","error_description":"Wrong PIN"})"),
              R"({"error_code":"4011","error_description":"Wrong PIN"})");
    // Text that is not JSON cannot be redacted by key, so if it mentions a secret the whole of it
    // is replaced by its length: 12 for the name, 1 for "=", 3 for the value. Without such a
    // mention it is kept.
    EXPECT_EQ(RedactSecrets("access_token=abc"), "[16 bytes withheld]");
    EXPECT_EQ(RedactSecrets("Bad Gateway"), "Bad Gateway");
}

TEST(SecretRedactionTest, SignedAddressesAreSecretsUnderAnyKey) {
    struct Case {
        std::string body;
        std::string logged;
    };
    // Ends in "&" so that each row can append its own signature parameter.
    const std::string signedPath = "https://hub.acme.test/files/models/a.glb?expires=9&";
    // A download address is hidden for its key alone, signed or not, though null stays null. Under
    // other keys the signature parameter decides, and then the whole string goes, including words
    // around the address. The parameter name must match in full after "?" or "&", so "design=1" is
    // kept. The last row is not JSON: 6 + 51 + 14 + 7 = 78 bytes.
    const std::vector<Case> cases = {
        {R"({"downloadUrl":"https://hub.acme.test/files/media/7"})",
         R"({"downloadUrl":"[redacted]"})"},
        {R"({"downloadUrl":null})", R"({"downloadUrl":null})"},
        {R"({"listing":{"preview":")" + signedPath + R"(signature=00ff"}})",
         R"({"listing":{"preview":"[redacted]"}})"},
        {R"(["see )" + signedPath + R"(X-Amz-Signature=00ff now"])", R"(["[redacted]"])"},
        {R"({"link":"https://cdn.example/a?sig=1"})", R"({"link":"[redacted]"})"},
        // Not a query parameter of that name: kept.
        {R"({"note":"signature=none","link":"https://a.test/x?design=1"})",
         R"({"note":"signature=none","link":"https://a.test/x?design=1"})"},
        {"<html>" + signedPath + "signature=00ff</html>", "[78 bytes withheld]"},
    };
    for (const Case& item : cases) EXPECT_EQ(RedactSecrets(item.body), item.logged) << item.body;
}

}  // namespace
