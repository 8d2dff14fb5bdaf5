/*
 * Turns a JSON document into input events ordered by frame number and replays them through an
 * Input service. Load reads the file and hands its text to Parse, which checks the top level and
 * lets ReadEntry turn each array element into one or two entries. ReadEntry reports a bad entry by
 * throwing; Parse catches that and returns null with the entry's index in the error text, so no
 * half-read script gets out. Install relies on the sorted order Parse leaves behind: its callback
 * walks the entries once, with a cursor that only moves forward.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/Input.h"
#include "engine/Time.h"

namespace hearth::engine {
namespace {

using nlohmann::json;

// The flags decide both which JSON keys an entry may carry and which branch of ReadEntry builds
// its events. A kind with no flag set ends in the last branch, which goes by the name alone.
struct Kind {
    const char* name;
    bool pointer;  // needs x and y
    bool key;      // needs key
    bool text;     // needs text
};
constexpr Kind KINDS[] = {
    {"down", true, false, false},      {"move", true, false, false},       {"up", true, false, false},
    {"tap", true, false, false},       {"keyDown", false, true, false},    {"keyUp", false, true, false},
    {"key", false, true, false},       {"text", false, false, true},       {"compose", false, false, true},
    {"wheel", true, false, false},     {"focusLost", false, false, false}, {"focusGained", false, false, false},
    {"minimize", false, false, false}, {"restore", false, false, false},   {"quit", false, false, false},
};

const Kind* FindKind(const std::string& name) {
    for (const Kind& k : KINDS)
        if (name == k.name) return &k;
    return nullptr;
}

// Reads a required number. The exception text is only the reason; Parse puts the source name and
// the entry's index in front of it.
float Number(const json& e, const char* key) {
    auto it = e.find(key);
    if (it == e.end()) throw std::runtime_error(std::string("needs \"") + key + "\"");
    if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" must be a number");
    return it->get<float>();
}

// Appends the events one entry stands for ("tap" and "key" stand for two).
void ReadEntry(const json& e, std::vector<InputScript::Entry>& out) {
    if (!e.is_object()) throw std::runtime_error("an event must be an object");
    static const std::set<std::string> KEYS = {"frame", "type", "x",      "y",  "button", "pointer",
                                               "key",   "text", "cursor", "dx", "dy"};
    // Unknown keys are refused rather than skipped, so a misspelt optional key such as "buton" is
    // reported instead of silently leaving the default in force.
    for (auto& [k, v] : e.items())
        if (!KEYS.count(k)) throw std::runtime_error("unknown key \"" + k + "\"");

    auto frameIt = e.find("frame");
    if (frameIt == e.end() || !frameIt->is_number_integer() || frameIt->get<long long>() < 1)
        throw std::runtime_error("\"frame\" must be a whole number from 1");
    long long frame = frameIt->get<long long>();
    // A "key" entry puts its release at frame + 1, which would overflow a signed integer at the
    // largest value.
    if (frame == std::numeric_limits<long long>::max()) throw std::runtime_error("\"frame\" is too large");

    auto typeIt = e.find("type");
    if (typeIt == e.end() || !typeIt->is_string()) throw std::runtime_error("needs \"type\" (a string)");
    std::string type = typeIt->get<std::string>();
    const Kind* kind = FindKind(type);
    if (!kind) throw std::runtime_error("unknown event type \"" + type + "\"");
    // Rejects a key that is known but has no meaning for this type, such as "dx" on a "tap".
    // Whether a needed key is present is checked later, in the branch that reads it.
    auto only = [&](const char* key, bool allowed) {
        if (!allowed && e.contains(key))
            throw std::runtime_error("\"" + std::string(key) + "\" does not apply to \"" + type + "\"");
    };
    only("x", kind->pointer);
    only("y", kind->pointer);
    bool wheel = type == "wheel";
    only("button", kind->pointer && !wheel);
    only("pointer", kind->pointer && !wheel);
    only("dx", wheel);
    only("dy", wheel);
    only("key", kind->key);
    only("text", kind->text);
    only("cursor", type == "compose");

    auto add = [&](long long f, InputEvent ev) { out.push_back({f, std::move(ev)}); };
    // Wheel has to be tested before the pointer flag, since it carries that flag too (for x and y)
    // but takes no button or finger.
    if (wheel) {
        InputEvent ev = InputEvent::Of(InputEventType::Wheel);
        ev.position = glm::vec2(Number(e, "x"), Number(e, "y"));
        ev.scroll = glm::vec2(e.contains("dx") ? Number(e, "dx") : 0.0f, e.contains("dy") ? Number(e, "dy") : 0.0f);
        add(frame, std::move(ev));
    } else if (kind->pointer) {
        glm::vec2 at(Number(e, "x"), Number(e, "y"));
        int button = 0;
        if (auto b = e.find("button"); b != e.end()) {
            if (!b->is_number_integer() || b->get<int>() < 0 || b->get<int>() >= Input::BUTTON_COUNT)
                throw std::runtime_error("\"button\" must be 0, 1 or 2");
            button = b->get<int>();
        }
        // Without "pointer" the event belongs to the mouse; a finger number from 0 to 9 makes it a
        // touch instead, and then "button" is refused.
        int finger = InputEvent::MOUSE_POINTER;
        if (auto p = e.find("pointer"); p != e.end()) {
            if (!p->is_number_integer() || p->get<int>() < 0 || p->get<int>() > 9)
                throw std::runtime_error("\"pointer\" must be a finger number from 0 to 9");
            if (e.contains("button")) throw std::runtime_error("a finger (\"pointer\") has no \"button\"");
            finger = p->get<int>();
        }
        auto make = [&](InputEventType t) {
            return finger == InputEvent::MOUSE_POINTER ? InputEvent::Pointer(t, at, button)
                                                       : InputEvent::Touch(t, at, finger);
        };
        // A tap passes both this test and the one for the release below, so press and release land
        // in the same frame, press first.
        if (type == "down" || type == "tap") add(frame, make(InputEventType::PointerDown));
        if (type == "move") add(frame, make(InputEventType::PointerMove));
        if (type == "up" || type == "tap") add(frame, make(InputEventType::PointerUp));
    } else if (kind->key) {
        auto k = e.find("key");
        if (k == e.end() || !k->is_string()) throw std::runtime_error("needs \"key\" (a key name)");
        auto code = KeyCodeFromName(k->get<std::string>());
        if (!code) throw std::runtime_error("unknown key name \"" + k->get<std::string>() + "\"");
        if (type != "keyUp") add(frame, InputEvent::Key(InputEventType::KeyDown, *code));
        // A "key" entry at frame 5 gives KeyDown in frame 5 and KeyUp in frame 6, so the two never
        // share a frame. A lone "keyUp" keeps its own frame.
        if (type != "keyDown") add(type == "key" ? frame + 1 : frame, InputEvent::Key(InputEventType::KeyUp, *code));
    } else if (kind->text) {
        auto t = e.find("text");
        if (t == e.end() || !t->is_string()) throw std::runtime_error("needs \"text\" (a string)");
        InputEvent ev = InputEvent::Of(type == "compose" ? InputEventType::Compose : InputEventType::Text);
        ev.text = t->get<std::string>();
        if (auto c = e.find("cursor"); c != e.end()) {
            if (!c->is_number_integer() || c->get<int>() < 0)
                throw std::runtime_error("\"cursor\" must be a whole number from 0");
            ev.cursor = c->get<int>();
        }
        add(frame, std::move(ev));
    } else {
        // Quit is what remains after the other names, so a new kind without flags needs its own
        // test here or it would quit.
        InputEventType t = type == "focusLost"     ? InputEventType::FocusLost
                           : type == "focusGained" ? InputEventType::FocusGained
                           : type == "minimize"    ? InputEventType::Minimized
                           : type == "restore"     ? InputEventType::Restored
                                                   : InputEventType::Quit;
        add(frame, InputEvent::Of(t));
    }
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& source, std::string& error) {
    // With exceptions switched off, malformed text gives a discarded value, which is tested below.
    json doc = json::parse(text, nullptr, false);
    auto fail = [&](const std::string& why) {
        error = "input " + source + ": " + why;
        return std::nullopt;
    };
    if (doc.is_discarded()) return fail("malformed JSON");
    if (!doc.is_object()) return fail("the top level must be an object with \"events\"");
    for (auto& [k, v] : doc.items())
        if (k != "events") return fail("unknown key \"" + k + "\"");
    auto events = doc.find("events");
    if (events == doc.end() || !events->is_array()) return fail("needs \"events\" (an array)");

    InputScript script;
    for (std::size_t i = 0; i < events->size(); ++i) {
        try {
            // May append two entries or throw; on a throw the local script is dropped with
            // whatever it had gathered.
            ReadEntry((*events)[i], script.mEntries);
        } catch (const std::exception& e) {
            return fail("at /events/" + std::to_string(i) + ": " + e.what());
        }
    }
    // The file may list frames in any order, and a "key" release can precede entries of an earlier
    // frame: "key" then "text", both at frame 5, are read as 5, 6, 5. The sort must be stable so
    // that events within one frame keep their order.
    std::stable_sort(script.mEntries.begin(), script.mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "input " + path + ": cannot read the file";
        return std::nullopt;
    }
    // An empty file gives an empty string, which Parse reports as malformed JSON.
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str(), path, error);
}

int InputScript::Install(Input& input) const {
    // The callback holds its own copy of the entries, so it does not depend on this script's
    // lifetime. The cursor is shared as well, so copies of the callback would advance together,
    // while each Install call starts a fresh replay.
    auto entries = std::make_shared<std::vector<Entry>>(mEntries);
    auto next = std::make_shared<std::size_t>(0);
    return input.AddSource([entries, next](Input& in) {
        long long frame = Time::FrameCount();
        std::size_t& i = *next;
        while (i < entries->size() && (*entries)[i].frame < frame) ++i;  // frames already gone
        // Pushes the run of entries for this frame and leaves the cursor on the first later one.
        // Entries whose frame passed before the callback ran are skipped, not delivered late.
        for (; i < entries->size() && (*entries)[i].frame == frame; ++i) in.Push((*entries)[i].event);
    });
}

}  // namespace hearth::engine
