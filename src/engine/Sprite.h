#pragma once
// A sprite asset: a rectangle of a texture with a pivot, drawn at pixelsPerUnit texture pixels
// per world unit. Units: the rect is in texture pixels from the texture's lower-left corner; the
// pivot is a fraction of the rect (0.5, 0.5 is its centre).
//
// Ownership: shared (std::shared_ptr); a sprite keeps its texture alive. Main thread only.
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/Rect.h"
#include "engine/Texture.h"

namespace hearth::engine {

class Sprite {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    Sprite(std::shared_ptr<Texture> texture, Rect rect, glm::vec2 pivot = glm::vec2(0.5f),
           float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    // The whole texture, centred pivot.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                          glm::vec2 pivot = glm::vec2(0.5f),
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    const Rect& GetRect() const { return mRect; }
    glm::vec2 GetPivot() const { return mPivot; }
    float GetPixelsPerUnit() const { return mPixelsPerUnit; }
    // The rect's size in world units.
    glm::vec2 GetWorldSize() const { return mRect.Size() / mPixelsPerUnit; }

private:
    std::string mName;
    std::shared_ptr<Texture> mTexture;
    Rect mRect;
    glm::vec2 mPivot;
    float mPixelsPerUnit;
};

}  // namespace hearth::engine
