#pragma once
// Registers the host's component types that node templates and scenes may name ("Main",
// "PreloadView", ...), each subsystem with its own line in HostComponents.cpp, and installs the
// boot layer's hooks into the layers below it: the Lua binders, the facade's commands and the
// restart's preload view. Called at boot right after RegisterEngineComponents. Idempotent.
namespace hearth {

void RegisterHostComponents();

}  // namespace hearth
