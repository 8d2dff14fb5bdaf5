// Node templates: parse, then build the tree detached (never started), as the packer does.
#include "FuzzSupport.h"
#include "engine/ComponentRegistry.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    static const int registered = [] {
        hearth::engine::RegisterEngineComponents();
        return 0;
    }();
    (void)registered;
    std::string error;
    auto tpl = hearth::engine::NodeTemplate::Parse("Fuzz", hearth::fuzz::Text(data, size), &error);
    if (!tpl) return 0;
    hearth::engine::TemplateContext ctx(tpl->GetName());
    ctx.SetAssetResolver([](const std::string&, hearth::engine::AssetType) { return hearth::engine::AnyAsset(); });
    try {
        auto tree = ctx.Build(tpl->GetDocument(), "");
        ctx.Finish();
    } catch (const std::exception&) {
        // The documented failure of a build: the caller logs it.
    }
    return 0;
}
