#include "platform/ScriptedPlugins.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/SDKAdapter.h"

namespace hearth {

ScriptedPlugins::~ScriptedPlugins() {
    if (mHook)
        if (engine::Engine* engine = engine::Engine::Current()) engine->RemoveStageHook(mHook);
}

bool ScriptedPlugins::Load(const std::string& path, Script& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read native side file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, out, error);
}

bool ScriptedPlugins::Parse(const std::string& text, const std::string& source, Script& out, std::string& error) {
    out.clear();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = "bad native side file " + source + ": " + e.what();  // names line and column
        return false;
    }
    auto bad = [&](const std::string& where, const std::string& why) {
        error = "bad native side file " + source + ": " + where + ": " + why;
        return false;
    };
    if (!j.is_object()) return bad("top level", "expected an object of native method names");
    for (auto& [method, replies] : j.items()) {
        if (!replies.is_array()) return bad("\"" + method + "\"", "expected an array of replies");
        std::vector<Reply>& list = out[method];
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const auto& r = replies[i];
            const std::string where = "\"" + method + "\"[" + std::to_string(i) + "]";
            if (!r.is_object() || !r.contains("message") || !r["message"].is_string())
                return bad(where, "expected {\"message\": TEXT, \"frames\": N}");
            Reply reply{r["message"].get<std::string>(), 1};
            if (r.contains("frames")) {
                if (!r["frames"].is_number_integer() || r["frames"].get<long long>() < 0)
                    return bad(where + ".frames", "expected a whole number of frames, 0 or more");
                reply.frames = r["frames"].get<long long>();
            }
            list.push_back(std::move(reply));
        }
    }
    return true;
}

bool ScriptedPlugins::Install(const std::string& path, std::string& error) {
    Script script;
    if (!Load(path, script, error)) return false;
    SDKAdapter::SetPluginsFactory([script] { return std::make_unique<ScriptedPlugins>(script); });
    return true;
}

void ScriptedPlugins::Initialize() {
    mFallback.Initialize();
    if (engine::Engine* engine = engine::Engine::Current())
        mHook = engine->AddStageHook(engine::Stage::Input, [this] { Tick(); });
}

void ScriptedPlugins::Record(const std::string& method, const NativeArgs& args) {
    // Always written, whatever the logger switch: this log is the point of a scripted run.
    std::string line = "Native call: " + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) line += ", ";
        if (std::holds_alternative<std::string>(args[i]))
            line += nlohmann::json(std::get<std::string>(args[i])).dump();
        else
            line += NativeArgText(args[i]);
    }
    engine::Log::Info(line + ")");
}

bool ScriptedPlugins::Schedule(const std::string& method) {
    auto it = mScript.find(method);
    if (it == mScript.end()) return false;
    for (const Reply& r : it->second) mPending.push_back({r.frames, r.message});
    return true;
}

void ScriptedPlugins::Call(const std::string& method, const NativeArgs& args) {
    Record(method, args);
    if (!Schedule(method)) mFallback.Call(method, args);
}

std::optional<NativeResult> ScriptedPlugins::CallValue(const std::string& method, const NativeArgs& args) {
    Record(method, args);
    if (Schedule(method)) return std::nullopt;
    return mFallback.CallValue(method, args);
}

void ScriptedPlugins::Tick() {
    // Messages whose frame has come, in the order they were scheduled; a reply may schedule more.
    std::vector<std::string> due;
    for (auto it = mPending.begin(); it != mPending.end();) {
        if (--it->framesLeft <= 0) {
            due.push_back(std::move(it->message));
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& message : due)
        if (SDKAdapter* adapter = SDKAdapter::Current()) adapter->OnMessage(message);
}

}  // namespace hearth
