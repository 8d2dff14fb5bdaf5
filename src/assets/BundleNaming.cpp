/*
 * Derives a bundle file name from an asset path by folder rules, and builds the table of those
 * rules from text. The parsed map is what a name lookup reads: it tries the two-folder key first,
 * then the top-level one, joins path segments with "_" and lower-cases only the finished name, so
 * keys are matched in their original case. No state is kept between calls.
 */
#include "assets/BundleNaming.h"

#include <charconv>
#include <cstring>

namespace hearth {

namespace {

constexpr std::int32_t MIN_RULE = 1;
constexpr std::int32_t MAX_RULE = 4;

// The rule of `key`, or 0 when the key is absent or its rule is outside 1 to 4.
std::int32_t RuleOf(const AssetConfigMap& config, const std::string& key) {
    auto it = config.find(key);
    // A 0 sends the lookup on, so an out-of-range rule for "UI/Main" still lets a valid rule for
    // "UI" apply.
    if (it == config.end() || it->second < MIN_RULE || it->second > MAX_RULE) return 0;
    return it->second;
}

// Rule 2: the whole path up to its first ".", folders joined by "_".
std::string UpToFirstDot(std::string_view path) {
    // Without a dot, find gives npos and substr keeps the whole path. "UI/Main/bg.png" becomes
    // "UI_Main_bg".
    std::string base(path.substr(0, path.find('.')));
    for (char& c : base)
        if (c == '/') c = '_';
    return base;
}

}  // namespace

void ToLowerAscii(std::string_view text, char* dst) {
    const std::size_t n = text.size();
    const char* src = text.data();
    std::size_t i = 0;
    // memcpy allows a word at any alignment. Eleven bytes take one word here and three single
    // steps below, so nothing past the end is touched.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, src + i, 8);
        w = ToLowerAsciiWord(w);
        std::memcpy(dst + i, &w, 8);
    }
    for (; i < n; ++i) {
        char c = src[i];
        dst[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text.size(), '\0');
    ToLowerAscii(text, out.data());
    return out;
}

std::string BundleNameFor(std::string_view path, const AssetConfigMap& config) {
    std::vector<std::string_view> s;
    // An empty path still yields one empty segment, so s[0] exists for join and for the top-level
    // lookup.
    for (std::size_t start = 0;;) {
        std::size_t slash = path.find('/', start);
        s.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    const std::size_t n = s.size();
    auto join = [&](std::size_t count) {
        std::string out(s[0]);
        for (std::size_t i = 1; i < count; ++i) out.append("_").append(s[i]);
        return out;
    };

    std::string base;
    bool named = false;
    // The pair key needs a third segment; otherwise the second one is the file name, as in
    // "UI/bg.png", and not a folder.
    if (n >= 3) {
        std::string pair = std::string(s[0]) + "/" + std::string(s[1]);
        switch (RuleOf(config, pair)) {
        case 1:
        case 4:
            base = join(2);
            named = true;
            break;
        case 2:
            base = UpToFirstDot(path);
            named = true;
            break;
        case 3:
            // With three segments the third is the file, so "Sprites/Role/a.png" gives
            // "Sprites_Role"; with four or more it is a folder and joins the name.
            base = join(n == 3 ? 2 : 3);
            named = true;
            break;
        default: break;
        }
    }
    if (!named) {
        switch (RuleOf(config, std::string(s[0]))) {
        case 1:
        case 4: base = join(1); break;
        case 2: base = UpToFirstDot(path); break;
        case 3:
            if (n < 2) return {};
            base = join(2);
            break;
        default: return {};
        }
    }
    return ToLowerAscii(base) + ".ab";
}

AssetConfigMap ParseAssetConfig(std::string_view text, std::vector<AssetConfigProblem>* problems) {
    AssetConfigMap config;
    auto report = [&](int line, std::string why) {
        if (problems) problems->push_back({line, std::move(why)});
    };
    int number = 0;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++number;
        std::size_t bar = line.find('|');
        if (line.empty()) {
            report(number, "blank line");
        } else if (bar == std::string_view::npos) {
            report(number, "no \"|\" in \"" + std::string(line) + "\"");
        } else if (bar == 0) {
            report(number, "no folder key in \"" + std::string(line) + "\"");
        } else {
            std::string key(line.substr(0, bar));
            std::string_view value = line.substr(bar + 1);
            std::int32_t rule = 0;
            // Parsing stops at the first unusable character, so the ptr test rejects trailing
            // text, such as the carriage return in "3\r", while ec catches values too large for 32
            // bits.
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), rule);
            // The order matters: emplace runs inside the second condition, so an out-of-range rule
            // is already stored when the last test reports it, and a repeated key is reported only
            // as repeated.
            if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
                report(number, "the rule \"" + std::string(value) + "\" of \"" + key + "\" is not an integer");
            else if (!config.emplace(key, rule).second)
                report(number, "repeated key \"" + key + "\"");
            else if (rule < 1 || rule > 4)
                report(number, "the rule " + std::to_string(rule) + " of \"" + key + "\" is not 1 to 4");
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return config;
}

}  // namespace hearth
