/*
 * Turns queued events into the input state that the rest of a frame reads. The constructor hooks
 * BeginFrame to the input stage; it clears the last frame's edges, lets the sources push, then
 * takes the whole queue and hands each event to the capture or to Apply. Apply records a button or
 * key edge only where the held state changes, and passes focus and window changes through
 * SyncPause to the engine. The destructor removes the hook, whose lambda holds `this`.
 */
#include "engine/Input.h"

#include <algorithm>

namespace hearth::engine {

Input::Input(Engine& engine) : mEngine(engine) {
    mHook = engine.AddStageHook(Stage::Input, [this] { BeginFrame(); });
}

Input::~Input() { mEngine.RemoveStageHook(mHook); }

int Input::AddSource(std::function<void(Input&)> source) {
    // Handles count up from 1 and are not reused, so a stale handle removes nothing.
    int handle = mNextSource++;
    mSources.emplace_back(handle, std::move(source));
    return handle;
}

void Input::RemoveSource(int handle) {
    std::erase_if(mSources, [handle](auto& s) { return s.first == handle; });
}

void Input::Push(InputEvent event) { mPending.push_back(std::move(event)); }

bool Input::GetMouseButton(int button) const { return button >= 0 && button < BUTTON_COUNT && mButtons[button]; }
bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < BUTTON_COUNT && mButtonsDown[button];
}
bool Input::GetMouseButtonUp(int button) const { return button >= 0 && button < BUTTON_COUNT && mButtonsUp[button]; }

bool Input::GetKeyDown(KeyCode key) const {
    return std::find(mKeysDown.begin(), mKeysDown.end(), static_cast<int>(key)) != mKeysDown.end();
}
bool Input::GetKeyUp(KeyCode key) const {
    return std::find(mKeysUp.begin(), mKeysUp.end(), static_cast<int>(key)) != mKeysUp.end();
}

void Input::BeginFrame() {
    mEvents.clear();
    std::fill(std::begin(mButtonsDown), std::end(mButtonsDown), false);
    std::fill(std::begin(mButtonsUp), std::end(mButtonsUp), false);
    mKeysDown.clear();
    mKeysUp.clear();
    mInputString.clear();
    mScrollDelta = glm::vec2(0.0f);

    // Index loop: a source may add or remove sources.
    for (std::size_t i = 0; i < mSources.size(); ++i) {
        // Called through a copy, since a source that adds or removes sources can move or erase the
        // stored function while it is still running.
        auto source = mSources[i].second;
        source(*this);
    }
    // Applying may pause the application, whose OnPause hooks may push more: those wait a frame.
    std::vector<InputEvent> batch;
    // Taking the queue by swap also keeps the loop below stable: a Push during it grows mPending,
    // not the vector being walked.
    batch.swap(mPending);
    for (const InputEvent& e : batch) {
        // Tested for each event, so when one event ends the capture the rest of the batch reaches
        // Apply.
        if (mCapture) {
            switch (e.type) {
            case InputEventType::FocusLost:
            case InputEventType::FocusGained:
            case InputEventType::Minimized:
            case InputEventType::Restored:
            case InputEventType::Quit: break;
            default: {
                auto capture = mCapture;  // it may end the capture
                capture(e);
                continue;
            }
            }
        }
        Apply(e);
    }
}

void Input::Apply(const InputEvent& e) {
    mEvents.push_back(e);
    switch (e.type) {
    case InputEventType::PointerDown:
    case InputEventType::PointerUp:
    case InputEventType::PointerMove: {
        bool primary = e.button == 0 && e.IsPrimaryPointer();
        if (primary) mPointerPosition = e.position;
        if (e.button < 0 || e.button >= BUTTON_COUNT || e.type == InputEventType::PointerMove) break;
        if (!e.IsPrimaryPointer()) break;  // further fingers reach the event system only
        bool down = e.type == InputEventType::PointerDown;
        if (down == mButtons[e.button]) break;  // a repeated edge changes nothing
        // Down and up in one batch set both edges and leave the button released, so a click
        // shorter than a frame still shows.
        mButtons[e.button] = down;
        (down ? mButtonsDown : mButtonsUp)[e.button] = true;
        if (down && primary) mPressPosition = e.position;
        break;
    }
    case InputEventType::KeyDown:
        // insert() reports true only for a key not yet held, so a repeated KeyDown gives no second
        // edge.
        if (mKeysHeld.insert(static_cast<int>(e.key)).second) mKeysDown.push_back(static_cast<int>(e.key));
        break;
    case InputEventType::KeyUp:
        if (mKeysHeld.erase(static_cast<int>(e.key))) mKeysUp.push_back(static_cast<int>(e.key));
        break;
    case InputEventType::Text:
        mInputString += e.text;
        mComposition.clear();  // committed text ends a composition
        mCompositionCursor = 0;
        break;
    case InputEventType::Compose:
        mComposition = e.text;
        mCompositionCursor = e.cursor;
        break;
    case InputEventType::Wheel: mScrollDelta += e.scroll; break;
    case InputEventType::FocusLost:
        mFocused = false;
        SyncPause();
        break;
    case InputEventType::FocusGained:
        mFocused = true;
        SyncPause();
        break;
    case InputEventType::Minimized:
        mMinimized = true;
        SyncPause();
        break;
    case InputEventType::Restored:
        mMinimized = false;
        SyncPause();
        break;
    case InputEventType::Quit: mEngine.RequestQuit(); break;
    }
}

void Input::SetTextInputActive(bool active) {
    if (active == mTextInput) return;
    mTextInput = active;
    if (!active) {
        mComposition.clear();
        mCompositionCursor = 0;
    }
    if (mTextInputHook) mTextInputHook(active);
}

void Input::SyncPause() {
    bool paused = !mFocused || mMinimized;
    // Only a change reaches the engine. FocusLost then Minimized pauses once; Restored alone
    // leaves it paused because mFocused is still false, and FocusGained then resumes.
    if (paused == mPausedByInput) return;
    mPausedByInput = paused;
    mEngine.SetPaused(paused);
}

}  // namespace hearth::engine
