#pragma once
// The host's view of the phone's native side: named calls with string and int32 arguments (on
// Java they arrive as String and int), with or without a result. Implementations: DefaultPlugins
// (no native side: clipboard, file read, permission by local means) and, on desktop runs given
// --native, ScriptedPlugins (replies from a file). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace hearth {

using NativeArg = std::variant<std::string, std::int32_t>;
using NativeArgs = std::vector<NativeArg>;
using NativeBytes = std::vector<std::uint8_t>;
// What a valued native call can give.
using NativeResult = std::variant<std::string, std::int32_t, bool, NativeBytes>;

class INativePlugins {
public:
    virtual ~INativePlugins() = default;
    virtual void Initialize() = 0;
    // A native method that returns nothing.
    virtual void Call(const std::string& method, const NativeArgs& args) = 0;
    // A native method that returns a value; nothing on failure.
    virtual std::optional<NativeResult> CallValue(const std::string& method, const NativeArgs& args) = 0;

    // The valued call for one result type; nothing on failure or when the result has another type.
    template <class T>
    std::optional<T> Call(const std::string& method, const NativeArgs& args) {
        std::optional<NativeResult> r = CallValue(method, args);
        if (!r) return std::nullopt;
        if (T* value = std::get_if<T>(&*r)) return std::move(*value);
        return std::nullopt;
    }
    // A short name for the boot log ("DefaultPlugins", ...).
    virtual std::string Describe() const = 0;
};

// The text form of an argument, for logs.
inline std::string NativeArgText(const NativeArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    return std::to_string(std::get<std::int32_t>(a));
}

}  // namespace hearth
