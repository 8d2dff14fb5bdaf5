#pragma once
// The native side when there is none (desktop, headless, tests): only the three calls that make
// sense locally are served; every other method does nothing and gives nothing.
//   "copyText"          -> the clipboard: the system one with a window, in memory headless
//   "loadAsset"         -> the bytes of the file at args[0], nothing when it does not exist; a
//                          "://" location or a path relative to the package is read through
//                          the packaged data reader (engine/PackagedData.h), as on a phone
//   "requestPermission" -> SDKAdapter's onPermission(true) at once, when it is set
#include <functional>
#include <map>
#include <string>

#include "platform/INativePlugins.h"

namespace hearth {

class DefaultPlugins : public INativePlugins {
public:
    using Handler = std::function<std::optional<NativeResult>(const NativeArgs&)>;

    void Initialize() override;
    void Call(const std::string& method, const NativeArgs& args) override;
    std::optional<NativeResult> CallValue(const std::string& method, const NativeArgs& args) override;
    std::string Describe() const override { return "DefaultPlugins"; }

    // The text last put on the clipboard by "copyText" in this process.
    static std::string ClipboardText();

private:
    static std::optional<NativeResult> CopyText(const NativeArgs& args);
    static std::optional<NativeResult> LoadAsset(const NativeArgs& args);
    static std::optional<NativeResult> RequestPermission(const NativeArgs& args);

    std::map<std::string, Handler> mDict;
};

}  // namespace hearth
