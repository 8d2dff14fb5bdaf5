#pragma once
// The system clipboard when a window backend is up (SDL's video subsystem), else a text kept in
// memory for headless runs. Main thread only.
#include <string>

namespace hearth::engine {

class Clipboard {
public:
    static void SetText(const std::string& text);
    static std::string GetText();
    // True when the text goes to the system clipboard rather than the in-memory one.
    static bool IsSystem();
};

}  // namespace hearth::engine
