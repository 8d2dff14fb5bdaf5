#pragma once
// One event from the player or the device, as the input service receives it from the backend or
// from an injected input file. Positions are screen pixels from the lower-left corner (y up), as
// everywhere on screen. Value type; any thread may build one, the input service reads it on the
// main thread.
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hearth::engine {

// Key codes: printable keys are their lower-case ASCII code ('a' is 97, '1' is 49, ' ' is 32);
// the others follow the numbering games already use for them. The phone's back key arrives as
// Escape.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,  // F1 .. F12 follow in order
    F12 = 293,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Menu = 319,
};

// "Escape", "Return", "F5", "a", "1", ...; and back. Names of printable keys are the character.
std::string KeyCodeName(KeyCode key);
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

enum class InputEventType {
    PointerDown,  // a mouse button or the primary finger went down
    PointerMove,  // the pointer moved (pressed or hovering)
    PointerUp,    // the button or finger was released
    KeyDown,      // repeats of a held key are not events
    KeyUp,
    Text,       // text typed (UTF-8), for input fields
    Compose,    // the input method's composition under way (text not yet committed; empty: ended)
    Wheel,      // the mouse wheel or a two-finger scroll turned by `scroll`
    FocusLost,  // the window lost the input focus
    FocusGained,
    Minimized,  // the window was hidden or minimised (the phone app went to the background)
    Restored,
    Quit,  // the window was closed or the system asks the application to end
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    glm::vec2 position{0.0f};  // pointer events
    int button = 0;            // pointer events: 0 left / touch, 1 right, 2 middle
    bool touch = false;        // pointer events that came from a finger
    // Which pointer: MOUSE_POINTER for the mouse, else the finger's number (0 for the first
    // finger down, the lowest free number for each further one). Finger 0 and the mouse are
    // the primary pointer.
    int pointerId = MOUSE_POINTER;
    glm::vec2 scroll{0.0f};  // Wheel events: lines scrolled, x right, y up (away from the player)
    KeyCode key = KeyCode::None;
    std::string text;  // Text and Compose events
    int cursor = 0;    // Compose events: the caret in the composition, in characters

    static constexpr int MOUSE_POINTER = -1;
    bool IsPrimaryPointer() const { return pointerId <= 0; }

    static InputEvent Pointer(InputEventType type, glm::vec2 position, int button = 0) {
        InputEvent e;
        e.type = type;
        e.position = position;
        e.button = button;
        return e;
    }
    static InputEvent Touch(InputEventType type, glm::vec2 position, int finger) {
        InputEvent e = Pointer(type, position, 0);
        e.touch = true;
        e.pointerId = finger;
        return e;
    }
    static InputEvent Key(InputEventType type, KeyCode key) {
        InputEvent e;
        e.type = type;
        e.key = key;
        return e;
    }
    static InputEvent Of(InputEventType type) {
        InputEvent e;
        e.type = type;
        return e;
    }
};

}  // namespace hearth::engine
