#pragma once
// The input service: the primary pointer (the mouse, or the first finger down), keys, typed text
// and the application events of the device, gathered once a frame at the input stage, before
// anything else of the frame runs.
//
// Events come from sources (the window backend's event pump, an injected input file), which the
// service asks for the frame's events at the start of each input stage, and from Push between
// frames; either way an event is applied at the next input stage, in the order received. Per
// frame it keeps the events applied (the event system reads them at the pointer-event stage) and
// the edges (GetKeyDown, GetMouseButtonDown, ...), which hold for exactly that frame.
//
// Application events: losing the focus or being minimised pauses the application
// (Engine::SetPaused(true): OnPause(true) on every live component); getting both back resumes
// it; Quit asks the engine to stop after the frame.
//
// Ownership: an engine service (Engine::GetService<Input>()), owned by the engine. Units: screen
// pixels from the lower-left corner. Main thread only.
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Engine.h"
#include "engine/InputEvent.h"

namespace hearth::engine {

class Input : public EngineService {
public:
    static constexpr int BUTTON_COUNT = 3;

    explicit Input(Engine& engine);
    ~Input() override;

    // A source is called at the start of every input stage and pushes that frame's events.
    int AddSource(std::function<void(Input&)> source);
    void RemoveSource(int handle);
    // Queues an event for the next input stage (this frame's, when called from a source).
    void Push(InputEvent event);
    // While set, pointer, wheel, key and text events go to `capture` instead of the application
    // (a full-screen movie takes them); focus, minimise and quit events still apply. Null ends it.
    void SetCapture(std::function<void(const InputEvent&)> capture) { mCapture = std::move(capture); }

    // The primary pointer: its last known position, whether it is held down, where it went down.
    glm::vec2 GetPointerPosition() const { return mPointerPosition; }
    bool IsPointerDown() const { return mButtons[0]; }
    glm::vec2 GetPressPosition() const { return mPressPosition; }
    // Buttons 0 (left / touch), 1 (right), 2 (middle): held, went down this frame, went up this
    // frame. Out-of-range buttons read false.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    bool GetKey(KeyCode key) const { return mKeysHeld.count(static_cast<int>(key)) != 0; }
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool AnyKeyDown() const { return !mKeysDown.empty(); }
    // Text typed this frame (UTF-8).
    const std::string& GetInputString() const { return mInputString; }
    // The input method's composition under way (empty when none) and its caret, in characters.
    const std::string& GetCompositionString() const { return mComposition; }
    int GetCompositionCursor() const { return mCompositionCursor; }
    // Wheel lines scrolled this frame (x right, y up).
    glm::vec2 GetMouseScrollDelta() const { return mScrollDelta; }
    // Asks the window for text input (the on-screen keyboard, the input method) while an input
    // field edits; the backend's hook does it, a headless run has none.
    void SetTextInputActive(bool active);
    bool IsTextInputActive() const { return mTextInput; }
    void SetTextInputHook(std::function<void(bool)> hook) { mTextInputHook = std::move(hook); }

    // Every event applied this frame, in order (pointer, key, text and application events).
    const std::vector<InputEvent>& GetEvents() const { return mEvents; }

    bool IsFocused() const { return mFocused; }
    bool IsMinimized() const { return mMinimized; }

private:
    void BeginFrame();
    void Apply(const InputEvent& e);
    void SyncPause();

    Engine& mEngine;
    int mHook = 0;
    int mNextSource = 1;
    std::vector<std::pair<int, std::function<void(Input&)>>> mSources;
    std::vector<InputEvent> mPending;
    std::vector<InputEvent> mEvents;

    glm::vec2 mPointerPosition{0.0f};
    glm::vec2 mPressPosition{0.0f};
    bool mButtons[BUTTON_COUNT] = {};
    bool mButtonsDown[BUTTON_COUNT] = {};
    bool mButtonsUp[BUTTON_COUNT] = {};
    std::unordered_set<int> mKeysHeld;
    std::vector<int> mKeysDown;
    std::vector<int> mKeysUp;
    std::string mInputString;
    std::string mComposition;
    int mCompositionCursor = 0;
    glm::vec2 mScrollDelta{0.0f};
    bool mTextInput = false;
    std::function<void(bool)> mTextInputHook;
    std::function<void(const InputEvent&)> mCapture;
    bool mFocused = true;
    bool mMinimized = false;
    bool mPausedByInput = false;
};

}  // namespace hearth::engine
