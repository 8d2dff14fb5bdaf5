#pragma once
// The Lua runtime's development-mode settings: where loose Lua sources live when bundle mode is
// off, the per-platform folder under the writable data folder with its debugger folder, and the
// socket and debugger switches. The host's own code reads none of them (it runs in bundle mode).
// A static class; the paths are computed on every read from the application facts.
#include <string>

namespace hearth {

class LuaConst {
public:
    // Per-platform folder name under the writable data folder.
    static constexpr const char* osDir = "Android";
    static inline bool openLuaSocket = true;
    static inline bool openLuaDebugger = false;

    // Lua sources under the application data folder: the game's, and the runtime's own.
    static std::string luaDir();
    static std::string runtimeLuaDir();
    // writable data folder + "/" + osDir + "/Lua": sources copied for the device.
    static std::string luaResDir();
    // The debugger's folder inside the per-platform folder.
    static std::string debuggerDir();
};

}  // namespace hearth
