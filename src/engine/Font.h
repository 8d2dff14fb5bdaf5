#pragma once
// A font as a bundle holds it: the bytes of a TrueType (or OpenType) file; glyph rendering comes
// with the renderer. Ownership: shared (std::shared_ptr); Unload empties it for every holder.
// Main thread only.
#include <string>

namespace hearth::engine {

class Font {
public:
    Font(std::string name, std::string data) : mName(std::move(name)), mData(std::move(data)) {}

    const std::string& GetName() const { return mName; }
    const std::string& GetData() const { return mData; }

    void Unload() { mData = std::string(); }

private:
    std::string mName;
    std::string mData;
};

} // namespace hearth::engine
