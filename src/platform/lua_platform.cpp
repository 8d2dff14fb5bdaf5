// The platform services as Lua sees them: Util, LangManager, SDKAdapter.
#include <lua.hpp>

#include "engine/NodeTemplate.h"
#include "engine/UIRect.h"
#include "platform/LangManager.h"
#include "platform/SDKAdapter.h"
#include "app/Util.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

// Util's conversions take a number or a numeric text.
struct NumberOrText {
    bool isNumber = true;
    double number = 0;
    std::string text;
};

}  // namespace

template <>
struct Arg<NumberOrText> {
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TNUMBER || t == LUA_TSTRING;
    }
    static NumberOrText Get(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNUMBER) return {true, lua_tonumber(L, idx), {}};
        return {false, 0, Arg<std::string>::Get(L, idx)};
    }
    static std::string Label() { return "number or string"; }
};

namespace {

// Util.CallLuaFunction(name, ...): the named Lua function with up to three values; nothing when
// it is not defined. Errors inside it are the caller's, as for any Lua call.
int CallLuaFunctionFromLua(lua_State* L) {
    int top = lua_gettop(L);
    if (top < 1 || top > 4 || !lua_isstring(L, 1))
        throw BindError("invalid arguments to method: Util.CallLuaFunction (a function name and up to three values)");
    {
        std::string name = lua_tostring(L, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        std::size_t start = 0;
        for (;;) {
            std::size_t dot = name.find('.', start);
            std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!lua_istable(L, -1)) return 0;
            lua_pushlstring(L, part.data(), part.size());
            lua_rawget(L, -2);
            lua_remove(L, -2);
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    if (!lua_isfunction(L, -1)) return 0;
    for (int i = 2; i <= top; ++i) lua_pushvalue(L, i);
    lua_call(L, top - 1, 0);  // a Lua error here is the caller's
    return 0;
}

}  // namespace

void RegisterPlatformBindings(Registry& r) {
    using engine::Node;
    using engine::Transform;
    using engine::UIRect;
    r.Class<Util>("", "Util", ClassKind::Constructible, "Logging, digests, conversions, node helpers.")
        .Function<[](NumberOrText v) {
            return v.isNumber ? Util::Int(v.number) : Util::Int(std::string_view(v.text));
        }>("Int")
        .Function<[](NumberOrText v) {
            return v.isNumber ? Util::Float(v.number) : Util::Float(std::string_view(v.text));
        }>("Float")
        .Function<[](NumberOrText v) {
            return v.isNumber ? Util::Long(v.number) : Util::Long(std::string_view(v.text));
        }>("Long")
        .Function<&Util::RandomInt>("RandomInt")
        .Function<&Util::Random>("Random")
        .Function<&Util::StrInsert>("StrInsert")
        .Function<&Util::GetTime>("GetTime")
        .Function<&Util::GetTimestamp>("GetTimestamp")
        .Function<&Util::ScreenPointToLocalPoint>("ScreenPointToLocalPoint")
        .Function<&Util::Find>("Find")
        .Overloads<[](Node* node, std::string_view path) { return Util::Child(node, path); },
                   [](Transform* transform, std::string_view path) { return Util::Child(transform, path); }>("Child")
        .Overloads<[](Node* node, std::string_view path) { return Util::Peer(node, path); },
                   [](Transform* transform, std::string_view path) { return Util::Peer(transform, path); }>("Peer")
        .Function<[](Transform* parent, std::shared_ptr<engine::NodeTemplate> prefab) {
            return Util::AddChild(parent, prefab.get());
        }>("AddChild")
        .Function<[](std::string_view text) { return Util::MD5(text); }>("MD5")
        .Function<&Util::MD5File>("MD5File")
        .Function<&Util::GetFileSize>("GetFileSize")
        .Function<&Util::GetFileText>("GetFileText")
        .Function<&Util::CreateFolder>("CreateFolder")
        .Function<[](Transform* t) { Util::ClearChild(t); }>("ClearChild")
        .Function<&Util::ClearMemory>("ClearMemory")
        .Raw<&CallLuaFunctionFromLua>("CallLuaFunction", "(name: string, ...: up to three values)")
        .Function<&Util::Log>("Log")
        .Function<&Util::LogWarning>("LogWarning")
        .Function<&Util::LogError>("LogError")
        .Function<&Util::LogUI>("LogUI")
        .Function<&Util::LogFile>("LogFile")
        .Function<&Util::ScreenPointToLocal>("ScreenPointToLocal")
        .Function<&Util::ScreenPointToWorld>("ScreenPointToWorld")
        .Function<&Util::PlayMovie>("PlayMovie")
        .Function<&Util::CopyText>("CopyText")
        .Overloads<[](Node* node) { Util::PlaySkeletonAnimation(node); },
                   [](Node* node, int times, std::function<void()> callback) {
                       Util::PlaySkeletonAnimation(node, times, std::move(callback));
                   }>("PlaySkeletonAnimation")
        .Function<&Util::StopSkeletonAnimation>("StopSkeletonAnimation")
        .Function<&Util::RemoveSkeletonAnimation>("RemoveSkeletonAnimation")
        .Constructors<[] { return std::make_shared<Util>(); }>()
        .ReadOnly<&Util::NetAvailable>("NetAvailable")
        .ReadOnly<&Util::IsWifi>("IsWifi");

    r.Class<LangManager, Manager>("", "LangManager", ClassKind::Object,
                                  "The display language: saved choice or device language, font and currency.")
        .Method<&LangManager::Initialize>("Initialize")
        .Method<&LangManager::Change>("Change")
        .Method<&LangManager::Current>("Current")
        .Method<&LangManager::Currency>("Currency")
        .Method<&LangManager::Font>("Font")
        .Method<&LangManager::Enabled>("Enabled")
        .ReadOnly<[] { return std::string(LangManager::ZH_CN); }>("ZH_CN")
        .ReadOnly<[] { return std::string(LangManager::ZH_HK); }>("ZH_HK")
        .ReadOnly<[] { return std::string(LangManager::ENG); }>("ENG")
        .ReadOnly<[] { return std::string(LangManager::TH); }>("TH")
        .ReadOnly<[] { return std::string(LangManager::KR); }>("KR");

    // LoadAsset gives the file's bytes as a Lua byte string (nil when it is not packaged).
    r.Class<SDKAdapter, engine::Component>("", "SDKAdapter", ClassKind::Object,
                                           "The door to the native side: SDK calls, native messages, orders.")
        .Function<&SDKAdapter::GetInstance>("GetInstance")
        .Method<&SDKAdapter::Order>("Order")
        .Method<&SDKAdapter::CopyText>("CopyText")
        .Method<[](SDKAdapter* a, const std::string& path) -> std::optional<std::string> {
            auto bytes = a->LoadAsset(path);
            if (!bytes) return std::nullopt;
            return std::string(bytes->begin(), bytes->end());
        }>("LoadAsset")
        .Method<&SDKAdapter::LoadAssetText>("LoadAssetText")
        .Method<&SDKAdapter::RequestPermission>("RequestPermission")
        .Method<&SDKAdapter::Login>("Login")
        .Method<&SDKAdapter::Logout>("Logout")
        .Method<&SDKAdapter::Purchase>("Purchase")
        .Method<&SDKAdapter::Upload>("Upload")
        .Method<&SDKAdapter::SetTDEvent>("SetTDEvent")
        .Method<&SDKAdapter::SetTDAccount>("SetTDAccount")
        .Method<&SDKAdapter::SetTDServer>("SetTDServer")
        .Method<&SDKAdapter::SetTDName>("SetTDName")
        .Method<&SDKAdapter::SetTDLevel>("SetTDLevel")
        .Method<&SDKAdapter::SetTDReward>("SetTDReward")
        .Method<&SDKAdapter::SetTDConsume>("SetTDConsume")
        .Field<&SDKAdapter::onPermission>("onPermission");
}

}  // namespace hearth::lua
