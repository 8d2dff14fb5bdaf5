// The server configuration ("KEY#value" lines) on any bytes.
#include "FuzzSupport.h"
#include "app/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    std::string error;
    if (hearth::Config::Set(hearth::fuzz::Text(data, size), &error)) (void)hearth::Config::Get("ASSET");
    return 0;
}
