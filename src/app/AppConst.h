#pragma once
// The host's build constants, the values read at start from the settings file ("/Setting.xml")
// and the configuration file ("config.txt"), and the folders and server addresses built from them.
// A static class: everything is process-wide. The derived values are computed on every read, so
// they follow the variables and the device facts as those change. Main thread only (the worker
// and socket threads read IsLogger through Util::Log, a plain flag set before they start).
#include <string>

namespace hearth {

class AppConst {
public:
    // Fixed at build.
    static constexpr bool BundleMode = true;    // Lua chunks come from bundles
    static constexpr bool CheckVersion = true;  // always compare with the content server
    static constexpr int TimerInterval = 1;     // timer manager interval, seconds
    static constexpr int GameFrameRate = 60;    // target frame rate set at start
    static constexpr const char* FontName = "fonts_text.ab";
    static constexpr const char* VerionName = "version.txt";     // game-content manifest
    static constexpr const char* XVersionName = "xversion.txt";  // data manifest
    // The build's pass phrase (HEARTH_KEY): readable by Lua, unused by the host itself.
    static const std::string KEY;

    // Process-wide values. A text attribute missing from the settings file leaves its variable
    // empty: these strings have no null, and an empty one concatenates into the same paths.
    static inline std::string OS = "android";  // the platform folder on the content server
    static inline std::string AppVersion;      // settings "version"
    static inline std::string AppID;           // package id, then settings "appid"
    static inline std::string AppChannel;      // settings "channel"
    static inline std::string ConfigURI;       // settings "server" (no trailing "/")
    static inline int AppBuild = 0;            // settings "build"
    static inline bool IsVerify = false;       // configuration VERIFY
    static inline bool IsLogger = true;        // configuration LOGGER
    static inline bool IsDebug = false;        // configuration DEBUG
    static inline bool IsShowSplash = false;   // set by Lua only
    // Settings "bytecode" = "1": Lua's load and loadstring take bytecode too (otherwise text
    // only; see luahost/LuaChunkModes.h).
    static inline bool AllowLuaBytecode = false;
    static inline bool IsMultiLanguage = false;  // set by Lua only

    // Derived values.
    // writable data folder + "/cache/" + AppVersion + "/": one cache folder per app version.
    static std::string CachePath();
    // writable data folder + "/data/" (offered to Lua; the host does not use it).
    static std::string DataPath();
    // packaged data folder + "/ab/": the packaged bundle folder.
    static std::string AssetsPath();
    // packaged data folder + "/Setting.xml".
    static std::string SettingPath();
    // packaged data folder + "/ab.zip": the first-install archive.
    static std::string ABZipPath();
    // ConfigURI + "/" + AppVersion + "/config.txt".
    static std::string ConfigPath();
    // Config ASSET + OS + "/".
    static std::string AssetBundleURI();
    // Config DATA when present, else Config ASSET + "data/".
    static std::string DataURI();
    // True when the device's pointers are 4 bytes wide (the device profile's pointerSize).
    static bool Is32Bit();
    static bool Is32BitFor(int pointerBytes) { return pointerBytes == 4; }
};

}  // namespace hearth
