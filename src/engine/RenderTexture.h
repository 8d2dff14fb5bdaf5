#pragma once
// A texture the renderer draws into: Render draws a node's subtree into it, on the device, and
// ReadPixels copies what was drawn into the texture's own pixel store (readable, rows from the
// bottom like every Texture), for screenshots and for effects that read pixels. It can be shown
// like any texture (a RawImage), and shows what was drawn into it last.
//
// What a subtree draws into it: a UI node's subtree with the node's rect stretched over the whole
// texture (the alpha of the canvas groups above it as on screen, the clips inside the subtree,
// without the layers of nested canvases that override sorting); a scene node's subtree's sprites through the main camera, the screen
// stretched over the texture.
//
// Needs the current engine's renderer with a drawing backend: without one (a null renderer)
// Render and ReadPixels return false and leave the pixels alone.
// Ownership: shared (std::shared_ptr), like every texture. Main thread only.
#include <glm/vec4.hpp>
#include <memory>

#include "engine/Texture.h"

namespace hearth::engine {

class Node;

class RenderTexture : public Texture, public std::enable_shared_from_this<RenderTexture> {
public:
    RenderTexture(int width, int height);
    static std::shared_ptr<RenderTexture> Create(int width, int height);

    // Clears to `clear` (r, g, b, a in 0..1), then draws `root`'s subtree. False without a
    // renderer that draws, for an empty texture, a null root, or a texture not made by Create.
    bool Render(Node* root, const glm::vec4& clear = glm::vec4(0.0f));
    // Copies the drawn pixels into the store; false when there is nothing to read back.
    bool ReadPixels();
};

}  // namespace hearth::engine
