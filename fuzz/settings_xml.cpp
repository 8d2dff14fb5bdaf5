// The package's Setting.xml reader on any bytes.
#include "FuzzSupport.h"
#include "app/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    hearth::Settings settings;
    std::string error;
    (void)hearth::SettingsFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), settings, &error);
    return 0;
}
