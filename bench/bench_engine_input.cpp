// Pointer dispatch over a crowded canvas against a plain hit-test loop, and the frame cost of
// layout components that nothing marked dirty against the same nodes without them (every node
// runs a script on both sides, so a frame walks them).
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRunner.h"
#include "engine/AppFacts.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Image.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

constexpr int SIDE = 100;  // 10,000 targets
constexpr float CELL_W = 720.0f / SIDE, CELL_H = 1280.0f / SIDE;

Node* Canvas0() {
    Node* canvas = Node::Create("Canvas", nullptr, Node::Kind::UI);
    canvas->Add<Canvas>();
    canvas->Add<CanvasScaler>();
    canvas->Add<GraphicRaycaster>();
    return canvas;
}

Node* Placed(Node* parent, float x, float y, float w, float h) {
    Node* n = Node::Create("Box", parent, Node::Kind::UI);
    UIRect* r = n->GetRect();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition({x, y});
    r->SetSizeDelta({w, h});
    return n;
}

// The press lands on the first target in hierarchy order: the last one a top-most-first scan
// reaches, for both sides.
const glm::vec2 POINT{CELL_W * 0.5f, CELL_H * 0.5f};

void DispatchOurs(benchmark::State& state) {
    Log::SetConsole(false);
    AppFacts::Shared().Reset();
    Engine engine;
    Node* canvas = Canvas0();
    for (int i = 0; i < SIDE * SIDE; ++i)
        Placed(canvas, (i % SIDE) * CELL_W, (i / SIDE) * CELL_H, CELL_W, CELL_H)->Add<Image>();
    auto* system = Node::Create("EventSystem")->Add<EventSystem>();
    engine.Step(0.016);
    InputEvent down = InputEvent::Pointer(InputEventType::PointerDown, POINT);
    InputEvent up = InputEvent::Pointer(InputEventType::PointerUp, POINT);
    system->Process(down);
    system->Process(up);
    for (auto _ : state) {
        system->Process(down);
        system->Process(up);
        benchmark::DoNotOptimize(system->GetPointer(-1)->pointerCurrentRaycast.depth);
    }
}

void DispatchPeer(benchmark::State& state) {
    std::vector<Rect> rects;  // precomputed world rectangles, top-most first
    for (int i = SIDE * SIDE - 1; i >= 0; --i)
        rects.push_back({(i % SIDE) * CELL_W, (i / SIDE) * CELL_H, CELL_W, CELL_H});
    auto hit = [&](glm::vec2 p) {
        for (std::size_t k = 0; k < rects.size(); ++k)
            if (rects[k].Contains(p)) return static_cast<int>(k);
        return -1;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(hit(POINT));
        benchmark::DoNotOptimize(hit(POINT));
    }
}

constexpr int LAYOUT_GROUPS = 200, LAYOUT_CHILDREN = 9;  // 2,000 nodes

// What a frame does with these nodes on both sides: each node's script moves nothing but runs
// (a frame over a clean layout then costs what its nodes cost, and the layout's share shows).
struct NodeScript : Component {
    void OnUpdate() override { benchmark::ClobberMemory(); }
};

void LayoutScene(bool withLayout) {
    Node* canvas = Canvas0();
    for (int g = 0; g < LAYOUT_GROUPS; ++g) {
        Node* group = Placed(canvas, (g % 20) * 36.0f, (g / 20) * 128.0f, 36, 128);
        group->Add<NodeScript>();
        if (withLayout) group->Add<VerticalLayoutGroup>();
        for (int c = 0; c < LAYOUT_CHILDREN; ++c) {
            Node* child = Placed(group, 0, c * 12.0f, 36, 12);
            child->Add<NodeScript>();
            if (withLayout) child->Add<LayoutElement>()->SetPreferredHeight(12);
        }
    }
}

void StepWithLayout(benchmark::State& state, bool withLayout) {
    Log::SetConsole(false);
    AppFacts::Shared().Reset();
    Engine engine;
    LayoutScene(withLayout);
    for (int i = 0; i < 3; ++i) engine.Step(0.016);  // starts, first layout
    for (auto _ : state) engine.Step(0.016);
}

void LayoutStepOurs(benchmark::State& state) { StepWithLayout(state, true); }
void LayoutStepPeer(benchmark::State& state) { StepWithLayout(state, false); }

}  // namespace

BENCHMARK(DispatchOurs)->Name("dispatch_10000_targets/ours");
BENCHMARK(DispatchPeer)->Name("dispatch_10000_targets/peer");
BENCHMARK(LayoutStepOurs)->Name("step_2000_layout_nodes_clean/ours");
BENCHMARK(LayoutStepPeer)->Name("step_2000_layout_nodes_clean/peer");

HEARTH_BENCH_MAIN()
