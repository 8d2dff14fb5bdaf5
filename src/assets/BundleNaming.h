#pragma once
// Bundle naming: which bundle file holds an asset path, by the asset config's rules. One
// implementation for the asset manager (GetAssetBundleName memoizes it) and the content packer
// (which names every bundle it writes with it), so the two can never disagree.
//
// The asset config ("AssetConfig" in "assetconfig.ab") is LF-separated lines "key|rule": a folder
// key (one top-level folder, or two folders joined by "/", case-sensitive) and a rule 1 to 4.
// Plain functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hearth {

using AssetConfigMap = std::unordered_map<std::string, std::int32_t>;

// The bundle file name ("sprites_role_hero.ab") for `path` ("Sprites/Role/Hero/idle_01.png"), or
// empty when no entry of `config` applies. A rule outside 1 to 4 counts as no entry, and so does a
// rule-3 top-level key for a path of one segment (it has no second folder to name).
std::string BundleNameFor(std::string_view path, const AssetConfigMap& config);

struct AssetConfigProblem {
    int line;         // 1-based
    std::string why;  // "no \"|\"", "the rule is not an integer", "repeated key \"UI\"", "blank line", ...
};

// Parses an asset config text. Every well-formed line adds its entry; a malformed one (no "|",
// an empty key, a rule that is not a decimal integer, a repeated key, a blank line, also one at
// the very end) adds nothing and is reported. The first of two lines with the same key holds. A
// rule outside 1 to 4 is entered (it names no bundle) and reported.
AssetConfigMap ParseAssetConfig(std::string_view text, std::vector<AssetConfigProblem>* problems);

// ASCII letters to lower case, as every bundle name and memo key is compared; other bytes (UTF-8
// sequences among them) stay as they are. The second form writes text.size() bytes to `out`.
std::string ToLowerAscii(std::string_view text);
void ToLowerAscii(std::string_view text, char* out);

// The same for eight bytes at once: 0x20 is added to each byte from 'A' to 'Z' and to no other.
inline std::uint64_t ToLowerAsciiWord(std::uint64_t x) {
    constexpr std::uint64_t HIGH = 0x8080808080808080ull;
    const std::uint64_t low7 = x & ~HIGH;
    const std::uint64_t aboveZ = low7 + 0x2525252525252525ull;  // high bit set when above 'Z'
    const std::uint64_t fromA = low7 + 0x3F3F3F3F3F3F3F3Full;   // high bit set from 'A' on
    const std::uint64_t upper = ~x & (fromA ^ aboveZ) & HIGH;   // ASCII, and 'A' to 'Z'
    return x | (upper >> 2);
}

}  // namespace hearth
