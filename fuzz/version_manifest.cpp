// The version manifest decoder ("name|md5|size" lines) on any bytes.
#include "FuzzSupport.h"
#include "update/GameManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    hearth::GameManager::VersionDict dict;
    hearth::GameManager::SizeDict sizes;
    if (hearth::GameManager::DecodeVersionFile(hearth::fuzz::Text(data, size), dict, sizes)) {
        for (const auto& [name, digest] : dict) (void)hearth::GameManager::IsSafeCacheName(name);
    }
    return 0;
}
