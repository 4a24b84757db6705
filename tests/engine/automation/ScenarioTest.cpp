/*
 * Checks the scenario language from parsing to running, against a small world built in memory. The
 * fixture's Run parses a text, adds a runner to the world and steps simulated time until the
 * runner has an exit code; the tests then look at that code, the printed output, the captured log
 * and the controls themselves. Small helper components change the world as frames pass, so that
 * the waiting commands have something to wait for. Separate tests without the fixture cover parse
 * errors, object path lookup and the edit distances of the nearest matches.
 */
#include "engine/automation/NearestMatches.h"
#include "engine/automation/ObjectPath.h"
#include "engine/automation/Scenario.h"
#include "engine/automation/ScenarioRunner.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine::automation {
namespace {

// A page that sets itself up in Start, as the hub's details page does: a click on its button
// before then would find it unready.
class Page : public Component {
public:
    void Start() override { ready = true; }
    // False until the first frame that runs Start; a click handler reads it to learn whether the
    // click came too early.
    bool ready = false;
};

// Grows by a step each frame and shows how far it got.
class Gauge : public Component {
public:
    void Update() override { level += 1; }
    // The key written here is the one scenarios name after the component, as in "Gauge.level", and
    // the one found in the trace lines under the object's components.
    void DescribeState(nlohmann::json& state) const override { state["level"] = level; }
    int level = 0;
};

// Runs `action` once, `frames` frames after it starts.
class Later : public Component {
public:
    Later(int frames, std::function<void()> action) : frames(frames), action(std::move(action)) {}
    void Update() override {
        // The test reads the old value and then decrements. With frames at 3, three updates see 3,
        // 2 and 1, the fourth sees 0 and runs the action, and the counter is left at -1, so the
        // following updates do not run it again.
        if (frames-- == 0) action();
    }
    int frames;
    std::function<void()> action;
};

TEST(ScenarioParseTest, ReadsCommandsQuotesAndComments) {
    auto parse = ParseScenario(
        "# sign in\n"
        "wait-object Canvas/Domain 5\n"
        "\n"
        "type Canvas/Domain/Field \"acme test \\\"x\\\"\"\r\n"
        "  click Canvas/Ok\n");
    ASSERT_TRUE(parse) << parse.ErrorText();
    ASSERT_EQ(parse->size(), 3u);
    EXPECT_EQ((*parse)[0].line, 2);
    EXPECT_EQ((*parse)[0].arguments, (std::vector<std::string>{"Canvas/Domain", "5"}));
    EXPECT_EQ((*parse)[1].arguments[1], "acme test \"x\"");
    EXPECT_EQ((*parse)[2].command, "click");
}

TEST(ScenarioParseTest, RefusesWhatItCannotRun) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& test : std::vector<Case>{
             {"fly away\n", "line 1: unknown command \"fly\""},
             {"clik Canvas/Ok\n", "line 1: unknown command \"clik\"; did you mean click?"},
             {"frames\n", "line 1: usage: frames N"},
             {"echo \"open\n", "line 1: unclosed quote"},
             {"frames 1\nclick a b\n", "line 2: usage: click PATH"},
         }) {
        SCOPED_TRACE(test.text);
        auto parse = ParseScenario(test.text);
        ASSERT_FALSE(parse);
        // Only the start of the message is compared, cut to the length of the expected text, so a
        // case may leave out whatever the parser adds after it.
        EXPECT_EQ(parse.ErrorText().substr(0, std::string(test.error).size()), test.error);
    }
}

class ScenarioRunnerTest : public ::testing::Test {
protected:
    // Builds the root Canvas with the children Label, Ok and Field, and a second root, Automation,
    // that carries the runners. The label holds markup on purpose: scenarios must match the
    // visible "Welcome" and not the tags around it.
    ScenarioRunnerTest() {
        SceneObject& canvas = world.CreateObject("Canvas");
        SceneObject& label = world.CreateObject("Label", &canvas);
        text = &label.AddComponent<ui::Text>();
        text->text = "<b>Welcome</b>";
        SceneObject& buttonObject = world.CreateObject("Ok", &canvas);
        button = &buttonObject.AddComponent<ui::Button>();
        button->onClick.AddListener([this] { ++clicks; });
        SceneObject& fieldObject = world.CreateObject("Field", &canvas);
        field = &fieldObject.AddComponent<ui::InputField>();
        runnerObject = &world.CreateObject("Automation");
    }

    // Runs the scenario, advancing real time 0.1 s a frame, until it ends.
    int Run(const std::string& text,
            ScenarioRunner::OnFailure onFailure = ScenarioRunner::OnFailure::Stop) {
        // At 0.1 s a frame this allows 100 s of simulated time, far above the waits used here. A
        // runner that still has no exit code then gives -1, which no test expects.
        constexpr int maximumFrames = 1000;
        auto parse = ParseScenario(text);
        EXPECT_TRUE(parse) << parse.ErrorText();
        // Each call adds another runner to the same object, while the world and the output stream
        // carry over. A test that calls Run twice therefore sees the clicks and printed lines of
        // both runs together.
        auto& runner = runnerObject->AddComponent<ScenarioRunner>();
        // When parsing failed, the expectation above has already failed the test; the empty list
        // only avoids reading steps that do not exist.
        runner.Run(parse ? *parse : std::vector<ScenarioStep>{}, output,
                   ScenarioRunner::InputOpen::No, onFailure);
        for (int frame = 0; frame < maximumFrames && !runner.ExitCode(); ++frame) {
            // The clock and the frame step must advance by the same amount, since the runner's
            // timeouts and the traced times are checked in simulated seconds.
            clock.Advance(0.1);
            world.Step(0.1);
        }
        return runner.ExitCode().value_or(-1);
    }

    // The world is built from the clock, and members are built in the order they are declared, so
    // the clock has to stay above it. The pointers below refer to components and objects that live
    // in that world.
    ManualClock clock;
    World world{clock};
    ui::Text* text;
    ui::Button* button;
    ui::InputField* field;
    SceneObject* runnerObject;
    std::ostringstream output;
    int clicks = 0;
};

TEST_F(ScenarioRunnerTest, DrivesControlsAndReadsTheScreen) {
    EXPECT_EQ(Run("wait-text Welcome 1\n"
                  "wait-count Canvas/Ok 1 1\n"
                  "click Canvas/Ok\n"
                  "type Canvas/Field acme.test\n"
                  "expect-text Canvas/Field acme.test\n"
                  "expect-text Canvas/Label Welcome\n"
                  "expect-active Canvas/Ok yes\n"
                  "echo done\n"
                  "dump\n"),
              0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->Text(), "acme.test");
    std::string printed = output.str();
    // The echo prints its word and a line break, five characters, so everything from the sixth on
    // is the dump and must parse as a single JSON value.
    EXPECT_EQ(printed.substr(0, 5), "done\n");
    auto dump = nlohmann::json::parse(printed.substr(5));
    EXPECT_EQ(dump["objects"][0]["name"], "Canvas");
}

TEST_F(ScenarioRunnerTest, FailsOnATimeoutOrSomethingItCannotDo) {
    struct Case {
        const char* scenario;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"wait-text Goodbye 2\n", "still waiting after 2"},
        {"wait-count Canvas/Ok 2 1\n", "still waiting after 1"},
        {"wait-log \"never logged\" 1\n", "still waiting after 1"},
        {"click Canvas/Nowhere\n", "no active object at \"Canvas/Nowhere\""},
        {"click Canvas/Label\n", "nothing to click there"},
        {"expect-text Canvas/Label Hello\n", "it shows \"Welcome\""},
        {"expect-active Canvas/Ok no\n", "it is active"},
    };
    // The cases share one world but none of them changes it, and each gets a fresh LogCapture, so
    // a reason logged by an earlier case cannot satisfy a later one.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scenario);
        LogCapture capture;
        EXPECT_EQ(Run(test.scenario), 1);
        EXPECT_TRUE(capture.Contains(test.reason, LogLevel::Error));
    }
    // An existing button that is not interactable must fail the click as well, and its listener
    // must not be called.
    button->interactable = false;
    EXPECT_EQ(Run("click Canvas/Ok\n"), 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScenarioRunnerTest, WaitsUntilAnyObjectOfAPathStandsNearAPoint) {
    // Two objects share the path, as every avatar's head does.
    world.CreateObject("Marker", &world.CreateObject("First"));
    world.CreateObject("Marker", &world.CreateObject("Second")).transform.localPosition = {1, 2, 3};
    // One object near enough is sufficient: the first Marker stands at the origin, the second at 1
    // 2 3. The first line gives no distance and accepts 0.005 m off; the second is 0.009 m off
    // with 0.01 allowed; the third is exactly 0.5 m off with 0.5 allowed, so the limit itself
    // counts as near.
    EXPECT_EQ(Run("wait-near Marker 1 2 3.005\n"
                  "wait-near Second/Marker 1.009 2 3 0.01 1\n"
                  "wait-near First/Marker 0 0.5 0 0.5 1\n"),
              0);

    struct Case {
        const char* scenario;
        const char* reason;
    };
    // The first case is 0.02 m off with 0.01 allowed, and its message gives the position of the
    // closer Marker, not of the first one found. "nan" can be read as a floating-point value but
    // is refused like a word.
    const Case cases[] = {
        {"wait-near Marker 1 2 3.02 0.01 1\n", "the nearest stands at 1 2 3"},
        {"wait-near First/Marker 1 2 3 0.01 1\n", "the nearest stands at 0 0 0"},
        {"wait-near Nowhere 0 0 0 0.01 1\n", "no active object there"},
        {"wait-near Marker 1 2 3 -1\n", "the distance is not a number of metres"},
        {"wait-near Marker 1 two 3\n", "the point is not three numbers"},
        {"wait-near Marker 1 nan 3\n", "the point is not three numbers"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scenario);
        LogCapture capture;
        EXPECT_EQ(Run(test.scenario), 1);
        EXPECT_TRUE(capture.Contains(test.reason, LogLevel::Error)) << output.str();
    }
}

TEST_F(ScenarioRunnerTest, QuitEndsWithItsCode) {
    // The click after quit must not run: the exit code is the one given, and the count stays at 0.
    EXPECT_EQ(Run("quit 3\nclick Canvas/Ok\n"), 3);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScenarioRunnerTest, AReportedFailureNamesWhatIsNearAndTheRunGoesOn) {
    world.CreateObject("Hidden", &text->Owner()).SetActive(false);
    LogCapture capture;
    // In Report mode the three failing lines neither stop the run nor change its exit code, so the
    // last click still happens and the result is 0. The second line fails because text matching
    // minds case: "welcome" does not match "Welcome", though it is near enough to be suggested.
    EXPECT_EQ(Run("click Canvas/Okk\n"
                  "wait-text welcome 0.5\n"
                  "click Hidden\n"
                  "click Canvas/Ok\n",
                  ScenarioRunner::OnFailure::Report),
              0);
    EXPECT_EQ(clicks, 1);
    // Each failure is told once, plainly, on the output; nothing reads as the end of the run.
    EXPECT_EQ(output.str(),
              "waiting for Canvas/Okk ...\n"
              "line 1: click \"Canvas/Okk\": no active object at \"Canvas/Okk\"\n"
              "  nearest: Canvas/Ok\n"
              "line 2: wait-text \"welcome\" \"0.5\": still waiting after 0.5 s\n"
              "  nearest: \"Welcome\" at Canvas/Label\n"
              "waiting for Hidden ...\n"
              "line 3: click \"Hidden\": no active object at \"Hidden\"\n"
              "  nearest: Canvas/Label/Hidden (inactive)\n");
    EXPECT_FALSE(capture.Contains("Scenario failed", LogLevel::Error));
}

TEST_F(ScenarioRunnerTest, AnInactiveNearMissNamesTheControlThatMayShowIt) {
    // A keyboard that closed itself, and the button that opens it again.
    SceneObject& canvas = *text->Owner().Parent();
    SceneObject& keyboard = world.CreateObject("Keyboard", &canvas);
    world.CreateObject("Enter", &keyboard).AddComponent<ui::Button>();
    // Only the parent is switched off; Enter becomes unreachable through it. The hint must
    // therefore name Keyboard, the object that needs showing, and finds OpenKeyboardButton because
    // its name contains that word. No control's name contains "Hidden", so the second hint ends at
    // "(inactive)".
    keyboard.SetActive(false);
    world.CreateObject("OpenKeyboardButton", &canvas).AddComponent<ui::Button>();
    world.CreateObject("Hidden", &canvas).SetActive(false);
    EXPECT_EQ(Run("click Keyboard/Enter\nclick Hiden\n", ScenarioRunner::OnFailure::Report), 0);
    EXPECT_NE(output.str().find("  nearest: Canvas/Keyboard/Enter (inactive; "
                                "Canvas/OpenKeyboardButton may show Keyboard)\n"),
              std::string::npos)
        << output.str();
    EXPECT_NE(output.str().find("  nearest: Canvas/Hidden (inactive)\n"), std::string::npos)
        << "no control names it";
}

TEST_F(ScenarioRunnerTest, ShowsAnObjectATreeAndTheTextsOnScreen) {
    SceneObject& note = world.CreateObject("Note", &button->Owner());
    note.AddComponent<ui::Text>().text = "hidden note";
    note.SetActive(false);
    // The number limits the depth of a tree. "tree Canvas 1" lists Canvas and its children and
    // sums up what lies deeper as "+1 child", while "tree 1" does the same from the roots. The
    // inactive note appears under show, marked hidden, but not under texts, which lists only what
    // is on screen.
    EXPECT_EQ(Run("show Canvas/Ok\n"
                  "echo ---\n"
                  "tree Canvas 1\n"
                  "echo ---\n"
                  "tree 1\n"
                  "echo ---\n"
                  "texts\n"),
              0);
    EXPECT_EQ(output.str(),
              "Canvas/Ok\n"
              "  active: yes, in the hierarchy: yes\n"
              "  position: [0.0,0.0,0.0]\n"
              "  Button {\"interactable\":true,\"selectionState\":\"Normal\"}\n"
              "  text Note \"hidden note\" (hidden)\n"
              "  children: Note (inactive)\n"
              "---\n"
              "Canvas\n"
              "  Label  [Text]  \"Welcome\"\n"
              "  Ok  [Button]  +1 child\n"
              "  Field  [InputField]\n"
              "---\n"
              "Canvas  +3 children\n"
              "Automation  [ScenarioRunner]\n"
              "---\n"
              "Canvas/Label: \"Welcome\"\n");
}

TEST(ObjectPathTest, NamesTheNthOfTheObjectsAPathReaches) {
    ManualClock clock;
    World world{clock};
    SceneObject& first = world.CreateObject("Avatar");
    SceneObject& second = world.CreateObject("Avatar");
    SceneObject& third = world.CreateObject("Avatar");
    SceneObject& firstHead = world.CreateObject("Head", &first);
    SceneObject& secondHead = world.CreateObject("Head", &second);
    SceneObject& thirdHead = world.CreateObject("Head", &third);
    // Switching off the second avatar also hides its Head from active lookups, although the Head
    // itself was not touched.
    second.SetActive(false);
    SceneObject& odd = world.CreateObject("Clip[x]");

    using Reach = ObjectPath::Reach;
    struct Case {
        const char* path;
        Reach reach;
        std::vector<SceneObject*> found;
    };
    // An index on the last part counts over everything the whole path reaches: "Avatar/Head[1]" is
    // the second avatar's head, not a second head within one avatar. An index past the end finds
    // nothing, and brackets without a number, as in "Clip[x]", belong to the name.
    const std::vector<Case> cases = {
        {"Avatar", Reach::Any, {&first, &second, &third}},
        {"Avatar", Reach::Active, {&first, &third}},
        {"Avatar[1]", Reach::Any, {&second}},
        // An index counts the objects the lookup sees: inactive ones only when it sees them.
        {"Avatar[1]", Reach::Active, {&third}},
        {"Avatar[2]/Head", Reach::Any, {&thirdHead}},
        {"Avatar/Head[1]", Reach::Any, {&secondHead}},
        {"Avatar/Head", Reach::Active, {&firstHead, &thirdHead}},
        {"Head[0]", Reach::Any, {&firstHead}},
        {"Avatar[3]", Reach::Any, {}},
        {"Avatar[1]/Head", Reach::Active, {&thirdHead}},
        {"Clip[x]", Reach::Any, {&odd}},
        {"Nobody[0]", Reach::Any, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.path) + (test.reach == Reach::Any ? " any" : " active"));
        // The lists are compared in order too, so the lookup has to return objects in the order
        // they were created.
        EXPECT_EQ(ObjectPath::FindAll(world, test.path, test.reach), test.found);
    }
    // The world is not stepped between the two calls, so a destroyed object must drop out of
    // lookups at once. With the second inactive and the third destroyed, only the first remains.
    world.Destroy(third);
    EXPECT_EQ(ObjectPath::FindAll(world, "Avatar", Reach::Active),
              std::vector<SceneObject*>{&first})
        << "a destroyed one is not found";
}

TEST_F(ScenarioRunnerTest, AClickWaitsUntilTheControlIsThereUsableAndItsPageHasStarted) {
    // The page and its button show up three frames on; the page sets itself up a frame later.
    bool readyWhenClicked = false;
    int clicked = 0;
    ui::Button* late = nullptr;
    // The page does not exist when the run begins, so the click has to wait for the path to appear
    // and then for the page's Start. The listener records ready at the moment of the click, which
    // would be false if the click came in too early.
    runnerObject->AddComponent<Later>(3, [&] {
        SceneObject& page = world.CreateObject("Page");
        Page& setUp = page.AddComponent<Page>();
        late = &world.CreateObject("Go", &page).AddComponent<ui::Button>();
        late->onClick.AddListener([&] {
            readyWhenClicked = setUp.ready;
            ++clicked;
        });
    });
    EXPECT_EQ(Run("click Page/Go\necho clicked\n"), 0);
    EXPECT_TRUE(readyWhenClicked);
    EXPECT_EQ(output.str(), "clicked\n");

    // A control that becomes usable later is clicked then.
    late->interactable = false;
    // The button is found at once this time and only its interactable flag holds the click back,
    // until the third update of this component sets it.
    late->Owner().AddComponent<Later>(2, [&] { late->interactable = true; });
    EXPECT_EQ(Run("click Go\n"), 0);
    EXPECT_EQ(clicked, 2);

    // One that never does fails after the usual time, saying why.
    LogCapture capture;
    late->interactable = false;
    EXPECT_EQ(Run("click Go\n"), 1);
    EXPECT_TRUE(capture.Contains("the control is not interactable", LogLevel::Error));
    EXPECT_EQ(clicked, 2);
}

TEST_F(ScenarioRunnerTest, WaitsForAStateForAFileAndTracesAnObjectFrameByFrame) {
    SceneObject& meter = world.CreateObject("Meter");
    Gauge& gauge = meter.AddComponent<Gauge>();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvel-wait-file-" + std::to_string(::getpid()));
    // A file left over from an earlier run would let wait-file pass before the component below has
    // written it. The process id in the name keeps test processes running at the same time apart.
    std::filesystem::remove(file);
    runnerObject->AddComponent<Later>(4, [&] { std::ofstream(file) << "go"; });
    // The level grows by one a frame, so the plain 3 is an exact match that must be seen in the
    // one frame where it holds. The >=5 and !=5 forms follow in the order the level reaches them,
    // and the next two lines read the object's own properties instead of a component's.
    EXPECT_EQ(Run("wait-state Meter Gauge.level 3 2\n"
                  "wait-state Meter Gauge.level >=5 2\n"
                  "wait-state Meter Gauge.level !=5 2\n"
                  "wait-state Meter localScale [1,1,1] 1\n"
                  "wait-state Meter active true 1\n"
                  "wait-file " +
                  file.string() +
                  " 2\n"
                  "trace Meter\n"
                  "frames 2\n"
                  "trace-end\n"
                  "frames 2\n"),
              0);
    // Removed again so that the last failing case below waits for a file that is not there.
    std::filesystem::remove(file);
    std::vector<nlohmann::json> traces;
    std::istringstream lines(output.str());
    for (std::string line; std::getline(lines, line);)
        traces.push_back(nlohmann::json::parse(line));
    // The end of the trace command's frame and of the next one: trace-end runs in the frame
    // after that, before its end.
    ASSERT_EQ(traces.size(), 2u) << output.str();
    for (std::size_t index = 0; index < traces.size(); ++index) {
        EXPECT_EQ(traces[index]["trace"], "Meter");
        EXPECT_NEAR(traces[index]["deltaTime"].get<double>(), 0.1, 1e-9);
        if (index > 0) {
            EXPECT_EQ(traces[index]["frame"].get<int>(), traces[index - 1]["frame"].get<int>() + 1);
            EXPECT_NEAR(
                traces[index]["time"].get<double>() - traces[index - 1]["time"].get<double>(), 0.1,
                1e-9);
        }
        // Gauge adds one a frame, so the level must have moved by as much as the frame number
        // since the first trace line. A skipped or repeated frame would break the match.
        EXPECT_EQ(traces[index]["object"]["components"][0]["level"],
                  traces[index]["frame"].get<int>() - traces[0]["frame"].get<int>() +
                      traces[0]["object"]["components"][0]["level"].get<int>());
    }
    // The level only rises, so being above 3 here means that the -1 and <=0 cases below can never
    // come true and must time out.
    EXPECT_GT(gauge.level, 3);

    struct Case {
        std::string scenario;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"wait-state Meter Gauge.level -1 0.5\n", "Gauge.level is "},
        {"wait-state Meter Gauge.level <=0 0.5\n", "Gauge.level is "},
        {"wait-state Meter Gauge.level >=many 0.5\n", "compare with a number"},
        {"wait-state Meter Gauge.speed 1 0.5\n", "it shows no Gauge.speed"},
        {"wait-state Metre active true 0.5\n", "nearest: Meter"},
        {"wait-file " + file.string() + " 0.5\n", "still waiting after 0.5 s"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scenario);
        LogCapture capture;
        EXPECT_EQ(Run(test.scenario), 1);
        EXPECT_TRUE(capture.Contains(test.reason, LogLevel::Error)) << capture.Text();
    }
}

TEST(NearestMatchesTest, MeasuresEditsToAWholeTextAndToAPartOfIt) {
    struct Case {
        const char* from;
        const char* to;
        std::size_t whole;
        std::size_t part;
    };
    // The whole distance counts edits between both full texts, the part distance only those to the
    // closest stretch of the second. "Welcme" needs one inserted letter to become "Welcome", hence
    // part 1, and five more for ", Ada", hence whole 6. An empty first text matches an empty
    // stretch at no cost, while "abc" against an empty text must lose all three letters.
    for (const Case& test : std::vector<Case>{
             {"", "", 0, 0},
             {"", "abc", 3, 0},
             {"abc", "", 3, 3},
             {"Card_2", "Card_2", 0, 0},
             {"Dott", "Dot", 1, 1},
             {"Welcme", "Welcome, Ada", 6, 1},
             {"Ada", "Welcome, Ada", 9, 0},
         }) {
        SCOPED_TRACE(std::string(test.from) + " / " + test.to);
        EXPECT_EQ(NearestMatches::EditDistance(test.from, test.to), test.whole);
        EXPECT_EQ(NearestMatches::DistanceToPart(test.from, test.to), test.part);
    }
}

}  // namespace
}  // namespace engine::automation
