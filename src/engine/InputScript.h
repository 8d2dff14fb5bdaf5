#pragma once
// Injected input: pointer, key, text and application events by frame number, read from a JSON
// file (`--input FILE.json`, format in docs/formats.md) so that tests and headless runs can
// play a player's moves. Installed on an input service, it pushes each event at the input stage
// of its frame (Time::FrameCount(): the first frame is 1). Value type; main thread only.
#include <optional>
#include <string>
#include <vector>

#include "engine/InputEvent.h"

namespace hearth::engine {

class Input;

class InputScript {
public:
    struct Entry {
        long long frame = 1;
        InputEvent event;
    };

    // Null with `error` set ("input FILE: at /events/3: ...") on a malformed document.
    static std::optional<InputScript> Parse(const std::string& json, const std::string& source, std::string& error);
    static std::optional<InputScript> Load(const std::string& path, std::string& error);

    // Entries in frame order (events of one frame keep the file's order).
    const std::vector<Entry>& Entries() const { return mEntries; }

    // Adds a source to `input` that pushes each entry in its frame; returns the source handle.
    int Install(Input& input) const;

private:
    std::vector<Entry> mEntries;
};

}  // namespace hearth::engine
