#include "script/LuaBindings.h"

#include <stdexcept>
#include <utility>

#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {
std::vector<BinderEntry>& List() {
    static std::vector<BinderEntry> list;
    return list;
}
}  // namespace

void SetBinders(std::vector<BinderEntry> binders) { List() = std::move(binders); }

const std::vector<BinderEntry>& Binders() { return List(); }

void RegisterAllBindings(Registry& registry) {
    if (List().empty()) throw std::logic_error("no Lua binders installed: the boot layer installs them at start");
    for (const BinderEntry& entry : List()) entry.bind(registry);
}

}  // namespace hearth::lua
