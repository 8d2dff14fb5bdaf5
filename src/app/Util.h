#pragma once
// The host's static helper class: logging, digests, time stamps, conversions, scene-node lookup
// and creation, screen-to-UI conversions, network reachability and a few media helpers. Every
// part of the host logs through it; Lua reaches its public members through the binding layer.
//
// Failures: the digest and file helpers throw std::runtime_error to their caller (the Lua
// binding turns it into a Lua error); the conversions throw std::invalid_argument for text that is
// not a number and std::out_of_range for a value the target type cannot hold; the node helpers
// return null instead of failing.
//
// Threads: Log, LogWarning, LogError, LogFile, MD5, MD5File, GetTime and the conversions may run
// on any thread; everything that touches nodes, the camera or the hooks runs on the main thread.
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/vec2.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"

namespace hearth::engine {
class NodeTemplate;
class Transform;
class UIRect;
}  // namespace hearth::engine

namespace hearth {

// A value the Lua-call family hands to Lua or reads back: nil, boolean, integer, number, string
// (bytes), or an engine object (nil in Lua once destroyed).
using LuaCallValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, engine::Object*>;

// The on-screen debug overlay (LogUI). Lives on the kept root node "DebugOverlay", made on the
// first line logged, so nothing is drawn until something logs to it. It keeps the newest
// MAX_LINES lines and draws the newest VISIBLE_LINES of them at the bottom of the screen, white
// on a half-transparent backdrop, on a canvas of its own above every other one
// (SORTING_ORDER). Its graphics take no raycasts: taps go through to the game. Owned by its
// node; main thread only.
class DebugOverlay : public engine::Component {
public:
    static constexpr const char* NODE_NAME = "DebugOverlay";
    static constexpr std::size_t MAX_LINES = 100;
    static constexpr std::size_t VISIBLE_LINES = 12;
    static constexpr int SORTING_ORDER = 32000;  // above the drop-down lists' 30000
    static constexpr int FONT_SIZE = 22;         // canvas units at the 720 × 1280 reference

    void AddLine(std::string text);
    const std::deque<std::string>& Lines() const { return mLines; }
    void Clear();
    // The text drawn now (the visible lines, newest last).
    std::string ShownText() const;

private:
    // Makes the canvas, backdrop and text under this node when they are missing.
    void EnsureVisuals();
    void Show();
    std::deque<std::string> mLines;
    engine::WeakRef<engine::Node> mPanel, mText;
};

class Util {
public:
    // Logging -------------------------------------------------------------------------------
    // An info line, only while AppConst::IsLogger is on.
    static void Log(std::string_view text);
    // A warning or an error line, always.
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    // Shows `text` in the on-screen debug overlay (made on first use). With no running engine
    // there is no screen, so the line goes to the log instead.
    static void LogUI(std::string_view text);
    // Appends `text` and "\n" to "/log.txt" in the writable data folder, creating it when
    // missing; a file already LOG_FILE_LIMIT bytes or larger is started anew with this line.
    static void LogFile(std::string_view text);
    static constexpr std::uintmax_t LOG_FILE_LIMIT = 0x200000;  // 2 MiB
    static std::string LogFilePath();

    // Digests and time ----------------------------------------------------------------------
    // 32 lower-case hexadecimal digits.
    static std::string MD5(std::string_view text);
    // The file is streamed in MD5_BLOCK pieces, never held whole. Throws std::runtime_error
    // "md5file() fail, error:<reason>" when it cannot be opened or read.
    static std::string MD5File(const std::string& path);
    static constexpr std::size_t MD5_BLOCK = 1 << 20;
    // UTC milliseconds since 1970-01-01 00:00:00, fractions cut off, from the engine's wall
    // clock (the frame clock in deterministic runs, engine/WallClock.h).
    static std::int64_t GetTime();
    static double GetTimestamp();

    // Conversions and strings ---------------------------------------------------------------
    // Numbers and numeric texts; a fractional value rounds to the nearest integer, ties to even.
    static std::int32_t Int(double value);
    static std::int32_t Int(std::string_view text);
    template <std::integral T>
    static std::int32_t Int(T value) {
        auto wide = Widen(value);
        if (!std::in_range<std::int32_t>(wide)) ThrowRange("Int", std::to_string(wide));
        return static_cast<std::int32_t>(wide);
    }
    static std::int64_t Long(double value);
    static std::int64_t Long(std::string_view text);
    template <std::integral T>
    static std::int64_t Long(T value) {
        auto wide = Widen(value);
        if (!std::in_range<std::int64_t>(wide)) ThrowRange("Long", std::to_string(wide));
        return static_cast<std::int64_t>(wide);
    }
    // To float, then rounded to 2 decimal places (ties to even).
    static float Float(double value);
    static float Float(std::string_view text);
    template <std::integral T>
    static float Float(T value) {
        return Float(static_cast<double>(value));
    }
    // min <= result < max; min when the range is empty (max <= min).
    static std::int32_t RandomInt(std::int32_t min, std::int32_t max);
    // Restarts the calling thread's generator of RandomInt and Random from `seed`, so a run
    // (a test, a replay) draws a known sequence.
    static void SeedRandom(std::uint64_t seed);
    // min <= result <= max; min when max <= min.
    static float Random(float min, float max);
    // `value` with `insert` before character `index` (UTF-8 characters, so a character is never
    // split); std::out_of_range when index is outside 0..length.
    static std::string StrInsert(int index, std::string_view value, std::string_view insert);

    // Scene nodes (paths: "/"-separated child names below the start node) --------------------
    static engine::Transform* Find(engine::Transform* transform, std::string_view path);
    static engine::Node* Child(engine::Node* node, std::string_view path);
    static engine::Node* Child(engine::Transform* transform, std::string_view path);
    // The node at `path` below the start node's parent; null for a root node.
    static engine::Node* Peer(engine::Node* node, std::string_view path);
    static engine::Node* Peer(engine::Transform* transform, std::string_view path);

    template <class T>
    static T* Get(engine::Node* node, std::string_view path) {
        engine::Node* at = Child(node, path);
        return at ? at->Get<T>() : nullptr;
    }
    template <class T>
    static T* Get(engine::Transform* transform, std::string_view path) {
        return Get<T>(NodeOf(transform), path);
    }
    template <class T>
    static T* Get(engine::Component* component, std::string_view path) {
        return Get<T>(component ? component->GetNode() : nullptr, path);
    }
    // By registered type name (node templates, Lua).
    static engine::Component* Get(engine::Node* node, std::string_view path, std::string_view typeName);

    // Destroys every T already on the node (at the end of the frame; they stop being found at
    // once), then adds a new T and returns it; null for a null node.
    template <class T>
    static T* Add(engine::Node* node) {
        if (!node) return nullptr;
        for (auto& c : node->GetComponents())
            if (dynamic_cast<T*>(c.get())) c->Destroy();
        return node->Add<T>();
    }
    template <class T>
    static T* Add(engine::Transform* transform) {
        return Add<T>(NodeOf(transform));
    }
    // By registered type name; null with an error line for an unknown name.
    static engine::Component* Add(engine::Node* node, std::string_view typeName);

    // An instance of `prefab` as a child of `parent` (a scene root when parent is null); null
    // when the template is null or cannot be instantiated.
    static engine::Node* AddChild(engine::Transform* parent, const engine::NodeTemplate* prefab);
    static engine::Node* AddChild(engine::Node* parent, const engine::NodeTemplate* prefab);
    template <class T>
    static T* AddChild(engine::Transform* parent, const engine::NodeTemplate* prefab) {
        engine::Node* node = AddChild(parent, prefab);
        return node ? node->Get<T>() : nullptr;
    }
    // Destroys every child, from the last to the first; nothing for a null node.
    static void ClearChild(engine::Transform* transform);
    static void ClearChild(engine::Node* node);
    // Garbage collection, then unloading of the assets nothing uses any more: the Lua host and
    // the asset manager install the two steps.
    static void ClearMemory();
    static void SetGarbageCollector(std::function<void()> collect);
    static void SetUnusedAssetUnloader(std::function<void()> unload);

    // Files (errors throw std::runtime_error naming the path) ---------------------------------
    static std::int64_t GetFileSize(const std::string& path);
    static std::string GetFileText(const std::string& path);
    // Creates the folder and its parents when missing.
    static void CreateFolder(const std::string& path);

    // Screen and UI (screen points are pixels from the bottom-left) --------------------------
    // The screen point in the rect's local space, through the main camera (no main camera: the
    // screen point is the world point, as for an overlay canvas). (0, 0) when the rect is null
    // or its plane is edge-on to the view.
    static glm::vec2 ScreenPointToLocal(engine::UIRect* rect, glm::vec2 screenPoint);
    static glm::vec2 ScreenPointToLocalPoint(engine::UIRect* rect, glm::vec2 screenPoint);
    // The world point on the rect's plane under the screen point, x and y.
    static glm::vec2 ScreenPointToWorld(engine::UIRect* rect, glm::vec2 screenPoint);

    // Reachability (device facts) -----------------------------------------------------------
    static bool NetAvailable();
    static bool IsWifi();

    // Media ---------------------------------------------------------------------------------
    // Plays the named video (a path in the packaged data) full screen on black, any touch
    // cancelling it, through the engine's MoviePlayer (or the handler set here, when one is).
    // A file that is missing or does not decode logs an error and ends at once.
    using MovieHandler = std::function<void(const std::string& name)>;
    static void SetMovieHandler(MovieHandler handler);
    static void PlayMovie(const std::string& name);
    // Nothing: the clipboard is the native SDK bridge's.
    static void CopyText(std::string_view) {}
    // The node's skeletal animation (if it carries one): its configured animation with its
    // default number of plays.
    static void PlaySkeletonAnimation(engine::Node* node);
    // Plays the configured animation `times` times (at least once); `callback` runs once when
    // that play completes. A play stopped or replaced before completing never calls it.
    static void PlaySkeletonAnimation(engine::Node* node, int times, std::function<void()> callback);
    static void StopSkeletonAnimation(engine::Node* node);
    // Removes and disposes of the skeleton data and atlas data registered under `name`.
    static void RemoveSkeletonAnimation(const std::string& name);

    // Calls into Lua (UtilLua.cpp) -------------------------------------------------------------
    // The global Lua function `name` (dotted names reach into tables: "Network.OnMessage"),
    // through the Lua host on the facade. Each does nothing, or returns the empty value, when
    // there is no Lua host or no such function; otherwise it calls the function and releases
    // the reference. A Lua error inside the function is raised as lua::LuaError.
    static void CallLuaFunction(const std::string& name);
    static void CallLuaFunction(const std::string& name, const LuaCallValue& a);
    static void CallLuaFunction(const std::string& name, const LuaCallValue& a, const LuaCallValue& b);
    static void CallLuaFunction(const std::string& name, const LuaCallValue& a, const LuaCallValue& b,
                                const LuaCallValue& c);
    // The buffer reaches Lua as one Lua string of its bytes.
    static void CallLuaFunction(const std::string& name, const std::vector<std::uint8_t>& buffer);
    static void CallLuaFunction(const std::string& name, std::span<const std::uint8_t> bytes);
    // The function's first result, converted to R (bool, an arithmetic type, std::string or
    // LuaCallValue); R{} when undefined or when the result does not convert.
    template <class R>
    static R InvokeLuaFunction(const std::string& name, const LuaCallValue& a) {
        return ConvertLuaResult<R>(InvokeLuaFunctionValue(name, {a}));
    }
    template <class R>
    static R InvokeLuaFunction(const std::string& name, const LuaCallValue& a, const LuaCallValue& b) {
        return ConvertLuaResult<R>(InvokeLuaFunctionValue(name, {a, b}));
    }
    template <class R>
    static R InvokeLuaFunction(const std::string& name, const LuaCallValue& a, int b) {
        return ConvertLuaResult<R>(InvokeLuaFunctionValue(name, {a, LuaCallValue(std::int64_t{b})}));
    }
    static LuaCallValue InvokeLuaFunctionValue(const std::string& name, const std::vector<LuaCallValue>& args);

private:
    template <class R>
    static R ConvertLuaResult(const LuaCallValue& v) {
        if constexpr (std::is_same_v<R, LuaCallValue>) {
            return v;
        } else if constexpr (std::is_same_v<R, bool>) {
            const bool* b = std::get_if<bool>(&v);
            return b && *b;
        } else if constexpr (std::is_arithmetic_v<R>) {
            if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<R>(*i);
            if (auto* d = std::get_if<double>(&v)) return static_cast<R>(*d);
            return R{};
        } else if constexpr (std::is_same_v<R, std::string>) {
            const std::string* s = std::get_if<std::string>(&v);
            return s ? *s : std::string();
        } else {
            static_assert(std::is_same_v<R, void>, "InvokeLuaFunction: unsupported result type");
        }
    }
    // Any integer type (bool and character types too) as a standard one for range checks.
    template <std::integral T>
    static auto Widen(T value) {
        if constexpr (std::is_signed_v<T>)
            return static_cast<long long>(value);
        else
            return static_cast<unsigned long long>(value);
    }
    static engine::Node* NodeOf(engine::Transform* transform);
    [[noreturn]] static void ThrowRange(const char* conversion, const std::string& value);
};

}  // namespace hearth
