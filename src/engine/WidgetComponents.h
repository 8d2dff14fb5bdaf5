#pragma once
// Registers the input side of the UI with its template fields (docs/formats.md): the event
// system, masks, layout components and widgets. Called by RegisterUIComponents. Idempotent.
namespace hearth::engine {

void RegisterWidgetComponents();

}  // namespace hearth::engine
