#include "app/Config.h"

#include <string_view>

#include "app/AppConst.h"
#include "app/Util.h"

namespace hearth {

namespace {
constexpr std::string_view TRIMMED = " \t\r\n\v\f";

std::string CleanLine(std::string_view raw) {
    std::string line;
    line.reserve(raw.size());
    for (char ch : raw)
        if (ch != ' ') line += ch;
    auto first = line.find_first_not_of(TRIMMED);
    if (first == std::string::npos) return {};
    auto last = line.find_last_not_of(TRIMMED);
    return line.substr(first, last - first + 1);
}
}  // namespace

bool Config::Set(const std::string& data, std::string* error) {
    mDict.clear();
    std::map<std::string, std::string> parsed;
    std::string_view rest = data;
    int lineNumber = 0;
    for (;;) {
        ++lineNumber;
        auto feed = rest.find('\n');
        std::string line = CleanLine(rest.substr(0, feed));
        auto hash = line.find('#');
        if (hash != std::string::npos) {
            std::string key = line.substr(0, hash);
            auto next = line.find('#', hash + 1);
            std::string value = line.substr(hash + 1, next == std::string::npos ? std::string::npos : next - hash - 1);
            if (!parsed.emplace(key, std::move(value)).second) {
                std::string why =
                    "Config.Set: key \"" + key + "\" is given twice (line " + std::to_string(lineNumber) + ")";
                Util::LogError(why);
                if (error) *error = why;
                return false;
            }
        }
        if (feed == std::string_view::npos) break;
        rest.remove_prefix(feed + 1);
    }
    mDict = std::move(parsed);
    return true;
}

std::string Config::Get(const std::string& key) {
    auto it = mDict.find(key);
    return it == mDict.end() ? std::string() : it->second;
}

std::string Config::Get(const std::string& key, const std::string& defaultValue) {
    auto it = mDict.find(key);
    return it == mDict.end() ? defaultValue : it->second;
}

bool Config::Has(const std::string& key) { return mDict.count(key) != 0; }

void Config::Apply() {
    // Logging stays on unless the server says "0": a broken value must not silence the log.
    AppConst::IsLogger = !Has("LOGGER") || Get("LOGGER") != "0";
    AppConst::IsDebug = Get("DEBUG") == "1";
    AppConst::IsVerify = Get("VERIFY") == "1";
}

bool Config::Load(const std::string& data, std::string* error) {
    if (!Set(data, error)) return false;
    Apply();
    return true;
}

}  // namespace hearth
