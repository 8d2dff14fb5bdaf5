#pragma once
// The configuration file's key/value pairs ("config.txt" on the content server), for the host and
// for Lua. One process-wide map, empty at start. Main thread only.
//
// Format: lines split at line feeds; every space is deleted anywhere in a line, then white space
// (carriage returns, tabs) is trimmed from both ends; a line is split at "#" into key and value
// (parts after the second "#" are ignored); a line without "#" is ignored; a key given twice is
// an error.
//
// Loading at start-up (the update controller): Load(text), which is Set(text) and then, when that
// succeeded, Apply() — the host's own keys LOGGER, DEBUG and VERIFY into AppConst.
#include <map>
#include <string>

namespace hearth {

class Config {
public:
    // Replaces the whole map with the pairs of `data`. A key given twice makes it fail: an error
    // line naming the key, `error` (when given) set to the same text, false returned, and the map
    // left empty so that no half-read configuration is taken for a good one.
    static bool Set(const std::string& data, std::string* error = nullptr);
    // The value, or the empty string when the key is absent.
    static std::string Get(const std::string& key);
    // The value, or `defaultValue` when the key is absent.
    static std::string Get(const std::string& key, const std::string& defaultValue);
    static bool Has(const std::string& key);
    static const std::map<std::string, std::string>& Dict() { return mDict; }

    // AppConst::IsLogger = LOGGER is not "0" (on when absent); IsDebug = DEBUG is "1";
    // IsVerify = VERIFY is "1".
    static void Apply();
    // Set, then Apply when Set succeeded; false (nothing applied) otherwise.
    static bool Load(const std::string& data, std::string* error = nullptr);

private:
    static inline std::map<std::string, std::string> mDict;
};

}  // namespace hearth
