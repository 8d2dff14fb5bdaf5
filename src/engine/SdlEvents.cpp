#include "engine/SdlEvents.h"

#include "engine/SdlLibrary.h"

namespace hearth::engine {

namespace {

KeyCode MapKey(SDL_Keycode sym) {
    // Printable keys, Return, Escape, Backspace, Tab and Delete share their codes with ours.
    if (sym == SDLK_BACKSPACE || sym == SDLK_TAB || sym == SDLK_RETURN || sym == SDLK_ESCAPE || sym == SDLK_SPACE ||
        sym == SDLK_DELETE || (sym > 32 && sym < 127 && !(sym >= 'A' && sym <= 'Z')))
        return static_cast<KeyCode>(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    default: return KeyCode::None;
    }
}

int MapButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

}  // namespace

// Window pixels to output pixels from the lower-left corner, at the pixel's centre.
glm::vec2 SdlEventPump::FromWindow(float x, float y) const {
    int ww = 0, wh = 0;
    Sdl().SDL_GetWindowSize(mWindow, &ww, &wh);
    float sx = ww > 0 ? float(mWidth) / ww : 1.0f, sy = wh > 0 ? float(mHeight) / wh : 1.0f;
    return {(x + 0.5f) * sx, mHeight - (y + 0.5f) * sy};
}

int SdlEventPump::FingerNumber(std::int64_t id, bool down) {
    for (std::size_t i = 0; i < mFingers.size(); ++i)
        if (mFingers[i] && *mFingers[i] == id) return static_cast<int>(i);
    if (!down) return -1;
    for (std::size_t i = 0; i < mFingers.size(); ++i)
        if (!mFingers[i]) {
            mFingers[i] = id;
            return static_cast<int>(i);
        }
    mFingers.push_back(id);
    return static_cast<int>(mFingers.size() - 1);
}

void SdlEventPump::Poll(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: out.push_back(InputEvent::Of(InputEventType::Quit)); break;
        case SDL_APP_WILLENTERBACKGROUND: out.push_back(InputEvent::Of(InputEventType::Minimized)); break;
        case SDL_APP_DIDENTERFOREGROUND: out.push_back(InputEvent::Of(InputEventType::Restored)); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(InputEvent::Of(InputEventType::FocusLost)); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(InputEvent::Of(InputEventType::FocusGained)); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: out.push_back(InputEvent::Of(InputEventType::Minimized)); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: out.push_back(InputEvent::Of(InputEventType::Restored)); break;
            case SDL_WINDOWEVENT_CLOSE: out.push_back(InputEvent::Of(InputEventType::Quit)); break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger: the finger counts
            int button = MapButton(e.button.button);
            if (button < 0) break;
            auto type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
            out.push_back(InputEvent::Pointer(type, FromWindow(float(e.button.x), float(e.button.y)), button));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back(
                InputEvent::Pointer(InputEventType::PointerMove, FromWindow(float(e.motion.x), float(e.motion.y))));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // SDL's copy of a mouse: the mouse counts
            // Every finger is a pointer of its own; finger 0 is the primary one.
            int finger = FingerNumber(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) break;
            auto type = e.type == SDL_FINGERDOWN ? InputEventType::PointerDown
                        : e.type == SDL_FINGERUP ? InputEventType::PointerUp
                                                 : InputEventType::PointerMove;
            if (e.type == SDL_FINGERUP) mFingers[static_cast<std::size_t>(finger)].reset();
            out.push_back(InputEvent::Touch(type, {e.tfinger.x * mWidth, (1.0f - e.tfinger.y) * mHeight}, finger));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            KeyCode key = MapKey(e.key.keysym.sym);
            if (key == KeyCode::None) break;
            out.push_back(
                InputEvent::Key(e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp, key));
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev = InputEvent::Of(InputEventType::Text);
            ev.text = e.text.text;
            out.push_back(std::move(ev));
            break;
        }
        case SDL_TEXTEDITING: {
            InputEvent ev = InputEvent::Of(InputEventType::Compose);
            ev.text = e.edit.text;
            ev.cursor = e.edit.start;
            out.push_back(std::move(ev));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            InputEvent ev = InputEvent::Of(InputEventType::Wheel);
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            ev.scroll = glm::vec2(float(e.wheel.x), float(e.wheel.y)) * dir;
            int mx = 0, my = 0;
            Sdl().SDL_GetMouseState(&mx, &my);
            ev.position = FromWindow(float(mx), float(my));
            out.push_back(std::move(ev));
            break;
        }
        default: break;
        }
    }
}

}  // namespace hearth::engine
