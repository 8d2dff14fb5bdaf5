#pragma once
// Application facts: what the host may ask about the device and the application (platform,
// package id, system language, network reachability, screen, pointer width, data folders, frame
// rate, sleep time-out).
//
// The device facts come from a device profile (`--device FILE.json`) so desktop runs can rehearse
// a phone: a JSON object whose keys are all optional:
//     platform        string, default "desktop"
//     identifier      string (package id), default "com.hearth.game"
//     systemLanguage  string (a language name: "English", "ChineseSimplified", ...), default "English"
//     reachability    "none" | "carrier" | "wifi", default "wifi"
//     screen          {"width": int > 0, "height": int > 0}, either member optional, default 720x1280
//     pointerSize     4 or 8, default sizeof(void*)
//     refreshRate     int > 0, the display's refreshes a second, default 60 (a window takes its
//                     display's own)
// Keys not listed are ignored (other layers may keep their own settings in the same profile).
// The data folders come from `--data` and `--package`; frame rate and sleep time-out are
// settings the host and the game change at run time.
//
// Ownership: a plain value object; Shared() is the process-wide instance the host fills at boot.
// Threading: main thread only.
#include <string>

namespace hearth::engine {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalAreaNetwork };

class AppFacts {
public:
    // SleepTimeout value: the screen never dims.
    static constexpr int NEVER_SLEEP = -1;
    // SleepTimeout value: the device's own setting applies.
    static constexpr int SYSTEM_SETTING = -2;
    static constexpr int DEFAULT_TARGET_FRAME_RATE = 60;
    static constexpr int DEFAULT_SCREEN_WIDTH = 720;
    static constexpr int DEFAULT_SCREEN_HEIGHT = 1280;
    static constexpr int DEFAULT_REFRESH_RATE = 60;

    AppFacts() = default;

    static AppFacts& Shared();
    // Back to every default, data folders and run-time settings included.
    void Reset();

    // Applies a device profile file. On any problem (unreadable file, malformed JSON, a key of the
    // wrong type or value) logs an error naming the file and the problem and changes nothing.
    // Keys missing from the profile take their defaults.
    bool LoadProfile(const std::string& path);
    // Same, from JSON text; sourceName names it in error lines.
    bool LoadProfileText(const std::string& json, const std::string& sourceName = "device profile");

    const std::string& Platform() const { return mProfile.platform; }
    const std::string& Identifier() const { return mProfile.identifier; }
    const std::string& SystemLanguage() const { return mProfile.systemLanguage; }
    Reachability InternetReachability() const { return mProfile.reachability; }
    int ScreenWidth() const { return mProfile.screenWidth; }
    int ScreenHeight() const { return mProfile.screenHeight; }
    // The screen of the window or surface actually drawn (`--size`); sizes ≤ 0 change nothing.
    void SetScreenSize(int width, int height) {
        if (width <= 0 || height <= 0) return;
        mProfile.screenWidth = width;
        mProfile.screenHeight = height;
    }
    // Refreshes a second of the display frames are shown on (vSyncCount paces by it).
    int RefreshRate() const { return mProfile.refreshRate; }
    void SetRefreshRate(int hz) {
        if (hz > 0) mProfile.refreshRate = hz;
    }
    // Bytes of a pointer on the device being rehearsed (4 on 32-bit builds).
    int PointerSize() const { return mProfile.pointerSize; }

    // Writable data folder (`--data`).
    const std::string& WritableDataPath() const { return mWritableDataPath; }
    void SetWritableDataPath(const std::string& path) { mWritableDataPath = path; }
    // Packaged data folder (`--package`); may be a "://" location.
    const std::string& PackagedDataPath() const { return mPackagedDataPath; }
    void SetPackagedDataPath(const std::string& path) { mPackagedDataPath = path; }

    int TargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int fps) { mTargetFrameRate = fps; }
    // Seconds before the screen dims, or NEVER_SLEEP, or SYSTEM_SETTING.
    int SleepTimeout() const { return mSleepTimeout; }
    void SetSleepTimeout(int timeout) { mSleepTimeout = timeout; }

private:
    // The facts a device profile decides; replaced as a whole so a bad profile changes nothing.
    struct Profile {
        std::string platform = "desktop";
        std::string identifier = "com.hearth.game";
        std::string systemLanguage = "English";
        Reachability reachability = Reachability::ViaLocalAreaNetwork;
        int screenWidth = DEFAULT_SCREEN_WIDTH;
        int screenHeight = DEFAULT_SCREEN_HEIGHT;
        int pointerSize = static_cast<int>(sizeof(void*));
        int refreshRate = DEFAULT_REFRESH_RATE;
    };

    Profile mProfile;
    std::string mWritableDataPath;
    std::string mPackagedDataPath;
    int mTargetFrameRate = DEFAULT_TARGET_FRAME_RATE;
    int mSleepTimeout = SYSTEM_SETTING;
};

}  // namespace hearth::engine
