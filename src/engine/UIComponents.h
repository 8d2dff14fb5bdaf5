#pragma once
// Registers the UI component types (Canvas, CanvasScaler, CanvasGroup, GraphicRaycaster, Image,
// Text) with their template fields; called by RegisterEngineComponents. Idempotent.
namespace hearth::engine {

void RegisterUIComponents();

}  // namespace hearth::engine
