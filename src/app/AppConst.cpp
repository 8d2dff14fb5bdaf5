#include "app/AppConst.h"

#include "app/Config.h"
#include "engine/AppFacts.h"

#ifndef HEARTH_KEY
#error "HEARTH_KEY must be defined by the build (see the top-level CMakeLists.txt)"
#endif

namespace hearth {

using engine::AppFacts;

const std::string AppConst::KEY = HEARTH_KEY;

std::string AppConst::CachePath() { return AppFacts::Shared().WritableDataPath() + "/cache/" + AppVersion + "/"; }

std::string AppConst::DataPath() { return AppFacts::Shared().WritableDataPath() + "/data/"; }

std::string AppConst::AssetsPath() { return AppFacts::Shared().PackagedDataPath() + "/ab/"; }

std::string AppConst::SettingPath() { return AppFacts::Shared().PackagedDataPath() + "/Setting.xml"; }

std::string AppConst::ABZipPath() { return AppFacts::Shared().PackagedDataPath() + "/ab.zip"; }

std::string AppConst::ConfigPath() { return ConfigURI + "/" + AppVersion + "/config.txt"; }

std::string AppConst::AssetBundleURI() { return Config::Get("ASSET") + OS + "/"; }

std::string AppConst::DataURI() { return Config::Get("DATA", Config::Get("ASSET") + "data/"); }

bool AppConst::Is32Bit() { return Is32BitFor(AppFacts::Shared().PointerSize()); }

}  // namespace hearth
