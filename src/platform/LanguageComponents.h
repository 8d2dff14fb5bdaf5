#pragma once
// Registers UILanguageImage, UILanguageTexture and UILanguageSelector with the node-template
// component registry (idempotent; called with the host's components).
namespace hearth {
void RegisterLanguageComponents();
}
