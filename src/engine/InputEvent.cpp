/*
 * Maps key codes to names and back. Both directions look in one table first and then compute the
 * regular cases, function keys and single printable characters, from the code's number, so a key
 * added to the table works both ways.
 */
#include "engine/InputEvent.h"

namespace hearth::engine {
namespace {

struct Named {
    KeyCode key;
    const char* name;
};
constexpr Named NAMED_KEYS[] = {
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::Menu, "Menu"},
};

// Space (32) and Delete (127) fall outside because the table names them; capitals are refused
// because a letter key's code is its lower-case character.
bool IsPrintable(int code) { return code > 32 && code < 127 && !(code >= 'A' && code <= 'Z'); }

}  // namespace

std::string KeyCodeName(KeyCode key) {
    for (const Named& n : NAMED_KEYS)
        if (n.key == key) return n.name;
    int code = static_cast<int>(key);
    if (code >= static_cast<int>(KeyCode::F1) && code <= static_cast<int>(KeyCode::F12))
        return std::string("F").append(std::to_string(code - static_cast<int>(KeyCode::F1) + 1));
    if (IsPrintable(code)) return std::string(1, static_cast<char>(code));
    // These last forms do not all convert back: "None" and a number such as "400" give nullopt in
    // KeyCodeFromName.
    return key == KeyCode::None ? "None" : std::to_string(code);
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const Named& n : NAMED_KEYS)
        if (name == n.name) return n.key;
    if (name.size() == 1) {
        int code = static_cast<unsigned char>(name[0]);
        // "A" and "a" both give code 97.
        if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
        if (IsPrintable(code)) return static_cast<KeyCode>(code);
        return std::nullopt;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // "F12" gives 282 + 12 - 1 = 293; "F0" and "F13" fall through to nullopt.
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    }
    return std::nullopt;
}

}  // namespace hearth::engine
