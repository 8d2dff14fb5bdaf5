// The Lua listeners driven like a player: views from node templates under the real canvas,
// pointer input through the input service, and the real Lua VM receiving the calls.
#include <atomic>
#include <thread>

#include "InputFixture.h"
#include "engine/InputField.h"
#include "engine/Slider.h"
#include "ui/DragListener.h"
#include "ui/EventLib.h"
#include "ui/LuaListener.h"

namespace hearth::input_test {
namespace {

// The graphic gives a box something for the pointer to hit. Each node in this file that gets a
// listener carries an Image, while the listener itself is added from Lua by Get.
constexpr const char* IMAGE = "{\"type\": \"Image\"}";

// Pins down the two argument orders: a click handler receives (node, data, event), a press or
// release handler (node, event, data). Scripts depend on these positions, so swapping them in
// either listener class changes the values read back here.
TEST_F(InputTest, ClickPassesNodeDataEventWhilePressPassesNodeEventData) {
    Node* button = View(Box("Button", 100, 100, 200, 80, IMAGE));
    Name("button", button);
    Run(R"(
        calls = {}
        local l = LuaListener.Get(button, "payload")
        l.onClick = function(a, b, c) calls[#calls + 1] = {"click", a == button, b, c.position.x, c.position.y} end
        local p = PointerListener.Get(button, 42)
        p.PointerDown = function(a, b, c) calls[#calls + 1] = {"down", a == button, b.pressPosition.x, c} end
        p.PointerUp = function(a, b, c) calls[#calls + 1] = {"up", a == button, b.position.y, c} end
    )");
    // Down and up are queued together and handled in a single frame, so the three calls must
    // arrive as down, up, click; the indices below rely on that order.
    Tap(150, 130);
    EXPECT_EQ(Eval("#calls"), "3");
    EXPECT_EQ(Eval("table.concat({tostring(calls[1][1]), tostring(calls[1][2]), calls[1][3], calls[1][4]}, ' ')"),
              "down true 150 42");
    EXPECT_EQ(Eval("table.concat({tostring(calls[2][1]), tostring(calls[2][2]), calls[2][3], calls[2][4]}, ' ')"),
              "up true 130 42");
    EXPECT_EQ(
        Eval(
            "table.concat({tostring(calls[3][1]), tostring(calls[3][2]), calls[3][3], calls[3][4], calls[3][5]}, ' ')"),
        "click true payload 150 130");
    // The button covers x 100 to 300 and y 100 to 180, so this point misses it and the count must
    // stay at 3.
    Tap(500, 900);  // outside: nothing
    EXPECT_EQ(Eval("#calls"), "3");
}

TEST_F(InputTest, GetReturnsTheSameListenerAndDataReplacesOnlyData) {
    Node* button = View(Box("Button", 0, 0, 100, 100, IMAGE));
    Name("button", button);
    struct Case {
        const char* cls;
        bool hasData;
    };
    // hasData is false for the classes whose Get takes no data argument; for those the loop
    // expects an error instead of a stored value.
    for (Case c : {Case{"LuaListener", true}, Case{"PointerListener", true}, Case{"UIListener", true},
                   Case{"DragListener", false}, Case{"UIDelayCall", false}}) {
        SCOPED_TRACE(c.cls);
        std::string cls = c.cls;
        EXPECT_EQ(Eval(cls + ".Get(button) == " + cls + ".Get(button)"), "true");
        // Get accepts the node, its transform or one of its other components, and must resolve
        // them all to the one listener on that node.
        EXPECT_EQ(Eval(cls + ".Get(button.transform) == " + cls + ".Get(button)"), "true");
        EXPECT_EQ(Eval(cls + ".Get(button:GetComponent('Image')) == " + cls + ".Get(button)"), "true");
        if (c.hasData) {
            Run(cls + ".Get(button, 'first')");
            EXPECT_EQ(Eval(cls + ".Get(button.transform, 'second').data"), "second");
            // Leaving the data argument out must keep "second" rather than reset it to nil, since
            // scripts call Get again just to reach the listener.
            EXPECT_EQ(Eval(cls + ".Get(button).data"), "second");
        } else {
            EXPECT_NE(ErrorOf(cls + ".Get(button, 'data')"), "");
        }
    }
    // The loop calls Get many times per class, so a count above 6 means that some call added a
    // second listener instead of finding the first.
    EXPECT_EQ(button->GetComponents().size(), 6u);  // the image and one of each listener
    // The function set before stays when only the data is replaced.
    Run("LuaListener.Get(button).onClick = function(n, d) last = d end");
    // onClick was set by the line before and is not set again; the tap must still reach it, now
    // with the new data.
    Run("LuaListener.Get(button, 'third')");
    Tap(50, 50);
    EXPECT_EQ(Eval("last"), "third");
}

TEST_F(InputTest, EmptyFunctionsAreSkippedAndStartRunsAfterGetOnce) {
    Node* button = View(Box("Button", 0, 0, 100, 100, IMAGE));
    Name("button", button);
    // The errors are compared with this starting count, so any logged while the host was booting
    // do not matter.
    int errors = Errors();
    Run(R"(
        starts, destroys = 0, 0
        local l = LuaListener.Get(button, "d")
        l.onStart = function(d) starts = starts + 1; startData = d end
        l.onDestroy = function(d) destroys = destroys + 1; destroyData = d end
    )");
    EXPECT_EQ(Eval("starts"), "0");  // never inside Get
    Tap(50, 50);                     // no onClick: nothing happens, nothing logged
    // The single frame stepped inside Tap is enough for onStart to run, and it receives the
    // listener's data, not the node.
    EXPECT_EQ(Eval("starts .. ' ' .. startData"), "1 d");
    Step(3);
    EXPECT_EQ(Eval("starts"), "1");
    // onDestroy is checked after one more frame, and must still receive the data although its node
    // is going away.
    button->Destroy();
    Step();
    EXPECT_EQ(Eval("destroys .. ' ' .. destroyData .. ' ' .. starts"), "1 d 1");
    EXPECT_EQ(Errors(), errors) << LogText();
}

TEST_F(InputTest, TopMostTargetBubblesToTheNearestHandlerAndRespectsGroupsAndMasks) {
    // parent (listener) > child image without handler; a blocker over the right half; a group
    // that does not block; a masked box whose part outside its mask receives nothing.
    std::string child = Box("Child", 10, 10, 80, 80, IMAGE);
    // A tap at (50, 50) lands on Child, which covers 10 to 90 and has no listener, so the click
    // has to climb to Parent.
    Node* parent = View(Box("Parent", 0, 0, 100, 100, IMAGE, child));
    Node* cover = View(Box("Cover", 300, 0, 100, 100, IMAGE));
    Node* under = View(Box("Under", 300, 0, 100, 100, IMAGE));
    under->SetSiblingIndex(0);  // drawn first: the cover is on top
    // Glass has an image and lies above Behind, so without blocksRaycasts set to false it would
    // take the tap at (550, 50) itself.
    Node* glass = View(Box("Glass", 500, 0, 100, 100,
                           "{\"type\": \"Image\"}, {\"type\": \"CanvasGroup\", \"blocksRaycasts\": false}"));
    Node* behind = View(Box("Behind", 500, 0, 100, 100, IMAGE));
    behind->SetSiblingIndex(0);
    // The mask covers x 0 to 100, Inside x 50 to 150. A tap at x 75 is within both and counts; x
    // 125 is on Inside but beyond the mask, so it must hit nothing.
    Node* mask =
        View(Box("Mask", 0, 300, 100, 100, "{\"type\": \"RectMask2D\"}", Box("Inside", 50, 0, 100, 100, IMAGE)));
    Name("parent", parent);
    Name("cover", cover);
    Name("under", under);
    Name("glass", glass);
    Name("behind", behind);
    Name("inside", mask->Find("Inside"));
    Run(R"(
        hits = {}
        for _, n in ipairs({parent, cover, under, glass, behind, inside}) do
            LuaListener.Get(n).onClick = function(node) hits[#hits + 1] = node.name end
        end
    )");
    struct Case {
        float x, y;
        const char* hit;
    };
    for (Case c : {Case{50, 50, "Parent"}, Case{350, 50, "Cover"}, Case{550, 50, "Behind"}, Case{75, 350, "Inside"},
                   Case{125, 350, ""}, Case{700, 1200, ""}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The handlers look up the global hits when they are called, so assigning a fresh table
        // here clears the record without registering them again.
        Run("hits = {}");
        Tap(c.x, c.y);
        EXPECT_EQ(Eval("table.concat(hits, ',')"), c.hit);
        // Checked just for taps that hit; the two misses make no claim about IsPointerOverUI.
        if (std::string(c.hit) != "") EXPECT_TRUE(engine::EventSystem::Current()->IsPointerOverUI());
    }
}

// Covers a whole drag from one node to another, then a press with a tiny movement on the same
// node. Both listeners sit on Item, so the log shows which of click and drag wins in each case.
TEST_F(InputTest, DragPastTheThresholdIsNoClickAndDeliversBeginDragDropEnd) {
    Node* item = View(Box("Item", 100, 100, 100, 100, IMAGE));
    Node* slot = View(Box("Slot", 400, 100, 100, 100, IMAGE));
    Name("item", item);
    Name("slot", slot);
    Run(R"(
        log = {}
        local function add(s) log[#log + 1] = s end
        LuaListener.Get(item).onClick = function() add("click") end
        local d = DragListener.Get(item)
        d.onBeginDrag = function(n, e) add("begin") end
        d.onDrag = function(n, e, p) add(string.format("drag %d %d", p.x, p.y)) end
        d.onEndDrag = function(n, e) add("end") end
        DragListener.Get(slot).onDrop = function(n, e) add("drop " .. e.pointerDrag.name) end
    )");
    Down(150, 150);
    Step();
    Move(155, 150);  // under the threshold of 10: no drag yet
    Step();
    // 30 pixels from the press, so the drag starts; onBeginDrag and the first onDrag both come in
    // this frame. The centre of the screen is (360, 640), which gives 180 - 360 = -180 and 150 -
    // 640 = -490.
    Move(180, 150);
    Step();
    Move(450, 150);
    // The release shares a frame with the last move. That move must still be delivered first (450
    // - 360 = 90), then onDrop on the slot, and onEndDrag last.
    Up(450, 150);
    Step();
    // The local position is in the parent's (UIWindow's) space: its pivot is the screen's centre.
    EXPECT_EQ(Eval("table.concat(log, ',')"), "begin,drag -180 -490,drag 90 -490,drop Item,end");
    Run("log = {}");
    Down(150, 150);
    // Moves about 2.2 pixels in all, below the threshold of 10, so the release counts as a click
    // and no drag callback runs.
    Move(152, 151);
    Up(152, 151);
    Step();
    EXPECT_EQ(Eval("table.concat(log, ',')"), "click");
}

TEST_F(InputTest, DragWhoseParentCannotConvertKeepsThePreviousPosition) {
    // Holder fills the screen with its pivot at the lower-left corner, so positions local to it
    // equal screen pixels: a pointer at (170, 150) is reported as "170 150".
    Node* holder = View(Box("Holder", 0, 0, 720, 1280, "", Box("Item", 100, 100, 100, 100, IMAGE)));
    Node* item = holder->Find("Item");
    Name("item", item);
    Run(R"(
        seen = {}
        DragListener.Get(item).onDrag = function(n, e, p) seen[#seen + 1] = string.format("%d %d", p.x, p.y) end
    )");
    Down(150, 150);
    Move(170, 150);
    Step();
    // Seen edge-on, the parent's plane cannot take the point: the last position comes again.
    holder->GetTransform()->SetLocalEulerAngles({0, 90, 0});
    Move(190, 150);
    Step();
    // A parent gone mid-drag counts as a failure too; the drag goes on without a crash.
    item->SetParent(engine::Node::FindByName("UIRoot/UIWindow"), true);
    // Item was moved out first so that it outlives its holder. Measured in the new parent, the
    // next move would read -150 -490; the expected third 170 150 shows that the drag does not
    // switch to that parent.
    holder->Destroy();
    Move(210, 150);
    Up(210, 150);
    Step();
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "170 150,170 150,170 150");
}

// The order of steps is the point here: one onChange is set before activation and two after it. An
// input field's callback is connected only if it exists at activation, whereas a slider's is still
// found when set later.
TEST_F(InputTest, UIListenerWiresTheInputFieldFirstAndOnlyWhatWasSetAtActivation) {
    std::string both = "{\"type\": \"Image\"}, {\"type\": \"InputField\"}, {\"type\": \"Slider\"}";
    Node* a = View(Box("Both", 0, 0, 100, 100, both));
    Node* field = View(Box("Field", 0, 200, 100, 100, "{\"type\": \"Image\"}, {\"type\": \"InputField\"}"));
    Node* slider = View(Box("Slider", 0, 400, 100, 100, "{\"type\": \"Image\"}, {\"type\": \"Slider\"}"));
    Name("both", a);
    Name("field", field);
    Name("slider", slider);
    Run(R"(
        got = {}
        UIListener.Get(both, "b").onChange = function(v, d) got[#got + 1] = "both " .. tostring(v) .. " " .. d end
        UIListener.Get(field, "f")
        UIListener.Get(slider, "s")
    )");
    Step();  // activation: the wiring happens now
    // Get without data keeps "f" and "s" from before. The field's function comes too late and must
    // stay silent; the slider's must run.
    Run(R"(
        UIListener.Get(field).onChange = function(v, d) got[#got + 1] = "field " .. v end
        UIListener.Get(slider).onChange = function(v, d) got[#got + 1] = "slider " .. tostring(v) .. " " .. d end
    )");
    a->Get<engine::Slider>()->SetValue(0.5f);     // not wired: the input field takes precedence
    a->Get<engine::InputField>()->SetText("hi");  // wired
    // Leaves no entry in got: this field had no onChange when its listener was activated.
    field->Get<engine::InputField>()->SetText("late");
    slider->Get<engine::Slider>()->SetValue(0.25f);
    EXPECT_EQ(Eval("table.concat(got, ',')"), "both hi b,slider 0.25 s");
}

TEST_F(InputTest, TypingIntoAFieldReachesOnChangeAndReturnSubmits) {
    std::string label = Box("Label", 0, 0, 300, 60, "{\"type\": \"Text\"}");
    // textComponent refers to the child Label by name. The IntegerNumber content type is what
    // later drops the letter from the typed "1a2".
    Node* field = View(Box("Field", 100, 100, 300, 60,
                           "{\"type\": \"Image\"}, {\"type\": \"InputField\", \"textComponent\": \"Label\", "
                           "\"contentType\": \"IntegerNumber\"}",
                           label));
    Name("field", field);
    Run(R"(
        got = {}
        local l = UIListener.Get(field, 7)
        l.onChange = function(t, d) got[#got + 1] = "change " .. t end
        l.onSubmit = function(t, d) got[#got + 1] = "submit " .. t .. " " .. d end
    )");
    // The listener must be activated after its functions are set and before any typing, or
    // onChange would not be connected to the field.
    Step();
    Tap(150, 120);  // selects and focuses it
    InputEvent text = InputEvent::Of(InputEventType::Text);
    // The "a" is rejected, leaving "12", and the whole text event raises a single onChange instead
    // of one per character.
    text.text = "1a2";
    Input().Push(text);
    InputEvent compose = InputEvent::Of(InputEventType::Compose);
    compose.text = "3";
    Input().Push(compose);
    Step();
    auto* input = field->Get<engine::InputField>();
    EXPECT_TRUE(input->IsFocused());
    EXPECT_EQ(input->GetDisplayText(), "123");  // the composition shows at the caret, not in the text
    // Backspace removes the "2" from the real text, giving "change 1". The composed "3" never
    // shows up in an onChange, and Return then submits "1" with the data 7 and ends the focus.
    Input().Push(InputEvent::Key(InputEventType::KeyDown, engine::KeyCode::Backspace));
    Input().Push(InputEvent::Key(InputEventType::KeyDown, engine::KeyCode::Return));
    Step();
    EXPECT_EQ(Eval("table.concat(got, ',')"), "change 12,change 1,submit 1 7");
    EXPECT_FALSE(input->IsFocused());
}

TEST_F(InputTest, FaultyOrSelfDestroyingCallbacksLeaveTheSystemRunning) {
    Node* bad = View(Box("Bad", 0, 0, 100, 100, IMAGE));
    Node* gone = View(Box("Gone", 200, 0, 100, 100, IMAGE));
    Name("bad", bad);
    Name("gone", gone);
    int errors = Errors();
    Run(R"(
        n = 0
        LuaListener.Get(bad).onClick = function() n = n + 1; error("boom") end
        local p = PointerListener.Get(gone)
        p.PointerDown = function(node) node:Destroy() end
        p.PointerUp = function() ups = true end
        LuaListener.Get(gone).onClick = function() clicked = true end
    )");
    // The Lua error must be caught and logged as one entry that includes its traceback. The
    // listener stays in place, so the second tap raises n to 2.
    Tap(50, 50);
    EXPECT_EQ(Logged("boom"), 1) << LogText();
    EXPECT_NE(LogText().find("stack traceback"), std::string::npos);
    Tap(50, 50);
    EXPECT_EQ(Eval("n"), "2");
    // The press destroys the node while its release is already queued for the same frame. Neither
    // PointerUp nor onClick may run on it, so both globals stay nil.
    Tap(250, 50);
    Step();
    EXPECT_EQ(Eval("tostring(ups) .. ' ' .. tostring(clicked)"), "nil nil");
    Tap(250, 50);  // the node is gone: nothing there any more
    // The two errors are the two "boom" clicks; the destroyed node must add none.
    EXPECT_EQ(Errors() - errors, 2) << LogText();
}

// Calls the listener methods directly from Lua with a hand-made event: no pointer input is queued
// and no frame is stepped, so the callbacks must run at once, inside the call.
TEST_F(InputTest, ScriptsSimulateEventsThroughTheEntryPoints) {
    Node* item = View(Box("Item", 0, 0, 100, 100, IMAGE));
    Name("item", item);
    Run(R"(
        local e = Engine.PointerEventData.New()
        e.position = Engine.Vector2.New(12, 34)
        e.pressPosition = Engine.Vector2.New(1, 2)
        e.delta = Engine.Vector2.New(3, 4)
        e.button = 1
        local l = LuaListener.Get(item, "d")
        l.onClick = function(n, d, ev) got = string.format("%s %d %d %d %d", d, ev.position.x, ev.pressPosition.y, ev.delta.x, ev.button) end
        l:OnPointerClick(e)
        PointerListener.Get(item).PointerDown = function(n, ev) down = ev == e end
        PointerListener.Get(item):OnPointerDown(e)
    )");
    // Each number comes from a different field: position.x 12, pressPosition.y 2, delta.x 3 and
    // button 1, so a mixed-up field would show.
    EXPECT_EQ(Eval("got"), "d 12 2 3 1");
    EXPECT_EQ(Eval("down"), "true");
}

TEST(EventLibTest, ConnectAndDisconnectFromSeveralThreadsLoseNoHandler) {
    EventLib bus("bus");
    constexpr int THREADS = 8, EACH = 200;
    std::atomic<int> calls{0};
    std::vector<EventLib::Handler> kept;
    // All 1600 handlers are made before any thread starts. The threads then only read the vector,
    // each in its own block of 200, so the bus is the one object they change together.
    for (int i = 0; i < THREADS * EACH; ++i) kept.push_back(EventLib::Make([&calls](const std::any&) { ++calls; }));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                bus.Connect(kept[t * EACH + i]);
                // Every other handler goes again: the rest must all survive.
                if (i % 2) bus.Disconnect(kept[t * EACH + i]);
            }
        });
    // Joining first makes the count final. Each thread removes its 100 odd-numbered handlers,
    // which leaves 8 × 100 = 800 to be counted and called.
    for (auto& th : threads) th.join();
    EXPECT_EQ(bus.Count(), static_cast<std::size_t>(THREADS * EACH / 2));
    bus.Fire(1);
    EXPECT_EQ(calls.load(), THREADS * EACH / 2);
}

TEST(EventLibTest, DisconnectRemovesTheLatestOccurrenceAndAllGoInOrder) {
    EventLib bus("bus");
    std::string order;
    auto a = EventLib::Make([&](const std::any&) { order += "a"; });
    auto b = EventLib::Make([&](const std::any&) { order += "b"; });
    bus.DisconnectAll();  // nothing connected: nothing happens
    bus.Fire({});
    bus.Connect(a);
    bus.Connect(b);
    // The same handler may be connected twice and holds two places in the order: a, b, a.
    bus.Connect(a);
    // Removing the first "a" instead would leave b, a and produce "ba", so the order tells the two
    // cases apart.
    bus.Disconnect(a);  // the last "a"
    bus.Fire({});
    EXPECT_EQ(order, "ab");
    bus.Connect(b);
    bus.Fire({});
    // The string is not cleared between calls: the earlier "ab" is followed by "abb" from the
    // handlers a, b, b.
    EXPECT_EQ(order, "ababb");
    bus.DisconnectAll();
    EXPECT_EQ(bus.Count(), 0u);
}

}  // namespace
}  // namespace hearth::input_test
