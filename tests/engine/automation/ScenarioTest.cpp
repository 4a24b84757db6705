/*
 * Checks the scenario language from text to effect: parsing into steps, running the steps against
 * a small scene, and the edit distances of NearestMatches. The fixture builds a canvas with a
 * label, a button and a field. Its Run parses a text, adds a runner to the Automation object and
 * steps the world until an exit code appears. Tests then compare that code, the click count and
 * either the printed output or the captured log. Output and clicks add up over several Run calls
 * in one test.
 */
#include "engine/automation/NearestMatches.h"
#include "engine/automation/Scenario.h"
#include "engine/automation/ScenarioRunner.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace engine::automation {
namespace {

TEST(ScenarioParseTest, ReadsCommandsQuotesAndComments) {
    // Five lines give three steps: the comment and the empty line are dropped. The text also
    // covers escaped quotes, a carriage return before the line feed and leading spaces.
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
        // case need not spell out whatever follows. The last case has a valid first line, which
        // shows that the error names the line at fault.
        EXPECT_EQ(parse.ErrorText().substr(0, std::string(test.error).size()), test.error);
    }
}

class ScenarioRunnerTest : public ::testing::Test {
protected:
    ScenarioRunnerTest() {
        // Creation order matters here: the tree output checked below lists Label, Ok and Field in
        // this order, and Automation after Canvas as a second root.
        SceneObject& canvas = world.CreateObject("Canvas");
        SceneObject& label = world.CreateObject("Label", &canvas);
        text = &label.AddComponent<ui::Text>();
        // The markup is deliberate: the tests expect "Welcome" without the tags wherever a text is
        // matched or printed.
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
        constexpr int maximumFrames = 1000;
        auto parse = ParseScenario(text);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns an int. A text that fails to parse runs as an empty list of steps.
        EXPECT_TRUE(parse) << parse.ErrorText();
        // Each call adds one more runner to the same object; those of earlier calls stay on it.
        auto& runner = runnerObject->AddComponent<ScenarioRunner>();
        runner.Run(parse ? *parse : std::vector<ScenarioStep>{}, output,
                   ScenarioRunner::InputOpen::No, onFailure);
        // The limit of 1000 frames at 0.1 s gives a scenario 100 s of manual time. One that has
        // not ended by then yields -1, which no test expects.
        for (int frame = 0; frame < maximumFrames && !runner.ExitCode(); ++frame) {
            clock.Advance(0.1);
            world.Step(0.1);
        }
        return runner.ExitCode().value_or(-1);
    }

    // Declared before the world, which is built from it: members are initialised in this order and
    // destroyed in reverse, so the clock outlives the world.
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
    // "done" and its line feed take 5 characters; everything after them must parse as the JSON of
    // the dump command.
    EXPECT_EQ(printed.substr(0, 5), "done\n");
    auto dump = nlohmann::json::parse(printed.substr(5));
    EXPECT_EQ(dump["objects"][0]["name"], "Canvas");
}

TEST_F(ScenarioRunnerTest, FailsOnATimeoutOrSomethingItCannotDo) {
    struct Case {
        const char* scenario;
        const char* reason;
    };
    // In the wait commands the last number is the timeout in seconds. "wait-count Canvas/Ok 2 1"
    // wants two objects where the scene has one, so it gives up after 1 s.
    const std::vector<Case> cases = {
        {"wait-text Goodbye 2\n", "still waiting after 2"},
        {"wait-count Canvas/Ok 2 1\n", "still waiting after 1"},
        {"wait-log \"never logged\" 1\n", "still waiting after 1"},
        {"click Canvas/Nowhere\n", "no active object at \"Canvas/Nowhere\""},
        {"click Canvas/Label\n", "nothing to click there"},
        {"expect-text Canvas/Label Hello\n", "it shows \"Welcome\""},
        {"expect-active Canvas/Ok no\n", "it is active"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scenario);
        // A new capture for each case, so that a message logged by an earlier case cannot satisfy
        // this one.
        LogCapture capture;
        EXPECT_EQ(Run(test.scenario), 1);
        EXPECT_TRUE(capture.Contains(test.reason, LogLevel::Error));
    }
    // The button exists and is active, so only the interactable flag can make this click fail. The
    // count is still 0 because no case above pressed it.
    button->interactable = false;
    EXPECT_EQ(Run("click Canvas/Ok\n"), 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScenarioRunnerTest, WaitsUntilAnyObjectOfAPathStandsNearAPoint) {
    // Two objects share the path, as every avatar's head does.
    world.CreateObject("Marker", &world.CreateObject("First"));
    // The parent stays at the origin, so the local position is also the world position 1 2 3. The
    // Marker under First stands at 0 0 0.
    world.CreateObject("Marker", &world.CreateObject("Second")).transform.localPosition = {1, 2, 3};
    // The first line gives no distance and passes at 0.005 off. The second is 0.009 off with 0.01
    // allowed. The third is exactly 0.5 off with 0.5 allowed, so the limit itself counts as near.
    EXPECT_EQ(Run("wait-near Marker 1 2 3.005\n"
                  "wait-near Second/Marker 1.009 2 3 0.01 1\n"
                  "wait-near First/Marker 0 0.5 0 0.5 1\n"),
              0);

    struct Case {
        const char* scenario;
        const char* reason;
    };
    // In the first case the Marker under Second is 0.02 away with 0.01 allowed, and the one under
    // First is farther still, so the message names 1 2 3. The last three are bad arguments; "nan"
    // is refused although number parsers commonly accept it.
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
    // The exit code is the argument of quit, and the click on the next line must not run.
    EXPECT_EQ(Run("quit 3\nclick Canvas/Ok\n"), 3);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScenarioRunnerTest, AReportedFailureNamesWhatIsNearAndTheRunGoesOn) {
    // A child of the label, switched off: a click cannot reach it, but the suggestions still find
    // it and mark it inactive.
    world.CreateObject("Hidden", &text->Owner()).SetActive(false);
    // With Report, three failing lines still end in exit code 0 and the fourth line clicks.
    // "welcome" fails against "Welcome", so wait-text minds the case, while the suggestion finds
    // the text all the same.
    EXPECT_EQ(Run("click Canvas/Okk\n"
                  "wait-text welcome 0.5\n"
                  "click Hidden\n"
                  "click Canvas/Ok\n",
                  ScenarioRunner::OnFailure::Report),
              0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(output.str(),
              "line 1: click \"Canvas/Okk\": no active object at \"Canvas/Okk\"\n"
              "  nearest: Canvas/Ok\n"
              "line 2: wait-text \"welcome\" \"0.5\": still waiting after 0.5 s\n"
              "  nearest: \"Welcome\" at Canvas/Label\n"
              "line 3: click \"Hidden\": no active object at \"Hidden\"\n"
              "  nearest: Canvas/Label/Hidden (inactive)\n");
}

TEST_F(ScenarioRunnerTest, ShowsAnObjectATreeAndTheTextsOnScreen) {
    // An inactive text below the button. The show command lists it as hidden, the tree only counts
    // it as "+1 child", and the texts command leaves it out.
    SceneObject& note = world.CreateObject("Note", &button->Owner());
    note.AddComponent<ui::Text>().text = "hidden note";
    note.SetActive(false);
    // The depth counts from the starting point: "tree Canvas 1" prints the children of Canvas,
    // while "tree 1" prints just the roots. What lies deeper is given as a count.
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

TEST(NearestMatchesTest, MeasuresEditsToAWholeTextAndToAPartOfIt) {
    struct Case {
        const char* from;
        const char* to;
        std::size_t whole;
        std::size_t part;
    };
    // The part distance ignores what surrounds the best match. "Welcme" to "Welcome, Ada" takes 6
    // edits in whole, one missing letter and the five characters of ", Ada", but only 1 against
    // the part "Welcome". An empty search text matches a part at no cost.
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
