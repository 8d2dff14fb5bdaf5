#pragma once
// Registration of the scene's component types for node templates (docs/formats.md).
namespace hearth {
void RegisterSceneComponents();
}
