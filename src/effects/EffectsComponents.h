#pragma once
// Registration of the frame animations' component types for node templates.
namespace hearth {
void RegisterEffectsComponents();
}
