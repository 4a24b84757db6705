// The local platform's hub side as the headset's own client sees it: image addresses that are
// signed, expire and need no token, and the catalogue's paging, filters and sorts.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/hub/requests/HubRequests.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/HubLookup.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// Talks to the simulator through the headset's request code without opening the hub, so a failure
// here points at the platform side or the request addresses and not at the panel.
class HubSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub_test::SignIn(headset, simulator);
        simulator.ClearFaults();
        simulator.ClearRequests();
    }

    // Sends through the hub's request path, which carries the access token. If no value comes back
    // the caller gets a default response, so check Succeeded() or the status before using the
    // text.
    engine::net::HttpResponse Get(std::optional<std::string> url) {
        return headset.Value(HubRequests::Send(std::move(url)))
            .value_or(engine::net::HttpResponse{});
    }

    // Goes straight to the shared client instead of HubRequests, so no token is added to the
    // request. The result stays -1 if the routine never gets as far as a response.
    long Download(const std::string& url) {
        long status = -1;
        // The address and result are passed as parameters and not captured: parameters are kept in
        // the coroutine's frame, while captures would belong to the temporary lambda. The
        // reference to status is good because this function waits for the routine.
        EXPECT_TRUE(headset.Run([](std::string address, long& out) -> engine::Routine<> {
            auto operation =
                engine::net::HttpClient::Shared().Send(engine::net::HttpRequest::Get(address));
            co_await operation;
            out = operation.Response().status;
        }(url, status)));
        return status;
    }

    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
};

// Walks one address through its life: it works as issued without a token, and is refused once
// altered, stripped of its query or expired. Looking an address up, in contrast, does need the
// token.
TEST_F(HubSimulatorTest, ImageAddressesAreSignedExpiringAndNeedNoToken) {
    engine::net::HttpResponse answer = Get(HubRequests::ImageUrlAddress("5001"));
    ASSERT_TRUE(answer.Succeeded()) << answer.error;
    std::string url = HubLookup::ReadAddress(answer.text, "url").value_or("");
    ASSERT_NE(url.find("signature="), std::string::npos);
    EXPECT_EQ(Download(url), 200);
    auto requests = simulator.Requests();
    ASSERT_FALSE(requests.empty());
    // The download was the last request sent, so it is the last in the log.
    EXPECT_EQ(requests.back()["path"], "/files/images/5001.png");
    EXPECT_FALSE(requests.back()["headers"].contains("Authorization"));

    std::string tampered = url;
    // Picks a character that is sure to differ: a final '0' becomes '1' and anything else becomes
    // '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(Download(tampered), 403);
    EXPECT_EQ(Download(url.substr(0, url.find('?'))), 403);

    // Addresses made with a lifetime already over are refused.
    ASSERT_TRUE(hub_test::AdminPost(simulator, "/files/link-lifetime", R"({"seconds":-5})"));
    // With a lifetime of -5 seconds the address has already expired when it is issued, so the test
    // need not wait for time to pass.
    std::string expired =
        HubLookup::ReadAddress(Get(HubRequests::ImageUrlAddress("9001")).text, "url").value_or("");
    EXPECT_EQ(Download(expired), 403);
    // Back to an hour, because the simulator is shared and other tests need addresses that still
    // work when they use them.
    ASSERT_TRUE(hub_test::AdminPost(simulator, "/files/link-lifetime", R"({"seconds":3600})"));

    EXPECT_EQ(HubLookup::ReadAddress(Get(HubRequests::ImageUrlAddress("990000001")).text, "url"),
              "");
    // The token is a static, so it is saved and put back. The check in between is an EXPECT, which
    // lets the test go on to the line that restores it.
    std::string saved = Communications::Connection::AccessToken;
    Communications::Connection::AccessToken = "";
    EXPECT_EQ(Get(HubRequests::ImageUrlAddress("5001")).status, 401);
    Communications::Connection::AccessToken = saved;
}

// File ids may contain characters that mean something in an address. Each must arrive as part of a
// single path segment, escaped exactly once.
TEST_F(HubSimulatorTest, MediaAddressesKeepRawIdsInOnePathSegment) {
    struct Case {
        const char* fileId;
        const char* encoded;
    };
    // Unescaped, '?' would start the query, '#' would cut the address off as a fragment and '%'
    // would read as the start of an escape. The last id ends in a two-byte UTF-8 character, so
    // each byte is escaped: %C3%A9.
    const std::vector<Case> cases = {
        {"clip 1.mp3", "clip%201.mp3"}, {"x?expires=1", "x%3Fexpires%3D1"},
        {"take#2", "take%232"},         {"100%", "100%25"},
        {"caf\xc3\xa9", "caf%C3%A9"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.fileId);
        engine::net::HttpResponse answer =
            Get(HubRequests::MediaDownloadUrl(entry.fileId, HubRequests::DownloadExpiry::Default));
        ASSERT_TRUE(answer.Succeeded()) << answer.error;
        std::string url = HubLookup::ReadAddress(answer.text, "downloadUrl").value_or("");
        std::string path = url.substr(0, url.find('?'));
        EXPECT_EQ(path.substr(path.find("/files/")), std::string("/files/media/") + entry.encoded);
        // The one question mark is the start of the real query; a second would mean that the id's
        // own had slipped through.
        EXPECT_EQ(std::count(url.begin(), url.end(), '?'), 1);
        // The signature holds for the id as sent: the file is missing (404), not refused (403).
        EXPECT_EQ(Download(url), 404);
    }
}

// Checks the catalogue that the panel tests build on: page sizes, type filter, both alphabetical
// orders, the sandbox switch, a page past the end and an unknown sort.
TEST_F(HubSimulatorTest, CatalogueFiltersSortsAndPages) {
    auto names = [&](const std::string& type, const std::string& sort, int page, bool sandbox) {
        engine::net::HttpResponse answer =
            Get(HubRequests::ListingsSearchUrl(type, page, 24, sort, sandbox));
        EXPECT_TRUE(answer.Succeeded()) << answer.error;
        std::vector<std::string> found;
        nlohmann::json body = nlohmann::json::parse(answer.text);
        for (const auto& listing : body["listings"]) {
            // Only a real type can be compared with the listings; "All" stands for no filter and
            // brings back mixed types.
            if (type != "All") EXPECT_EQ(listing["assetType"], type);
            found.push_back(listing["name"]);
        }
        return found;
    };
    std::size_t all = 0;
    for (int page = 1; page <= 4; ++page)
        all += names("All", "chronological desc", page, false).size();
    std::size_t withSandbox = 0;
    for (int page = 1; page <= 4; ++page)
        withSandbox += names("All", "chronological desc", page, true).size();
    // Four pages of 24 leave room for 96 listings, so the 64 are fully counted: 24, 24 and 16,
    // with the fourth page empty.
    EXPECT_EQ(withSandbox, 64u);
    EXPECT_LT(all, withSandbox);
    auto ascending = names("threeDModel", "alphabetical asc", 1, false);
    EXPECT_FALSE(ascending.empty());
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    auto descending = names("threeDModel", "alphabetical desc", 1, false);
    // Read from the back, a descending list is ascending, so the same sorted check serves.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    // A page past the end is a successful answer with no listings, which is what the panel takes
    // as the end of the catalogue.
    EXPECT_TRUE(names("All", "chronological desc", 9, false).empty());
    EXPECT_EQ(Get(HubRequests::ListingsSearchUrl("All", 1, 24, "sideways", false)).status, 400);
}

}  // namespace
