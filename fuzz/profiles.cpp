// Input scripts and device profiles (the JSON files of --input and --device).
#include "FuzzSupport.h"
#include "engine/AppFacts.h"
#include "engine/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    const std::string text = hearth::fuzz::Text(data, size);
    std::string error;
    (void)hearth::engine::InputScript::Parse(text, "fuzz.json", error);
    hearth::engine::AppFacts facts;
    (void)facts.LoadProfileText(text, "fuzz.json");
    return 0;
}
