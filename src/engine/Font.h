#pragma once
// A font as a bundle holds it: the bytes of a TrueType or OpenType file (or collection); glyph
// rendering comes with the renderer. A bundle's font owns its bytes; a built-in font (the
// default chain) views bytes compiled into the binary, so making one copies and touches nothing.
// Ownership: shared (std::shared_ptr); Unload empties it for every holder. Main thread only.
#include <memory>
#include <string>
#include <string_view>

namespace hearth::engine {

class Font {
public:
    Font(std::string name, std::string data) : mName(std::move(name)), mData(std::move(data)), mBytes(mData) {}

    Font(const Font&) = delete;  // the view points into the font's own string
    Font& operator=(const Font&) = delete;

    // A font over bytes that outlive every holder (built-in resources).
    static std::shared_ptr<Font> Static(std::string name, std::string_view bytes) {
        auto font = std::make_shared<Font>(std::move(name), std::string());
        font->mBytes = bytes;
        return font;
    }

    const std::string& GetName() const { return mName; }
    std::string_view GetData() const { return mBytes; }

    void Unload() {
        mData = std::string();
        mBytes = std::string_view();
    }

private:
    std::string mName;
    std::string mData;
    std::string_view mBytes;  // mData, or static bytes
};

}  // namespace hearth::engine
