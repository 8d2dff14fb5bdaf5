#pragma once
// The booted host (real first scene with its canvas, layers and event system, the Lua host's
// state) plus helpers to build views from node templates under "UIWindow" and to play pointer
// input into the next frames. The screen is 720 × 1280, so canvas units are screen pixels.
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/InputEvent.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "script/ScriptFixture.h"

namespace hearth::input_test {

using engine::InputEvent;
using engine::InputEventType;
using engine::Node;

class InputTest : public script_test::ScriptTest {
protected:
    // A UI node template (JSON) instantiated under the window layer.
    Node* View(const std::string& json) {
        std::string error;
        auto tpl = engine::NodeTemplate::Parse("View", json, &error);
        EXPECT_TRUE(tpl) << error;
        if (!tpl) return nullptr;
        Node* window = engine::Node::FindByName("UIRoot/UIWindow");
        EXPECT_NE(window, nullptr);
        return tpl->Instantiate(window);
    }
    // A box at (x, y, w, h) in screen pixels from the lower-left of its parent, as template JSON.
    static std::string Box(const std::string& name, float x, float y, float w, float h, const std::string& components,
                           const std::string& children = "") {
        return "{\"name\": \"" + name +
               "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [0, 0], \"pivot\": [0, 0], " +
               "\"anchoredPosition\": [" + std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [" +
               std::to_string(w) + ", " + std::to_string(h) + "]}, \"components\": [" + components + "]" +
               (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
    }

    engine::Input& Input() { return engine.GetService<engine::Input>(); }
    // The mouse's left button, or a finger (0, 1, ...).
    void Push(InputEventType type, float x, float y, int finger = -1) {
        Input().Push(finger >= 0 ? InputEvent::Touch(type, {x, y}, finger) : InputEvent::Pointer(type, {x, y}));
    }
    void Down(float x, float y) { Push(InputEventType::PointerDown, x, y); }
    void Move(float x, float y) { Push(InputEventType::PointerMove, x, y); }
    void Up(float x, float y) { Push(InputEventType::PointerUp, x, y); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(DT);
    }
    void Tap(float x, float y) {
        Down(x, y);
        Up(x, y);
        Step();
    }
    // Log lines containing `fragment`, errors logged, and all of it as text for failure messages.
    int Logged(const std::string& fragment) const {
        int n = 0;
        for (auto& l : log.Lines()) n += l.text.find(fragment) != std::string::npos;
        return n;
    }
    int Errors() const {
        int n = 0;
        for (auto& l : log.Lines()) n += l.level == engine::LogLevel::Error;
        return n;
    }
    std::string LogText() const {
        std::string all;
        for (auto& l : log.Lines()) all += l.text + "\n";
        return all;
    }
    // Makes `name` a Lua global for the node.
    void Name(const char* global, Node* node) { SetGlobal(global, node); }
};

}  // namespace hearth::input_test
