// The application frame's classes as Lua sees them: AppFacade, Manager, AppConst, Config.
#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "app/Config.h"
#include "app/Manager.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {
// Lua holds the process-wide facade through this handle, which finds the facade at every use:
// the facade is not an engine object, and a handle can never outlive it.
struct FacadeHandle {};
}  // namespace

template <>
struct IsValueType<FacadeHandle> : std::true_type {};

void RegisterAppBindings(Registry& r) {
    r.Class<FacadeHandle>("", "AppFacade", ClassKind::Value, "The process-wide application facade.")
        .Method<[](FacadeHandle*, engine::Node* main) { AppFacade::Instance().Startup(main); }>("Startup")
        .ReadOnly<[] { return FacadeHandle{}; }>("Instance")
        .ReadOnly<[](FacadeHandle*) { return AppFacade::Instance().MainObject(); }>("MainObject");

    r.Class<Manager, engine::Component>("", "Manager", ClassKind::Object, "Base of the host's managers.")
        .Method<&Manager::Initialize>("Initialize");

    // BundleMode reads 0 in Lua although the host's bundle mode is on: scripts test it as "not
    // the editor's loose-file mode".
    r.Class<AppConst>("", "AppConst", ClassKind::Constructible, "Build constants, settings and derived folders.")
        .Constructors<[] { return std::make_shared<AppConst>(); }>()
        .Field<&AppConst::OS>("OS")
        .Constant("BundleMode", 0)
        .Constant("CheckVersion", 1)
        .Constant("TimerInterval", AppConst::TimerInterval)
        .Constant("GameFrameRate", AppConst::GameFrameRate)
        .ReadOnly<&AppConst::FontName>("FontName")
        .ReadOnly<&AppConst::VerionName>("VerionName")
        .ReadOnly<&AppConst::XVersionName>("XVersionName")
        .ReadOnly<&AppConst::KEY>("KEY")
        .Field<&AppConst::AppVersion>("AppVersion")
        .Field<&AppConst::AppID>("AppID")
        .Field<&AppConst::AppChannel>("AppChannel")
        .Field<&AppConst::ConfigURI>("ConfigURI")
        .Field<&AppConst::AppBuild>("AppBuild")
        .Field<&AppConst::IsVerify>("IsVerify")
        .Field<&AppConst::IsLogger>("IsLogger")
        .Field<&AppConst::IsDebug>("IsDebug")
        .Field<&AppConst::IsShowSplash>("IsShowSplash")
        .Field<&AppConst::IsMultiLanguage>("IsMultiLanguage")
        .ReadOnly<&AppConst::CachePath>("CachePath")
        .ReadOnly<&AppConst::DataPath>("DataPath")
        .ReadOnly<&AppConst::AssetsPath>("AssetsPath")
        .ReadOnly<&AppConst::SettingPath>("SettingPath")
        .ReadOnly<&AppConst::ABZipPath>("ABZipPath")
        .ReadOnly<&AppConst::ConfigPath>("ConfigPath")
        .ReadOnly<&AppConst::AssetBundleURI>("AssetBundleURI")
        .ReadOnly<&AppConst::DataURI>("DataURI")
        .ReadOnly<&AppConst::Is32Bit>("Is32Bit");

    r.Class<Config>("", "Config", ClassKind::Constructible, "The configuration file's key/value pairs.")
        .Function<[](const std::string& data) { return Config::Set(data); }>("Set")
        .Overloads<[](const std::string& key) { return Config::Get(key); },
                   [](const std::string& key, const std::string& def) { return Config::Get(key, def); }>("Get")
        .Constructors<[] { return std::make_shared<Config>(); }>();
}

}  // namespace hearth::lua
