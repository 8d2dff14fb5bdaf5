#pragma once
// The settings file "/Setting.xml" of the packaged data folder: an XML document whose "setting"
// elements (every one, in document order, a later one overwriting an earlier one) give the
// application version, the configuration server, the application id, the channel and the build.
// Other elements and attributes are ignored. Plain functions; main thread for Load (it writes
// AppConst), any thread for Parse.
#include <string>
#include <string_view>

namespace hearth {

struct Settings {
    // A missing text attribute reads as empty (AppConst's strings have no null).
    std::string version;    // "version" -> AppConst::AppVersion
    std::string server;     // "server"  -> AppConst::ConfigURI
    std::string appid;      // "appid"   -> AppConst::AppID
    std::string channel;    // "channel" -> AppConst::AppChannel
    int build = 0;          // "build"   -> AppConst::AppBuild; required, a decimal integer
    bool bytecode = false;  // "bytecode" = "1" -> AppConst::AllowLuaBytecode
};

class SettingsFile {
public:
    // Reads the document in `bytes`. False with `error` set when it is not XML, has no "setting"
    // element, or a "setting" element lacks a valid decimal integer "build".
    static bool Parse(std::string_view bytes, Settings& out, std::string* error = nullptr);
    // Parse, then set AppVersion, ConfigURI, AppID, AppChannel and AppBuild. On failure logs
    // "Setting file: <reason>" and changes nothing: start-up goes no further.
    static bool Load(std::string_view bytes, std::string* error = nullptr);
    static void Apply(const Settings& settings);
};

}  // namespace hearth
