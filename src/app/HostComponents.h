#pragma once
// Registers the host's component types that node templates and scenes may name ("Main",
// "PreloadView", ...), each subsystem with its own line in HostComponents.cpp. Called at boot
// right after RegisterEngineComponents. Idempotent.
namespace hearth {

void RegisterHostComponents();

} // namespace hearth
