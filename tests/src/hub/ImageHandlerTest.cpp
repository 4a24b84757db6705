// The bounded-cache image handler against the local platform: its four-fetch limit, a key asked
// for twice, failed lookups and downloads, and requests before any handler exists.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/hub/images/UI_ImageHandler.h"

#include "engine/av/Texture.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RawImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// The picture's key follows this prefix. It is used both to count address lookups and to choose
// them for a failure.
constexpr const char* IMAGE_URL = "/orvel2-api/media/image/imageURL/";

class ImageHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub_test::SignIn(headset, simulator);
        simulator.ClearFaults();
        simulator.ClearRequests();
    }
    void TearDown() override { simulator.ClearFaults(); }

    // Not part of SetUp, because one test needs the time before any handler exists. The 20 ms of
    // frames let the new component register itself before the instance is checked.
    void CreateHandler() {
        headset.World().CreateObject("UI_ImageHandler").AddComponent<UI_ImageHandler>();
        headset.RunUntil([] { return false; }, std::chrono::milliseconds(20));
        ASSERT_NE(UI_ImageHandler::instance(), nullptr);
    }
    engine::ui::RawImage& Element(const std::string& name) {
        return headset.World().CreateObject(name).AddComponent<engine::ui::RawImage>();
    }
    // rfind with position 0 matches only at the start of the path, so this counts requests
    // beginning with the prefix. A bare prefix counts lookups of any key, and prefix plus key
    // counts those of one picture.
    int Requests(const std::string& prefix) {
        int count = 0;
        for (const auto& request : simulator.Requests())
            count += request.value("path", "").rfind(prefix, 0) == 0;
        return count;
    }
    // Also true before anything has been requested, so the tests pair it with a cache size, a
    // texture or a log line that proves the work took place.
    bool Idle() {
        return UI_ImageHandler::imageQueue.empty() && UI_ImageHandler::imageFetches.empty();
    }

    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
};

// Covers the handler's registration: with none present a request is logged and dropped, and with
// two present the first one wins.
TEST_F(ImageHandlerTest, ARequestBeforeAnyHandlerIsLoggedAndChangesNothing) {
    auto& element = Element("Element");
    // The element starts with a texture of its own, so a request that cleared or replaced it would
    // be noticed.
    auto shown = std::make_shared<engine::av::Texture>(1, 1);
    element.texture = shown;
    // Confirms the starting point; a handler left registered would make the check for the missing
    // one meaningless.
    ASSERT_EQ(UI_ImageHandler::instance(), nullptr);
    UI_ImageHandler::PopulateImage("7001", &element);
    EXPECT_TRUE(headset.Log().Contains("UI_ImageHandler instance is missing!"));
    EXPECT_EQ(element.texture, shown);
    CreateHandler();
    // A second handler destroys its own object; the first stays registered.
    UI_ImageHandler* first = UI_ImageHandler::instance();
    headset.World().CreateObject("Second").AddComponent<UI_ImageHandler>();
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(UI_ImageHandler::instance(), first);
    EXPECT_EQ(headset.World().Find("Second"), nullptr);
}

// Six pictures are requested while downloads are held. Four may run at once, and the remaining two
// must start as places become free, until all six are cached and shown.
TEST_F(ImageHandlerTest, AtMostFourFetchesRunAndEveryKeyEndsCached) {
    CreateHandler();
    // Six stalls, one for each download, so the two that start late are held as well.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/files/", 6));
    std::vector<engine::ui::RawImage*> elements;
    for (int key = 0; key < 6; ++key) {
        elements.push_back(&Element("Element" + std::to_string(key)));
        UI_ImageHandler::PopulateImage(std::to_string(7100 + key), elements.back());
    }
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 4; }));
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(UI_ImageHandler::imageFetches.size(), 4u);
    EXPECT_EQ(simulator.StalledCount(), 4);
    // The address lookup counts towards the limit too: the fifth and sixth pictures have not even
    // been looked up while four downloads are held.
    EXPECT_EQ(Requests(IMAGE_URL), 4);

    // The last two start as the first ones end, and are held in their turn.
    ASSERT_TRUE(simulator.ReleaseStalls());
    // (The first four are cached before the count of held requests means the last two.)
    ASSERT_TRUE(headset.RunUntil(
        [&] { return UI_ImageHandler::images.Size() == 4 && simulator.StalledCount() == 2; }));
    EXPECT_LE(UI_ImageHandler::imageFetches.size(), 4u);
    ASSERT_TRUE(simulator.ReleaseStalls());
    ASSERT_TRUE(headset.RunUntil([&] { return Idle() && UI_ImageHandler::images.Size() == 6; }))
        << "queued " << UI_ImageHandler::imageQueue.size() << ", fetching "
        << UI_ImageHandler::imageFetches.size() << ", cached " << UI_ImageHandler::images.Size();
    for (int key = 0; key < 6; ++key) {
        // Compares pointers, so the element must show the cached texture itself and not a second
        // copy. The check after it rules out both sides being null.
        EXPECT_EQ(elements[key]->texture, UI_ImageHandler::images.Find(std::to_string(7100 + key)))
            << key;
        EXPECT_NE(elements[key]->texture, nullptr);
    }
}

// Requests for a key that is still being fetched are not merged: each does its own lookup, yet one
// cache entry results and both elements end up with the same texture.
TEST_F(ImageHandlerTest, TwoRequestsForOneKeyBothFetchAndShowTheOneCachedTexture) {
    CreateHandler();
    auto& first = Element("First");
    auto& second = Element("Second");
    UI_ImageHandler::PopulateImage("7201", &first);
    UI_ImageHandler::PopulateImage("7201", &second);
    ASSERT_TRUE(headset.RunUntil([&] { return Idle() && second.texture && first.texture; }));
    EXPECT_EQ(Requests(std::string(IMAGE_URL) + "7201"), 2);
    EXPECT_EQ(first.texture, second.texture);
    EXPECT_EQ(UI_ImageHandler::images.Size(), 1u);
    // A cached key shows at once.
    auto& third = Element("Third");
    // Cleared so that the count below covers only the third request.
    simulator.ClearRequests();
    UI_ImageHandler::PopulateImage("7201", &third);
    // Checked with no frame run in between, so a cached picture has to be set during the call
    // itself.
    EXPECT_EQ(third.texture, first.texture);
    EXPECT_EQ(Requests(IMAGE_URL), 0);
}

// Breaks the fetch at each stage in turn: the lookup, an answer without a picture address, the
// download, and the decoding. Each time the element stays without a texture, nothing is cached and
// the handler becomes idle again.
TEST_F(ImageHandlerTest, AFailedFetchCachesNothingAndFreesItsKey) {
    // The fault returns whether the simulator accepted it, so a case cannot pass with its fault
    // never set. The last field is text expected in the log.
    struct Case {
        const char* name;
        const char* key;
        std::function<bool(test_support::PlatformSim&)> fault;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"lookup fails", "7301",
         [](auto& sim) { return sim.FailNext(IMAGE_URL, 500, R"({"error":"lookup"})"); },
         ": HTTP Error: {\"error\":\"lookup\"}"},
        {"no picture address", "990000001", [](auto&) { return true; }, " NO BINARY"},
        {"download fails", "7302", [](auto& sim) { return sim.FailNext("/files/", 404, "{}"); },
         ": HTTP Error: HTTP/1.1 404"},
        {"bytes are no picture", "7303",
         [](auto& sim) { return sim.FailNext("/files/", 200, R"({"not":"png"})"); },
         "the answer is not an image NO BINARY"},
    };
    CreateHandler();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Cleared for each case, because the endings of two expected lines overlap and an earlier
        // case could otherwise satisfy a later wait.
        headset.Log().Clear();
        ASSERT_TRUE(item.fault(simulator));
        auto& element = Element(item.name);
        UI_ImageHandler::PopulateImage(item.key, &element);
        ASSERT_TRUE(headset.RunUntil([&] { return headset.Log().Contains(item.line); }));
        // The log line may be written before the fetch is taken off the list, so the handler's
        // return to idle is waited for separately.
        ASSERT_TRUE(headset.RunUntil([&] { return Idle(); }));
        EXPECT_FALSE(UI_ImageHandler::images.Contains(item.key));
        EXPECT_EQ(element.texture, nullptr);
    }
    // The key is free again: a later request fetches it.
    auto& retry = Element("Retry");
    // The first case failed only the next lookup, so this one goes through. It would never show a
    // picture if the failed fetch had left its key marked as in progress.
    UI_ImageHandler::PopulateImage("7301", &retry);
    ASSERT_TRUE(headset.RunUntil([&] { return retry.texture != nullptr; }));
}

}  // namespace
