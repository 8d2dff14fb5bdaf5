// Materials and the bundle dependency manifest (index.ab's asset).
#include "FuzzSupport.h"
#include "engine/AssetBundleManifest.h"
#include "engine/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    const std::string text = hearth::fuzz::Text(data, size);
    std::string error;
    (void)hearth::engine::Material::Parse("Fuzz", text, nullptr, &error);
    (void)hearth::engine::AssetBundleManifest::Parse(text, &error);
    return 0;
}
