#pragma once
// Registration of the 2D world's component types (tile maps, colliders, bodies, follow camera).
namespace hearth::engine {
void RegisterWorldComponents();
}
