/*
 * Answers named calls from a table of handlers that Initialize fills. Call and CallValue look up
 * the same table and run the same handler; Call merely drops the result. A name that is not in the
 * table, or any name before Initialize, does nothing and gives no value.
 */
#include "platform/DefaultPlugins.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Clipboard.h"
#include "engine/PackagedData.h"
#include "platform/SDKAdapter.h"

namespace hearth {

namespace {
// Points into args, so the result is good only while args lives. Null when there is no argument or
// the first one is an int32.
const std::string* FirstText(const NativeArgs& args) {
    return args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
}
}  // namespace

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
    // The empty check has to come first: front() below is undefined on an empty string.
    if (!path || path->empty()) return std::nullopt;
    // Packaged files as the packaged data reader reads them: a "://" location (an APK's assets,
    // a file:// package) and a path relative to the package go through it.
    if (path->find("://") != std::string::npos || path->front() != '/') {
        std::optional<std::string> read = engine::PackagedData::Shared().ReadBytes(*path);
        if (!read) return std::nullopt;
        return NativeBytes(read->begin(), read->end());
    }
    // With the error_code overload a filesystem error reads as "not a regular file" instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    NativeBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// The answer is given before the call returns, directly through the adapter's callback and not
// through OnMessage. Without an adapter or a callback the request passes silently.
std::optional<NativeResult> DefaultPlugins::RequestPermission(const NativeArgs&) {
    SDKAdapter* adapter = SDKAdapter::Current();
    if (adapter && adapter->onPermission) adapter->onPermission(true);
    return std::nullopt;
}

}  // namespace hearth
