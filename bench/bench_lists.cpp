// A virtualized vertical list scrolled at a steady speed: the frame cost with 100,000 entries
// against the same scroll with 100 entries (the cost must not grow with the data), the rebinds
// per frame against the items that moved by the pool's span, and the live objects of both.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRunner.h"
#include "engine/AppFacts.h"
#include "engine/Canvas.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/UIRect.h"
#include "ui/ListComponents.h"
#include "ui/UILayoutVertical.h"

using namespace hearth;
using engine::Node;

namespace {

constexpr int ROWS = 40;          // rows in the window
constexpr float CELL = 50.0f;     // row height, canvas units
constexpr float SPEED = 37.0f;    // canvas units per frame, not a divisor of the row height
constexpr float RANGE = 3000.0f;  // both lists scroll back and forth over the same stretch

const char* ROW = R"({"name": "Row", "rect": {"sizeDelta": [400, 50]}, "components": [{"type": "Image"}],
                      "children": [{"name": "Label", "rect": {}, "components": [{"type": "Text"}]}]})";

struct List {
    engine::Engine engine;
    UILayoutVertical* layout = nullptr;
    engine::UIRect* content = nullptr;
    long calls = 0;
    float y = 0, direction = 1;

    explicit List(int entries) {
        engine::Log::SetConsole(false);
        engine::AppFacts::Shared().Reset();
        engine::RegisterEngineComponents();
        RegisterListComponents();
        Node* canvas = Node::Create("Canvas", nullptr, Node::Kind::UI);
        canvas->Add<engine::Canvas>();
        Node* view = Node::Create("View", canvas, Node::Kind::UI);
        view->GetRect()->SetSizeDelta({400, ROWS * CELL});
        auto* scroll = view->Add<engine::ScrollView>();
        scroll->movementType = engine::ScrollView::MovementType::Unrestricted;
        scroll->inertia = false;
        Node* contentNode = Node::Create("Content", view, Node::Kind::UI);
        scroll->SetContent(contentNode);
        content = contentNode->GetRect();
        layout = contentNode->Add<UILayoutVertical>();
        layout->cellHeight = CELL;
        std::string error;
        layout->SetItemRenderer(engine::NodeTemplate::Parse("Row", ROW, &error));
        layout->onUpdate = [this](Node* item, int index) {
            ++calls;
            item->GetChild(0)->Get<engine::Text>()->SetText(std::to_string(index));
        };
        layout->SetDataCount(entries);
        engine.Step(1.0 / 60);
        engine.Step(1.0 / 60);
    }
    // One frame of the steady scroll, turning at both ends of the stretch.
    void Frame() {
        y += SPEED * direction;
        if (y > RANGE || y < 0) {
            direction = -direction;
            y += 2 * SPEED * direction;
        }
        content->SetAnchoredPosition({0, y});
        engine.Step(1.0 / 60);
    }
};

void ScrollFrames(benchmark::State& state, int entries) {
    List list(entries);
    for (auto _ : state) list.Frame();
}
void FrameOurs(benchmark::State& state) { ScrollFrames(state, 100000); }
void FramePeer(benchmark::State& state) { ScrollFrames(state, 100); }

// Counts reported as manual "times" (1 ns per unit) so the pair line prints their ratio.
void RebindsOurs(benchmark::State& state) {
    List list(100000);
    for (auto _ : state) {
        long before = list.calls;
        list.Frame();
        state.SetIterationTime(static_cast<double>(list.calls - before) * 1e-9 + 1e-12);
    }
}
void RebindsPeer(benchmark::State& state) {
    List list(100000);
    const std::size_t pool = list.layout->PoolSize();
    std::vector<float> last(pool);
    for (std::size_t i = 0; i < pool; ++i) last[i] = list.layout->PoolItem(i)->GetRect()->GetAnchoredPosition().y;
    for (auto _ : state) {
        list.Frame();
        long moved = 0;
        for (std::size_t i = 0; i < pool; ++i) {
            float y = list.layout->PoolItem(i)->GetRect()->GetAnchoredPosition().y;
            // A move is a whole pool span (pool × row height) in one direction.
            if (y != last[i]) moved += static_cast<long>(std::lround(std::abs(y - last[i]) / (CELL * pool)));
            last[i] = y;
        }
        state.SetIterationTime(static_cast<double>(moved) * 1e-9 + 1e-12);
    }
}

void LiveObjects(benchmark::State& state, int entries) {
    for (auto _ : state) {
        std::size_t before = engine::Object::LiveCount();
        List list(entries);
        for (int i = 0; i < 200; ++i) list.Frame();
        state.SetIterationTime(static_cast<double>(engine::Object::LiveCount() - before) * 1e-9);
    }
}
void MemoryOurs(benchmark::State& state) { LiveObjects(state, 100000); }
void MemoryPeer(benchmark::State& state) { LiveObjects(state, 100); }

}  // namespace

BENCHMARK(FrameOurs)->Name("list_scroll_frame_100000_vs_100_entries/ours");
BENCHMARK(FramePeer)->Name("list_scroll_frame_100000_vs_100_entries/peer");
BENCHMARK(RebindsOurs)->Name("list_onupdate_calls_vs_items_moved/ours")->UseManualTime()->Iterations(2000);
BENCHMARK(RebindsPeer)->Name("list_onupdate_calls_vs_items_moved/peer")->UseManualTime()->Iterations(2000);
BENCHMARK(MemoryOurs)->Name("list_live_objects_100000_vs_100_entries/ours")->UseManualTime()->Iterations(1);
BENCHMARK(MemoryPeer)->Name("list_live_objects_100000_vs_100_entries/peer")->UseManualTime()->Iterations(1);

HEARTH_BENCH_MAIN()
