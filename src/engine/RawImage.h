#pragma once
// A UI graphic that draws a texture (or, without one, a plain rectangle of its colour) stretched
// over its node's rect. uvRect picks the part of the texture shown, in texture fractions (0..1)
// from the lower-left corner: {0, 0, 1, 1} is all of it, {0.5, 0, 0.5, 1} its right half. Owned
// by its node; the texture is shared. Main thread only.
#include <memory>

#include "engine/Graphic.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace hearth::engine {

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    void SetTexture(std::shared_ptr<Texture> texture) { mTexture = std::move(texture); }
    const Rect& GetUVRect() const { return mUVRect; }
    void SetUVRect(const Rect& uv) { mUVRect = uv; }

    // Sizes the node's rect to the texture's pixel size (anchors collapsed to anchorMin); nothing
    // without a texture or on a node without a UI rect.
    void SetNativeSize();

private:
    std::shared_ptr<Texture> mTexture;
    Rect mUVRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace hearth::engine
