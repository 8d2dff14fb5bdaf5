#pragma once
// Registration of the list layouts' and scrolling controls' component types for node templates
// (docs/formats.md).
namespace hearth {
void RegisterListComponents();
}
