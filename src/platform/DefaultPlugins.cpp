#include "platform/DefaultPlugins.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Clipboard.h"
#include "platform/SDKAdapter.h"

namespace hearth {

namespace {
const std::string* FirstText(const NativeArgs& args) {
    return args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
}
} // namespace

std::string DefaultPlugins::ClipboardText() { return engine::Clipboard::GetText(); }

void DefaultPlugins::Initialize() {
    mDict = {
        {"copyText", &DefaultPlugins::CopyText},
        {"loadAsset", &DefaultPlugins::LoadAsset},
        {"requestPermission", &DefaultPlugins::RequestPermission},
    };
}

void DefaultPlugins::Call(const std::string& method, const NativeArgs& args) {
    auto it = mDict.find(method);
    if (it != mDict.end()) it->second(args);
}

std::optional<NativeResult> DefaultPlugins::CallValue(const std::string& method, const NativeArgs& args) {
    auto it = mDict.find(method);
    if (it == mDict.end()) return std::nullopt;
    return it->second(args);
}

std::optional<NativeResult> DefaultPlugins::CopyText(const NativeArgs& args) {
    if (const std::string* text = FirstText(args)) engine::Clipboard::SetText(*text);
    return std::nullopt;
}

std::optional<NativeResult> DefaultPlugins::LoadAsset(const NativeArgs& args) {
    const std::string* path = FirstText(args);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    NativeBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

std::optional<NativeResult> DefaultPlugins::RequestPermission(const NativeArgs&) {
    SDKAdapter* adapter = SDKAdapter::Current();
    if (adapter && adapter->onPermission) adapter->onPermission(true);
    return std::nullopt;
}

} // namespace hearth
