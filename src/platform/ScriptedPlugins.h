#pragma once
// The native side of a desktop run given --native FILE.json, standing in for the phone's
// activity: every outgoing call is written to the log ("Native call: login()"), and each native
// method named in the file answers with its messages after a number of frames, delivered to the
// adapter's OnMessage on the main thread. Methods the file does not name fall back to
// DefaultPlugins (clipboard, file read, permission). File format (docs/native.md):
//     { "login": [ { "message": "LOGIN_SUCCEED|u123", "frames": 30 } ],
//       "requestPermission": [ { "message": "PERMISSION_FAILED|camera" } ] }
// "frames" (default 1) counts from the frame after the call.
#include <map>
#include <string>
#include <vector>

#include "platform/DefaultPlugins.h"

namespace hearth {

class ScriptedPlugins : public INativePlugins {
public:
    struct Reply {
        std::string message;
        long long frames = 1;
    };
    using Script = std::map<std::string, std::vector<Reply>>;

    explicit ScriptedPlugins(Script script) : mScript(std::move(script)) {}
    ~ScriptedPlugins() override;

    // Reads a native-side file; on failure `error` names the file and the place.
    static bool Load(const std::string& path, Script& out, std::string& error);
    static bool Parse(const std::string& text, const std::string& source, Script& out, std::string& error);
    // Loads the file and makes every SDKAdapter created afterwards use it.
    static bool Install(const std::string& path, std::string& error);

    void Initialize() override;
    void Call(const std::string& method, const NativeArgs& args) override;
    std::optional<NativeResult> CallValue(const std::string& method, const NativeArgs& args) override;
    std::string Describe() const override {
        return "ScriptedPlugins (" + std::to_string(mScript.size()) + " scripted methods)";
    }

    // Replies waiting for their frame.
    std::size_t PendingCount() const { return mPending.size(); }

private:
    struct Pending {
        long long framesLeft;
        std::string message;
    };
    void Record(const std::string& method, const NativeArgs& args);
    bool Schedule(const std::string& method);
    void Tick();

    Script mScript;
    DefaultPlugins mFallback;
    std::vector<Pending> mPending;
    int mHook = 0;
};

}  // namespace hearth
