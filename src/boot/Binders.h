#pragma once
// Installs the list of Lua binders (script/LuaBindings.h) in the order the classes register:
// the engine's, then each host subsystem's from the bottom layer up. A new subsystem adds its
// binder here. Idempotent; called by RegisterHostComponents.
namespace hearth {

void InstallBinders();

}  // namespace hearth
