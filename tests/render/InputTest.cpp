// Injected input reaching the input service and the components in the frames it names, the
// application events turning into pause and resume, and the input file's checks.
#include <gtest/gtest.h>

#include <map>

#include "RenderFixture.h"
#include "engine/Input.h"
#include "engine/InputScript.h"
#include "engine/Time.h"

namespace hearth::render_test {

using engine::Input;
using engine::InputEvent;
using engine::InputEventType;
using engine::InputScript;
using engine::KeyCode;

// What a game component sees of the input, frame by frame.
struct Watcher : engine::Component {
    // The defaults are what a test reads for a frame that was never recorded, because looking up a
    // missing key in the map adds a fresh entry. Checks that expect true are the ones that prove
    // the frame ran.
    struct Seen {
        bool down = false, pressed = false, released = false, escapeDown = false, escapeHeld = false;
        glm::vec2 position{0.0f};
        std::string typed;
    };
    // Keyed by Time::FrameCount(), which the tests expect to be 1 in the first frame, so the keys
    // line up with the script's "frame" numbers.
    std::map<long long, Seen> frames;
    std::vector<std::pair<long long, bool>> pauses;
    void OnUpdate() override {
        Input& in = engine::Engine::Current()->GetService<Input>();
        Seen& s = frames[engine::Time::FrameCount()];
        s.down = in.IsPointerDown();
        // Held state and edges are sampled in the same update, since a tap shows both edges while
        // the button already reads as up.
        s.pressed = in.GetMouseButtonDown(0);
        s.released = in.GetMouseButtonUp(0);
        s.escapeDown = in.GetKeyDown(KeyCode::Escape);
        s.escapeHeld = in.GetKey(KeyCode::Escape);
        s.position = in.GetPointerPosition();
        s.typed = in.GetInputString();
    }
    // Keeps the order of the calls and the frame of each one, so a repeated pause or resume would
    // show up as an extra entry.
    void OnPause(bool paused) override { pauses.emplace_back(engine::Time::FrameCount(), paused); }
};

// Uses EXPECT because the ASSERT macros return without a value and so need a void function. A
// failed parse is reported with its error and yields an empty script, so a missing result is never
// dereferenced.
InputScript ParseOrFail(const std::string& json) {
    std::string error;
    auto script = InputScript::Parse(json, "test.json", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

TEST_F(RenderTest, InjectedEventsArriveInTheirFrames) {
    auto* watcher = Node::Create("Game")->Add<Watcher>();
    // Written out of order on purpose: the script sorts by frame, keeping each frame's order.
    ParseOrFail(R"({"events": [
        {"frame": 4, "type": "up", "x": 30, "y": 40},
        {"frame": 2, "type": "down", "x": 10, "y": 20},
        {"frame": 3, "type": "move", "x": 30, "y": 40},
        {"frame": 5, "type": "key", "key": "Escape"},
        {"frame": 7, "type": "text", "text": "hi"},
        {"frame": 7, "type": "text", "text": "!"},
        {"frame": 8, "type": "tap", "x": 5, "y": 6},
        {"frame": 9, "type": "focusLost"},
        {"frame": 10, "type": "focusGained"},
        {"frame": 11, "type": "quit"}
    ]})")
        .Install(engine.GetService<Input>());

    engine::RunOptions run;
    run.fixedDt = DT;
    run.pace = false;
    // Only a backstop: the quit event should end the run at frame 11, and the cap stops a run in
    // which it does not.
    run.maxFrames = 50;
    EXPECT_EQ(engine.Run(run), 11);  // quit ends the run after its frame

    auto& f = watcher->frames;
    EXPECT_FALSE(f[1].down);
    EXPECT_TRUE(f[2].pressed && f[2].down);
    EXPECT_EQ(f[2].position, glm::vec2(10, 20));
    EXPECT_TRUE(f[3].down && !f[3].pressed);
    EXPECT_EQ(f[3].position, glm::vec2(30, 40));
    EXPECT_TRUE(f[4].released && !f[4].down);
    EXPECT_TRUE(f[5].escapeDown && f[5].escapeHeld);
    EXPECT_TRUE(!f[6].escapeDown && !f[6].escapeHeld);  // "key" releases a frame later
    // Two text events in one frame join in file order, "hi" then "!". Frame 8 then reads an empty
    // string, as typed text lasts one frame.
    EXPECT_EQ(f[7].typed, "hi!");
    EXPECT_EQ(f[8].typed, "");
    EXPECT_TRUE(f[8].pressed && f[8].released && !f[8].down);  // a tap: both edges, one frame
    // Read after the run has ended: the position of the last press, the tap in frame 8, has
    // replaced the (10, 20) of frame 2.
    EXPECT_EQ(engine.GetService<Input>().GetPressPosition(), glm::vec2(5, 6));
    EXPECT_EQ(watcher->pauses, (std::vector<std::pair<long long, bool>>{{9, true}, {10, false}}));
}

TEST_F(RenderTest, PauseHoldsUntilFocusAndWindowAreBothBack) {
    auto* watcher = Node::Create("Game")->Add<Watcher>();
    Input& input = engine.GetService<Input>();
    // Pushes the whole list before stepping once, so its events share a frame. The first call is
    // frame 1, the second frame 2, and so on.
    auto step = [&](std::vector<InputEventType> types) {
        for (auto t : types) input.Push(InputEvent::Of(t));
        engine.Step(DT);
    };
    step({InputEventType::Minimized, InputEventType::FocusLost});  // one pause for both
    step({InputEventType::FocusGained});                           // still minimised
    EXPECT_TRUE(engine.IsPaused());
    step({InputEventType::Restored});
    EXPECT_FALSE(engine.IsPaused());
    step({InputEventType::Restored});  // nothing new
    // Of four steps only two reach the component: the pause in frame 1 and the resume in frame 3.
    // Regained focus in frame 2 and the second Restored in frame 4 add no entry.
    EXPECT_EQ(watcher->pauses, (std::vector<std::pair<long long, bool>>{{1, true}, {3, false}}));
}

TEST_F(RenderTest, EventsForTheFrameAreListedInOrder) {
    Input& input = engine.GetService<Input>();
    input.Push(InputEvent::Pointer(InputEventType::PointerDown, {1, 2}, 1));  // right button
    input.Push(InputEvent::Key(InputEventType::KeyDown, KeyCode::Return));
    engine.Step(DT);
    // ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(input.GetEvents().size(), 2u);
    EXPECT_EQ(input.GetEvents()[0].type, InputEventType::PointerDown);
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    EXPECT_FALSE(input.IsPointerDown());  // the primary pointer is the left button
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Return));
    engine.Step(DT);
    EXPECT_TRUE(input.GetEvents().empty());
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Return));
    // No KeyUp was pushed, so the key stays held while its down edge and the event list last just
    // the one step.
    EXPECT_TRUE(input.GetKey(KeyCode::Return));
}

struct BadInput {
    const char* json;
    const char* error;  // a fragment of the message
};

class BadInputFiles : public ::testing::TestWithParam<BadInput> {};

// Each row must fail to parse, and its message must hold both the row's fragment and the file name
// given to Parse.
TEST_P(BadInputFiles, AreRefusedWithTheirPlace) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(GetParam().json, "in.json", error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_NE(error.find("in.json"), std::string::npos) << error;
}

// Event paths count from zero: the row with a valid quit before "jump" expects /events/1. Frames
// count from one, so frame 0 is refused, as is button 3.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputFiles,
    ::testing::Values(
        BadInput{"{\"events\": [", "malformed JSON"}, BadInput{"[]", "top level"},
        BadInput{"{\"events\": [], \"speed\": 2}", "unknown key \"speed\""},
        BadInput{"{\"events\": [{\"frame\": 0, \"type\": \"quit\"}]}", "/events/0: \"frame\""},
        BadInput{"{\"events\": [{\"frame\": 1, \"type\": \"quit\"}, {\"frame\": 2, \"type\": \"jump\"}]}",
                 "/events/1: unknown event type \"jump\""},
        BadInput{"{\"events\": [{\"frame\": 1, \"type\": \"down\", \"x\": 3}]}", "needs \"y\""},
        BadInput{"{\"events\": [{\"frame\": 1, \"type\": \"down\", \"x\": 3, \"y\": 4, \"button\": 3}]}", "\"button\""},
        BadInput{"{\"events\": [{\"frame\": 1, \"type\": \"key\", \"key\": \"Hyper\"}]}", "unknown key name \"Hyper\""},
        BadInput{"{\"events\": [{\"frame\": 1, \"type\": \"quit\", \"x\": 1}]}", "\"x\" does not apply"}));

TEST(KeyNames, RoundTrip) {
    // Printable keys are cast from their characters, so a letter's code is its lower-case
    // character. A name that finds no key gives an empty result, which equals no KeyCode and fails
    // the comparison.
    for (KeyCode k : {KeyCode::Escape, KeyCode::Return, KeyCode::Space, KeyCode::UpArrow, KeyCode::F1,
                      static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + 9), static_cast<KeyCode>('a'),
                      static_cast<KeyCode>('7'), static_cast<KeyCode>('/')})
        EXPECT_EQ(engine::KeyCodeFromName(engine::KeyCodeName(k)), k) << engine::KeyCodeName(k);
    EXPECT_EQ(engine::KeyCodeFromName("A"), static_cast<KeyCode>('a'));  // letters by either case
    EXPECT_FALSE(engine::KeyCodeFromName("F13"));
    EXPECT_FALSE(engine::KeyCodeFromName(""));
}

}  // namespace hearth::render_test
