// A bundle file (zip + bundle.json) from any bytes: open it, then load every asset it lists.
#include "FuzzSupport.h"
#include "engine/AssetBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    std::string error;
    auto bundle = hearth::engine::AssetBundle::LoadFromMemory(hearth::fuzz::Text(data, size), "fuzz.ab", &error);
    if (!bundle) return 0;
    for (const std::string& name : bundle->GetAllAssetNames()) (void)bundle->LoadAssetWithSubAssets(name);
    bundle->Unload(true);
    return 0;
}
