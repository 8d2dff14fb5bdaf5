#pragma once
// Scales the root canvas to the screen. The canvas is laid out in canvas units against a
// reference resolution (720 × 1280 by default); the scale factor is
//     (screenWidth / refWidth)^(1 - match) × (screenHeight / refHeight)^match
// with match 0 following the width, 1 the height, and values between blending them in log
// space. The scaler gives its node (the root canvas) that uniform local scale, a UI rect size of
// screen / scale canvas units and a position that puts the rect over screen pixels (0, 0) to
// (width, height). It applies when enabled, when a setting changes and every frame, so a change
// of screen size (AppFacts) shows in the next frame.
//
// It acts only on a UI node with no canvas on an ancestor: nested canvases follow their parents.
// Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"

namespace hearth::engine {

class CanvasScaler : public Component {
public:
    static constexpr float DEFAULT_REFERENCE_WIDTH = 720.0f;
    static constexpr float DEFAULT_REFERENCE_HEIGHT = 1280.0f;

    glm::vec2 GetReferenceResolution() const { return mReferenceResolution; }
    // Components ≤ 0 are refused (the scale would be undefined).
    void SetReferenceResolution(glm::vec2 resolution);
    float GetMatchWidthOrHeight() const { return mMatch; }
    // Clamped to 0..1.
    void SetMatchWidthOrHeight(float match);
    // The scale applied last (1 before the first application).
    float GetScaleFactor() const { return mScaleFactor; }

    // The scale these settings give a screen of this size in pixels.
    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);

    // Applies the settings to the node now (when enabled and on a root UI node).
    void Refresh();

    void OnEnable() override { Refresh(); }
    void OnUpdate() override { Refresh(); }

private:
    glm::vec2 mReferenceResolution{DEFAULT_REFERENCE_WIDTH, DEFAULT_REFERENCE_HEIGHT};
    float mMatch = 0.0f;
    float mScaleFactor = 1.0f;
};

}  // namespace hearth::engine
