#pragma once
// A text asset: the bytes of a file shipped in a bundle (configuration tables, Lua chunks), read
// as bytes or as text. Ownership: shared (std::shared_ptr) by whoever loaded it; Unload empties
// it for every holder. Main thread only.
#include <string>
#include <string_view>

namespace hearth::engine {

class TextAsset {
public:
    TextAsset(std::string name, std::string bytes) : mName(std::move(name)), mBytes(std::move(bytes)) {}

    const std::string& GetName() const { return mName; }
    // The bytes as they are stored: text assets keep no encoding of their own.
    const std::string& GetBytes() const { return mBytes; }
    // The same bytes read as UTF-8 text, without a leading byte order mark.
    std::string_view GetText() const;

    void Unload() { mBytes = std::string(); }

private:
    std::string mName;
    std::string mBytes;
};

}  // namespace hearth::engine
