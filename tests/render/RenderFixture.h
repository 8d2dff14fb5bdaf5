#pragma once
// A real engine drawing through the real OpenGL ES renderer, headless on SDL's offscreen driver,
// on a small screen whose root canvas maps one canvas unit onto one pixel. A main camera clears to BACKGROUND.
// Positions in helpers are pixels from the lower-left corner, as the engine measures them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/GlRenderBackend.h"
#include "engine/UIRect.h"

namespace hearth::render_test {

using engine::Color32;
using engine::Node;
using engine::PixelImage;

inline constexpr glm::vec4 BACKGROUND{0.0f, 0.0f, 1.0f, 1.0f};  // blue
inline constexpr glm::vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr glm::vec4 GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

inline Color32 C32(glm::vec4 c) {
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

inline bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Show(Color32 c) {
    std::string text = "(";
    return text.append(std::to_string(c.r))
        .append(", ")
        .append(std::to_string(c.g))
        .append(", ")
        .append(std::to_string(c.b))
        .append(")");
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int W = 160;
    static constexpr int H = 240;
    static constexpr double DT = 0.125;

    void SetUp() override {
        // Headless picks the offscreen driver itself; the window tests need it from the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::AppFacts::Shared().Reset();
        engine::AppFacts::Shared().SetScreenSize(W, H);
        engine::RegisterEngineComponents();
        std::string error;
        engine::RenderBackendOptions options;
        options.width = W;
        options.height = H;
        options.headless = true;
        auto backend = engine::GlRenderBackend::Create(options, error);
        ASSERT_TRUE(backend) << error;
        renderer = &engine.GetService<engine::Renderer>();
        renderer->SetBackend(std::move(backend));
        Node* cam = Node::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        camera = cam->Add<engine::Camera>();
        camera->backgroundColor = BACKGROUND;
        camera->orthographicSize = H / 20.0f;  // 10 pixels a world unit
    }
    void TearDown() override { engine::AppFacts::Shared().Reset(); }

    // A root canvas over the whole screen, one canvas unit a pixel (or `scale` pixels).
    Node* RootCanvas(int order = 0, float scale = 1.0f) {
        Node* n = Node::Create("Canvas", nullptr, Node::Kind::UI);
        n->Add<engine::Canvas>()->sortingOrder = order;
        n->Add<engine::CanvasScaler>()->SetReferenceResolution({W / scale, H / scale});
        return n;
    }
    // A nested canvas stretched over its parent.
    Node* ChildCanvas(Node* parent, int order, bool overrideSorting) {
        Node* n = Stretched(parent, "Layer");
        auto* c = n->Add<engine::Canvas>();
        c->sortingOrder = order;
        c->overrideSorting = overrideSorting;
        return n;
    }
    Node* Stretched(Node* parent, const std::string& name) {
        Node* n = Node::Create(name, parent, Node::Kind::UI);
        n->GetRect()->SetAnchorMin({0, 0});
        n->GetRect()->SetAnchorMax({1, 1});
        n->GetRect()->SetSizeDelta({0, 0});
        return n;
    }
    // A UI node at (x, y, w, h) in canvas units from its parent's lower-left corner.
    Node* Placed(Node* parent, float x, float y, float w, float h, const std::string& name = "Box") {
        Node* n = Node::Create(name, parent, Node::Kind::UI);
        engine::UIRect* r = n->GetRect();
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({0, 0});
        r->SetPivot({0, 0});
        r->SetAnchoredPosition({x, y});
        r->SetSizeDelta({w, h});
        return n;
    }
    engine::Image* Box(Node* parent, float x, float y, float w, float h, glm::vec4 color) {
        auto* image = Placed(parent, x, y, w, h)->Add<engine::Image>();
        image->SetColor(color);
        return image;
    }

    // Steps one frame (which draws it) and reads it back.
    PixelImage Frame() {
        engine.Step(DT);
        PixelImage image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return image;
    }
    // The pixel whose lower-left corner is (x, y) in pixels from the lower-left corner.
    static Color32 At(const PixelImage& image, int x, int y) { return image.At(x, image.height - 1 - y); }

    test::LogCapture log;
    engine::Engine engine;
    engine::Renderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

// Pixels that differ from the background, as a box in pixels from the lower-left corner.
struct Ink {
    int count = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int Width() const { return count ? maxX - minX + 1 : 0; }
    int Height() const { return count ? maxY - minY + 1 : 0; }
    float CenterX() const { return (minX + maxX + 1) * 0.5f; }
    float CenterY() const { return (minY + maxY + 1) * 0.5f; }
};

inline Ink FindInk(const PixelImage& image, Color32 background, int x0 = 0, int y0 = 0, int x1 = 1 << 30,
                   int y1 = 1 << 30) {
    Ink ink;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            if (Near(image.At(x, image.height - 1 - y), background, 0)) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

}  // namespace hearth::render_test
