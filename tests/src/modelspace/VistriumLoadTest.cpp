// Vistrium's load path against the local platform: the hub lookup with the bearer header, the
// download without it into the file cache, the import, the tabletop scale, the spawn grid, the
// reveal, the cache hit, the model limit and the refused inputs.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/app/AppScenes.h"
#include "src/hub/details/UI_DetailsRight.h"
#include "src/hub/details/UI_HubDetails_V2.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/hub/panels/UIManager.h"
#include "src/hub/panels/UI_ORVEL_Error.h"
#include "src/hub/requests/HubRequests.h"
#include "src/modelspace/objects/UI_SceneObject.h"
#include "src/modelspace/objects/UI_SceneOutliner.h"
#include "src/modelspace/objects/UI_VistriumAnimations.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRVistriumLoading.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumSync.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"
#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneDump.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/World.h"
#include "engine/gltf/Animation.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AppFolders.h"
#include "engine/platform/Settings.h"
#include "engine/realtime/InProcessRoomServer.h"
#include "engine/realtime/RoomClient.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

constexpr const char* HUB_PANEL = "UI_ORVEL_Hub";

// What a test saw of one model's reveal.
struct Reveal {
    bool sawFirstFrame = false;
    glm::vec3 firstFrameScale{-1.0f};
};

class VistriumLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub_test::SignIn(headset, simulator);
        simulator.ClearFaults();
        simulator.ClearRequests();
        cacheFolder =
            engine::platform::AppFolders::FromSettings(*engine::platform::Settings::Current())
                .CacheFolder();
        std::filesystem::remove_all(cacheFolder);
        std::filesystem::create_directories(cacheFolder);
        RegisterAppScenes(headset.World());
        ASSERT_TRUE(headset.World().LoadScene(SHARED_SCENE));
        PrepareScene();
        // The manager's first frame makes the hub panel and hides it.
        ASSERT_TRUE(headset.RunUntil([&] { return StartedUp(); })) << headset.Log().Text();
    }

    virtual void PrepareScene() {}
    virtual bool StartedUp() {
        engine::SceneObject* hub = HubPanel();
        return manager() != nullptr && hub != nullptr && !hub->ActiveSelf() &&
               UI_HubListings_V2::instance;
    }

    TQXRVistriumManager* manager() { return headset.World().FindFirst<TQXRVistriumManager>(); }

    engine::SceneObject* HubPanel() {
        auto& panels = UIManager::instance().activeUI;
        auto found = panels.find(HUB_PANEL);
        return found == panels.end() ? nullptr : found->second.Get();
    }

    std::string HubErrorText() {
        UI_HubListings_V2* listings = UI_HubListings_V2::instance.Get();
        if (!listings || !listings->ORVEL_Error || !listings->ORVEL_Error->ErrorMessage) return "";
        return listings->ORVEL_Error->ErrorMessage->text;
    }

    // Starts a load and runs frames until the model named `name` stands at its full spawn scale,
    // watching its first visible frame, and the load has ended (its file kept in the cache).
    Reveal LoadAndReveal(const std::string& fileId, const std::string& name,
                         const std::string& directURL = "") {
        Reveal reveal;
        engine::RoutineId load = manager()->LoadInVistriumAsync(fileId, name, directURL);
        bool revealed = headset.RunUntil([&] {
            VistriumObject* model = manager()->GetVistriumObject(name);
            if (!model || !model->Owner().ActiveSelf()) return false;
            if (!reveal.sawFirstFrame) {
                reveal.sawFirstFrame = true;
                reveal.firstFrameScale = model->Owner().transform.localScale;
            }
            return model->ObjectName == name &&
                   model->Owner().transform.localScale == model->ObjectScale;
        });
        EXPECT_TRUE(revealed) << name << "\n" << headset.Log().Text();
        EXPECT_TRUE(headset.RunUntil([&] { return !manager()->IsRoutineRunning(load); }));
        return reveal;
    }

    // The dumped object of that name at the scene's top level.
    nlohmann::json Dumped(const std::string& name) {
        nlohmann::json dump = engine::DumpScene(headset.World());
        for (const nlohmann::json& object : dump["objects"]) {
            if (object["name"] == name) return object;
        }
        return {};
    }

    int RequestsTo(const std::string& path) {
        int count = 0;
        for (const nlohmann::json& request : simulator.Requests()) count += request["path"] == path;
        return count;
    }

    // Requests a model load can make: the download-address lookup and the download. The hidden
    // hub panel may fetch card icons meanwhile; those are not counted.
    int LoadRequests() {
        int count = 0;
        for (const nlohmann::json& request : simulator.Requests()) {
            std::string path = request["path"];
            count += path.rfind("/orvel2-api/media/file/downloadUrl/", 0) == 0 ||
                     path.rfind("/files/models/", 0) == 0;
        }
        return count;
    }

    std::optional<nlohmann::json> LastRequestTo(const std::string& path) {
        std::optional<nlohmann::json> found;
        for (const nlohmann::json& request : simulator.Requests()) {
            if (request["path"] == path) found = request;
        }
        return found;
    }

    bool ImportErrorShown() {
        auto* loading =
            headset.World().FindFirst<TQXRVistriumLoading>(engine::IncludeInactive::Yes);
        return loading && loading->Owner().ActiveSelf() && loading->importError &&
               loading->importError->Owner().ActiveSelf();
    }

    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
    std::filesystem::path cacheFolder;
};

TEST_F(VistriumLoadTest, ScalesToTabletopPlacesOnTheGridRevealsAndRefusesTheEighth) {
    struct Case {
        const char* fileId;
        const char* name;
        float expectedScale;  // 1: the model keeps its own scale
        glm::vec3 expectedPosition;
    };
    // Largest sides 0.3, 0.5, 0.7, 0.9, 1.0 and 2.0 m, then a glTF text model of 0.4 m.
    const std::vector<Case> cases = {
        {"vistrium-cube-030", "Cube 0.3", 1.0f, {0.0f, 0.85f, 0.75f}},
        {"vistrium-cube-050", "Cube 0.5", 0.7167f, {-0.6f, 0.85f, 0.75f}},
        {"vistrium-cube-070", "Cube 0.7", 0.4357f, {0.6f, 0.85f, 0.75f}},
        {"vistrium-cube-090", "Cube 0.9", 0.3241f, {-1.2f, 0.85f, 0.75f}},
        {"vistrium-cube-100", "Cube 1.0", 0.4f, {0.0f, 0.85f, 1.35f}},
        {"vistrium-cube-200", "Cube 2.0", 0.2f, {-0.6f, 0.85f, 1.35f}},
        {"vistrium-cube-text-040", "Cube text 0.4", 1.0f, {0.6f, 0.85f, 1.35f}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        HubPanel()->SetActive(true);
        Reveal reveal = LoadAndReveal(entry.fileId, entry.name);
        EXPECT_FALSE(HubPanel()->ActiveSelf()) << "the load closes the hub panel";
        ASSERT_TRUE(reveal.sawFirstFrame);
        EXPECT_EQ(reveal.firstFrameScale, glm::vec3(0.0f))
            << "the reveal's first frame shows scale 0";

        nlohmann::json dumped = Dumped(entry.name);
        ASSERT_TRUE(dumped.is_object());
        // The dump leaves out a scale of one.
        nlohmann::json scale = dumped.value("localScale", nlohmann::json::array({1.0, 1.0, 1.0}));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(scale[axis].get<float>(), entry.expectedScale, 1e-4);
            EXPECT_NEAR(dumped["position"][axis].get<float>(), entry.expectedPosition[axis], 1e-5);
        }
        VistriumObject* model = manager()->GetVistriumObject(entry.name);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(model->Pedestal);
        EXPECT_TRUE(model->Pedestal->ActiveSelf());
        EXPECT_NEAR(model->Pedestal->transform.Position().x, entry.expectedPosition.x, 1e-5);
        EXPECT_TRUE(model->Owner().GetComponent<HighlightObject>()->CanShowRotationHighlight);
        EXPECT_EQ(model->Pedestal->transform.Position().y, 0.0f);

        std::string fileName =
            std::string(entry.fileId) +
            (std::string(entry.fileId).find("text") != std::string::npos ? ".gltf" : ".glb");
        EXPECT_TRUE(std::filesystem::is_regular_file(cacheFolder / fileName));
        auto lookup =
            LastRequestTo(std::string("/orvel2-api/media/file/downloadUrl/") + entry.fileId);
        ASSERT_TRUE(lookup);
        EXPECT_EQ((*lookup)["headers"].value("Authorization", "").rfind("Bearer ", 0), 0u);
        auto download = LastRequestTo("/files/models/" + fileName);
        ASSERT_TRUE(download);
        EXPECT_FALSE((*download)["headers"].contains("Authorization"));
    }
    auto* outliner = headset.World().FindFirst<UI_SceneOutliner>(engine::IncludeInactive::Yes);
    ASSERT_NE(outliner, nullptr);
    EXPECT_EQ(outliner->sceneObjects.size(), cases.size());

    // The eighth model is refused on the hub panel, which stays open; nothing is asked for.
    simulator.ClearRequests();
    engine::RoutineId eighth = manager()->LoadInVistriumAsync("vistrium-cube-030", "Eighth", "");
    ASSERT_TRUE(headset.RunUntil([&] { return !manager()->IsRoutineRunning(eighth); }));
    EXPECT_EQ(HubErrorText(), TQXRVistriumManager::MODEL_LIMIT_MESSAGE);
    EXPECT_TRUE(HubPanel()->ActiveSelf());
    EXPECT_EQ(manager()->GetVistriumObject("Eighth"), nullptr);
    EXPECT_EQ(manager()->GetModels().size(), 7u);
    EXPECT_EQ(LoadRequests(), 0);

    // While the message stands, a flood of refusals does not open the panel the user closed.
    UIManager::instance().CloseUI(HUB_PANEL);
    for (int index = 0; index < 5; ++index) {
        engine::RoutineId flood = manager()->LoadInVistriumAsync("vistrium-cube-030", "Flood", "");
        ASSERT_TRUE(headset.RunUntil([&] { return !manager()->IsRoutineRunning(flood); }));
        EXPECT_FALSE(HubPanel()->ActiveSelf()) << "refusal " << index;
    }
    // Once closed with its button, the next refusal shows it again.
    UI_HubListings_V2::instance->ORVEL_Error->HideError();
    engine::RoutineId later = manager()->LoadInVistriumAsync("vistrium-cube-030", "Later", "");
    ASSERT_TRUE(headset.RunUntil([&] { return !manager()->IsRoutineRunning(later); }));
    EXPECT_TRUE(HubPanel()->ActiveSelf());
    EXPECT_EQ(HubErrorText(), TQXRVistriumManager::MODEL_LIMIT_MESSAGE);
    EXPECT_EQ(LoadRequests(), 0);
}

TEST_F(VistriumLoadTest, LaunchInVistriumFromAModelListingsDetailsPage) {
    engine::Task<engine::Handle<engine::SceneObject>> shown =
        UIManager::instance().LaunchUI(HUB_PANEL, false);
    ASSERT_TRUE(
        headset.RunUntil([&] { return shown.IsDone() && UI_HubListings_V2::fullyPopulated; }));
    ASSERT_TRUE(UI_HubDetails_V2::instance);
    // L-1002 is a model listing whose preview file is a GLB.
    ASSERT_TRUE(UI_HubDetails_V2::GetHubDetails(std::string("L-1002"), false));
    auto* right = headset.World().FindFirst<UI_DetailsRight>(engine::IncludeInactive::Yes);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(headset.RunUntil([&] {
        return right->ViewLabel() && right->ViewLabel()->text == "Launch in Vistrium" &&
               right->launchVistriumButton && right->launchVistriumButton->interactable;
    }));
    simulator.ClearRequests();
    ASSERT_TRUE(right->launchVistriumButton->Click());
    ASSERT_TRUE(headset.RunUntil([&] {
        auto& models = manager()->GetModels();
        return !models.empty() && models[0] && models[0]->Owner().ActiveSelf() &&
               models[0]->Owner().transform.localScale == models[0]->ObjectScale &&
               !models[0]->ObjectName.empty();
    })) << headset.Log().Text();
    EXPECT_FALSE(HubPanel()->ActiveSelf());
    VistriumObject& model = *manager()->GetModels()[0];
    EXPECT_NEAR(model.ObjectScale.x, 0.7167f, 1e-4);
    EXPECT_EQ(model.Owner().transform.Position(), glm::vec3(0.0f, 0.85f, 0.75f));
    auto lookup = LastRequestTo("/orvel2-api/media/file/downloadUrl/PF-1002");
    ASSERT_TRUE(lookup);
    EXPECT_EQ((*lookup)["headers"].value("Authorization", "").rfind("Bearer ", 0), 0u);
    auto download = LastRequestTo("/files/models/PF-1002.glb");
    ASSERT_TRUE(download);
    EXPECT_FALSE((*download)["headers"].contains("Authorization"));
    // The model may stand before its file is on the disk.
    EXPECT_TRUE(headset.RunUntil(
        [&] { return std::filesystem::is_regular_file(cacheFolder / "PF-1002.glb"); }));
}

TEST_F(VistriumLoadTest, ASecondLoadOfTheSameFileDownloadsNothing) {
    const std::string file = "/files/models/vistrium-cube-070.glb";
    LoadAndReveal("vistrium-cube-070", "First");
    EXPECT_EQ(RequestsTo(file), 1);

    // Removed, the model leaves the list and frees its slot; the next takes that slot again.
    VistriumObject* first = manager()->GetVistriumObject("First");
    ASSERT_NE(first, nullptr);
    manager()->DeleteModel(first);
    headset.World().Destroy(*first->Pedestal);
    headset.World().Destroy(first->Owner());
    EXPECT_TRUE(manager()->GetModels().empty());
    EXPECT_TRUE(manager()->SpawnGrid().Positions().empty());

    LoadAndReveal("vistrium-cube-070", "Second");
    EXPECT_EQ(RequestsTo(file), 1) << "the cached file is used";
    EXPECT_EQ(RequestsTo("/orvel2-api/media/file/downloadUrl/vistrium-cube-070"), 2);
    EXPECT_EQ(manager()->GetVistriumObject("Second")->Owner().transform.Position(),
              glm::vec3(0.0f, 0.85f, 0.75f));

    // The same name again is already loaded: no second wrapper.
    engine::RoutineId again = manager()->LoadInVistriumAsync("vistrium-cube-070", "Second", "");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return !manager()->IsRoutineRunning(again) && manager()->LoadsUnderWay() == 0; }));
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(manager()->GetModels().size(), 1u);
    // A name that only contains a loaded one is another model.
    LoadAndReveal("vistrium-cube-070", "Secon");
    EXPECT_EQ(manager()->GetModels().size(), 2u);
}

TEST_F(VistriumLoadTest, RefusesBadFilesIdsAndForeignAddresses) {
    // A file that does not import: the notice shows and the wrapper is gone with its pedestal.
    manager()->LoadInVistriumAsync("vistrium-broken", "Broken", "");
    ASSERT_TRUE(headset.RunUntil([&] { return ImportErrorShown(); }));
    EXPECT_TRUE(headset.RunUntil([&] {
        return manager()->GetModels().empty() && headset.World().Find("Broken") == nullptr &&
               manager()->LoadsUnderWay() == 0;
    }));

    // A signed address of the environment's hub, used directly: no lookup.
    std::optional<std::string> signedUrl =
        headset
            .Value(HubRequests::DownloadUrl(
                "https://hub.acme.test/orvel2-api/media/file/downloadUrl/vistrium-cube-030"))
            .value_or(std::nullopt);
    ASSERT_TRUE(signedUrl && !signedUrl->empty());
    simulator.ClearRequests();
    LoadAndReveal("vistrium-cube-030", "Direct", *signedUrl);
    EXPECT_EQ(RequestsTo("/orvel2-api/media/file/downloadUrl/vistrium-cube-030"), 0);
    EXPECT_EQ(RequestsTo("/files/models/vistrium-cube-030.glb"), 1);

    // An id that cannot name a cache file fails before anything is read or written.
    auto* loading = headset.World().FindFirst<TQXRVistriumLoading>(engine::IncludeInactive::Yes);
    loading->importError->Owner().SetActive(false);
    simulator.ClearRequests();
    manager()->LoadInVistriumAsync("../vistrium-cube-030", "BadId", *signedUrl);
    ASSERT_TRUE(headset.RunUntil([&] { return ImportErrorShown(); }));
    EXPECT_EQ(LoadRequests(), 0);
    EXPECT_FALSE(std::filesystem::exists(cacheFolder.parent_path() / "vistrium-cube-030.glb"));

    // An address outside the environment is not fetched: the hub is asked instead.
    simulator.ClearRequests();
    LoadAndReveal("vistrium-cube-050", "Foreign", "https://files.example/vistrium-cube-050.glb");
    EXPECT_EQ(RequestsTo("/orvel2-api/media/file/downloadUrl/vistrium-cube-050"), 1);
    for (const nlohmann::json& request : simulator.Requests())
        EXPECT_NE(request["host"], "files.example");
}

// An address whose path names no model type shows the import notice and says why in the log,
// with the address but never its signature; nothing is fetched.
TEST_F(VistriumLoadTest, AnAddressWithoutAModelExtensionSaysWhyWithoutItsSignature) {
    std::optional<std::string> signedUrl =
        headset
            .Value(HubRequests::DownloadUrl(
                "https://hub.acme.test/orvel2-api/media/file/downloadUrl/vistrium-cube-030"))
            .value_or(std::nullopt);
    ASSERT_TRUE(signedUrl && signedUrl->find(".glb?") != std::string::npos);
    const std::string::size_type query = signedUrl->find('?');
    const std::string bare = signedUrl->substr(0, query - 4);  // without ".glb" and the query
    struct Case {
        std::string extension;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {".fbx", "its address ends in \".fbx\", not .glb or .gltf: "},
        {"", "its address has no extension (.glb or .gltf): "},
    };
    auto* loading = headset.World().FindFirst<TQXRVistriumLoading>(engine::IncludeInactive::Yes);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.extension);
        loading->importError->Owner().SetActive(false);
        headset.Log().Clear();
        simulator.ClearRequests();
        manager()->LoadInVistriumAsync("vistrium-cube-030", "Typeless" + entry.extension,
                                       bare + entry.extension + signedUrl->substr(query));
        ASSERT_TRUE(headset.RunUntil([&] { return ImportErrorShown(); }));
        const std::string log = headset.Log().Text();
        EXPECT_TRUE(headset.Log().Contains(
            "The model could not be loaded: " + entry.reason + bare + entry.extension,
            engine::LogLevel::Error))
            << log;
        EXPECT_EQ(log.find("signature"), std::string::npos) << log;
        EXPECT_EQ(log.find("expires"), std::string::npos) << log;
        EXPECT_EQ(LoadRequests(), 0);
        EXPECT_TRUE(manager()->GetModels().empty());
    }
}

// The model stands as soon as its bytes are read, while its file is still on its way to the
// disk: a file that then cannot be kept (here a folder in its place, which the rename cannot
// replace) is logged, the model stays, and the next load downloads it again.
TEST_F(VistriumLoadTest, AModelWhoseFileCannotBeKeptInTheCacheStillStands) {
    const std::filesystem::path entry = cacheFolder / "vistrium-cube-030.glb";
    std::filesystem::create_directories(entry);
    headset.Log().Clear();
    LoadAndReveal("vistrium-cube-030", "Unkept");
    EXPECT_TRUE(headset.Log().Contains("The model's file could not be kept in the cache: ",
                                       engine::LogLevel::Error))
        << headset.Log().Text();
    EXPECT_FALSE(ImportErrorShown());
    EXPECT_TRUE(std::filesystem::is_directory(entry));
    std::vector<std::filesystem::path> left;
    for (const auto& file : std::filesystem::directory_iterator(cacheFolder))
        left.push_back(file.path().filename());
    EXPECT_EQ(left, std::vector<std::filesystem::path>{"vistrium-cube-030.glb"})
        << "no temporary file stays";

    std::filesystem::remove(entry);
    simulator.ClearRequests();
    LoadAndReveal("vistrium-cube-030", "Kept");
    EXPECT_EQ(RequestsTo("/files/models/vistrium-cube-030.glb"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(entry));
    EXPECT_EQ(manager()->GetModels().size(), 2u);
}

// The parse starts as soon as the body is there, before the file is moved into the cache, so it
// may end after the file failed to be kept: here every worker is held until the download is
// over, so that the load sees the failed download first; the model still stands.
TEST_F(VistriumLoadTest, AModelParsedAfterItsFileFailedToBeKeptStillStands) {
    const std::filesystem::path entry = cacheFolder / "vistrium-cube-030.glb";
    std::filesystem::create_directories(entry);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // More than the pool's workers: the parse queues behind them.
    std::vector<engine::WorkerJob<void>> holding;
    for (int worker = 0; worker < 16; ++worker)
        holding.push_back(engine::WorkerPool::Shared().Run([released] { released.wait(); }));
    headset.Log().Clear();
    manager()->LoadInVistriumAsync("vistrium-cube-030", "Late", "");
    const std::string file = "/files/models/vistrium-cube-030.glb";
    const bool downloaded = headset.RunUntil([&] {
        return RequestsTo(file) == 1 && engine::net::HttpClient::Shared().ActiveCount() == 0;
    });
    // The load looks at its download once a frame.
    int frames = 0;
    headset.RunUntil([&] { return ++frames > 2; });
    release.set_value();
    ASSERT_TRUE(downloaded) << headset.Log().Text();
    EXPECT_TRUE(headset.RunUntil([&] {
        VistriumObject* model = manager()->GetVistriumObject("Late");
        return model && model->Owner().ActiveSelf() &&
               model->Owner().transform.localScale == model->ObjectScale;
    })) << headset.Log().Text();
    EXPECT_FALSE(ImportErrorShown());
    EXPECT_TRUE(headset.Log().Contains("The model's file could not be kept in the cache: ",
                                       engine::LogLevel::Error))
        << headset.Log().Text();
    std::filesystem::remove(entry);
}

// The same scene in a connected room (an in-process room server): a load becomes the room's spawn
// record, and this headset loads the model when the record changes.
TEST_F(VistriumLoadTest, ThePlatformsAnimatedAndManyMaterialModelsImportWhole) {
    // The animated listing's preview: three clips, its panel configured, nothing playing alone.
    LoadAndReveal("PF-1007", "Boiler");
    VistriumObject& boiler = *manager()->GetVistriumObject("Boiler");
    auto* animation = boiler.Owner().GetComponentInChildren<engine::gltf::Animation>(
        engine::IncludeInactive::Yes);
    ASSERT_NE(animation, nullptr);
    std::vector<std::string> clips;
    for (const auto& state : animation->States()) clips.push_back(state->name);
    EXPECT_EQ(clips, (std::vector<std::string>{"Spin", "Lift", "Grow"}));
    EXPECT_FALSE(animation->IsPlaying());
    // Its row's panel, under the row's expander, has a row per clip.
    std::vector<engine::Handle<UI_SceneObject>> rows = UI_SceneOutliner::CurrentSceneObjects();
    ASSERT_EQ(rows.size(), 1u);
    auto* panel = rows[0]->Owner().GetComponentInChildren<UI_VistriumAnimations>(
        engine::IncludeInactive::Yes);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsConfigured());
    EXPECT_EQ(panel->clipTracks->size(), 3u);

    // The other listing's preview: each primitive keeps its own material, in file order.
    LoadAndReveal("PF-1047", "Turbine");
    engine::SceneObject& turbine = manager()->GetVistriumObject("Turbine")->Owner();
    auto materialsOf = [&](const char* path) {
        std::vector<std::string> names;
        engine::SceneObject* part = turbine.FindChild(path);
        auto* renderer = part ? part->GetComponent<engine::render::MeshRenderer>() : nullptr;
        if (renderer == nullptr) return names;
        for (const auto& material : renderer->materials) names.push_back(material->name);
        return names;
    };
    EXPECT_EQ(materialsOf("Crate/Crate"), (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(materialsOf("Crate/Crate/Handle"), (std::vector<std::string>{"Green", "Blue"}));
    rows = UI_SceneOutliner::CurrentSceneObjects();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->Owner().GetComponentInChildren<UI_VistriumAnimations>(
                  engine::IncludeInactive::Yes),
              nullptr);
}

class VistriumRoomTest : public VistriumLoadTest {
protected:
    void PrepareScene() override {
        RealtimeConnectionManager::connected = false;
        auto* client = headset.World().FindFirst<engine::realtime::RoomClient>();
        ASSERT_NE(client, nullptr);
        client->settings.url = "in-process";
        // A credential of its own spares the platform's.
        client->settings.credential.seed = "in-process";
        client->SetConnectionFactory([this](const engine::realtime::RoomSettings& settings) {
            return server->Connect(settings);
        });
    }
    void TearDown() override {
        RealtimeConnectionManager::connected = false;
        TQXRVistriumManager::zidoVozoMode = nullptr;
        TQXRVistriumManager::zidoVozoPermission = nullptr;
    }

    std::string Record() {
        TQXRVistriumSync* sync = TQXRVistriumSync::instance.Get();
        if (!sync || !sync->Model()) return "";
        return sync->Model()->vistriumJson.Get().value_or("");
    }

    std::shared_ptr<engine::realtime::InProcessRoomServer> server =
        engine::realtime::InProcessRoomServer::Create();
};

TEST_F(VistriumRoomTest, ALoadInAConnectedRoomGoesThroughTheSpawnRecord) {
    ASSERT_TRUE(headset.RunUntil([&] {
        return RealtimeConnectionManager::connected && TQXRVistriumSync::instance &&
               TQXRVistriumSync::instance->Model();
    }));
    LoadAndReveal("vistrium-cube-050", "Shared");
    nlohmann::json record = nlohmann::json::parse(Record());
    EXPECT_EQ(record["threeDAssetID"], "vistrium-cube-050");
    EXPECT_EQ(record["assetName"], "Shared");
    EXPECT_EQ(record["directURL"], "");
    EXPECT_EQ(record["inZidoVozo"], false);
    EXPECT_TRUE(record["timestamp"].is_number_integer());
    EXPECT_EQ(manager()->GetVistriumObject("Shared")->Owner().layer, engine::layers::DEFAULT);

    // In ZidoVozo mode the record says so; a headset without the permission only logs.
    TQXRVistriumManager::zidoVozoMode = [] { return true; };
    headset.Log().Clear();
    manager()->LoadInVistriumAsync("vistrium-cube-030", "Hidden", "");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.Log().Contains("No permissions", engine::LogLevel::Info); }));
    EXPECT_EQ(nlohmann::json::parse(Record())["inZidoVozo"], true);
    EXPECT_EQ(manager()->GetVistriumObject("Hidden"), nullptr);

    // With the permission the model and every part of its pedestal go on the ZidoVozo layer.
    TQXRVistriumManager::zidoVozoPermission = [] { return true; };
    LoadAndReveal("vistrium-cube-030", "Visor only");
    VistriumObject* hidden = manager()->GetVistriumObject("Visor only");
    ASSERT_NE(hidden, nullptr);
    std::vector<const engine::SceneObject*> parts = {&hidden->Owner(), hidden->Pedestal.Get()};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        ASSERT_NE(parts[index], nullptr);
        EXPECT_EQ(parts[index]->layer, engine::layers::ZIDO_VOZO) << parts[index]->Path();
        for (const engine::SceneObject* child : parts[index]->Children()) parts.push_back(child);
    }
}

// The start-up notices on the hub panel: a failed launch from the web, and a scene that does not
// join the room. Both can come in one start-up; the second is shown last.
struct StartUpCase {
    bool launchFailed;
    bool withRoom;
    const char* expectedMessage;  // nullptr: the hub panel stays hidden
};

class VistriumStartUpTest : public VistriumLoadTest,
                            public ::testing::WithParamInterface<StartUpCase> {
protected:
    void PrepareScene() override {
        if (GetParam().launchFailed) TQXRLaunchFromWeb::launchListingId = "L-17";
        if (!GetParam().withRoom) headset.World().Destroy(*headset.World().Find("Realtime"));
    }
    bool StartedUp() override {
        engine::SceneObject* hub = HubPanel();
        bool shown = GetParam().expectedMessage != nullptr;
        return manager() != nullptr && hub != nullptr && hub->ActiveSelf() == shown &&
               (!shown || HubErrorText() == GetParam().expectedMessage);
    }
    void TearDown() override { TQXRLaunchFromWeb::launchListingId.reset(); }
};

TEST_P(VistriumStartUpTest, ShowsItsNoticesOnTheHubPanel) {
    // Frames go on a little: no later notice replaces the expected one.
    headset.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(StartedUp());
    // Between the hub panel and the notices: there is no storage permission to ask for.
    EXPECT_TRUE(headset.Log().Contains("No storage permission to ask for", engine::LogLevel::Info));
    if (!GetParam().expectedMessage) return;
    UI_ORVEL_Error& error = *UI_HubListings_V2::instance->ORVEL_Error;
    ASSERT_TRUE(error.Button_Relaunch && error.Button_Close);
    EXPECT_TRUE(error.Button_Relaunch->ActiveInHierarchy());
    auto* label =
        error.Button_Close->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Continue");
}

INSTANTIATE_TEST_SUITE_P(
    Notices, VistriumStartUpTest,
    ::testing::Values(StartUpCase{false, true, nullptr},
                      StartUpCase{true, true, TQXRVistriumManager::LAUNCH_FAILED_MESSAGE},
                      StartUpCase{false, false, TQXRVistriumManager::MULTIPLAYER_MESSAGE},
                      StartUpCase{true, false, TQXRVistriumManager::MULTIPLAYER_MESSAGE}));

}  // namespace
