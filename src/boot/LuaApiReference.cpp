#include "boot/LuaApiReference.h"

#include <cstdio>
#include <fstream>

#include "boot/Binders.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth {

std::string LuaApiReferenceText() {
    InstallBinders();
    lua::Registry registry;
    lua::RegisterAllBindings(registry);
    return lua::ApiReference(registry);
}

int WriteLuaApiReference(const std::string& path) {
    std::string text = LuaApiReferenceText();
    if (path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "hearth: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace hearth
