// The asset config ("Folder|rule" lines) and the bundle naming it drives.
#include "FuzzSupport.h"
#include "assets/BundleNaming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    const std::string text = hearth::fuzz::Text(data, size);
    const std::size_t split = text.find('\0');
    std::vector<hearth::AssetConfigProblem> problems;
    auto config = hearth::ParseAssetConfig(std::string_view(text).substr(0, split), &problems);
    if (split != std::string::npos) (void)hearth::BundleNameFor(text.substr(split + 1), config);
    return 0;
}
