// Frame loop and task resume costs against the plainest loops that do the same calls.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "BenchRunner.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"

using namespace hearth::engine;

namespace {

constexpr int COUNT = 10000;

struct Empty : Component {
    void OnUpdate() override {}
};

// The peer: a plain loop of virtual calls through base pointers to heap objects of the same
// size as the components. Two implementations alternate so that the compiler cannot turn the
// calls into direct ones (it would, with a single implementation in sight).
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
    char payload[sizeof(Empty) - sizeof(void*)];
};
struct PlainA : PlainBase {
    void Update() override { benchmark::ClobberMemory(); }
};
struct PlainB : PlainBase {
    void Update() override { benchmark::ClobberMemory(); }
};

void FrameLoopOurs(benchmark::State& state) {
    Engine engine;
    Node* root = Node::Create("root");
    for (int i = 0; i < COUNT; ++i) root->Add<Empty>();
    engine.Step(0.016);  // runs every OnStart
    for (auto _ : state) engine.Step(0.016);
}

void FrameLoopPeer(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < COUNT; ++i) {
        if (i % 2)
            objects.push_back(std::make_unique<PlainA>());
        else
            objects.push_back(std::make_unique<PlainB>());
    }
    std::vector<PlainBase*> list;
    for (auto& o : objects) list.push_back(o.get());
    for (auto _ : state)
        for (PlainBase* o : list) o->Update();
}

Task Ticker() {
    for (;;) co_await NextFrame();
}

void TaskResumeOurs(benchmark::State& state) {
    Engine engine;
    Node* root = Node::Create("root");
    auto* owner = root->Add<Component>();
    for (int i = 0; i < COUNT; ++i) owner->StartTask(Ticker());
    engine.Step(0.016);
    for (auto _ : state) engine.Step(0.016);
}

void TaskResumePeer(benchmark::State& state) {
    int counter = 0;
    std::vector<std::function<void()>> calls;
    for (int i = 0; i < COUNT; ++i) calls.emplace_back([&counter] { ++counter; });
    for (auto _ : state) {
        for (auto& f : calls) f();
        benchmark::DoNotOptimize(counter);
    }
}

} // namespace

BENCHMARK(FrameLoopOurs)->Name("frame_loop_10k_components/ours");
BENCHMARK(FrameLoopPeer)->Name("frame_loop_10k_components/peer");
BENCHMARK(TaskResumeOurs)->Name("task_resume_10k_next_frame/ours");
BENCHMARK(TaskResumePeer)->Name("task_resume_10k_next_frame/peer");

HEARTH_BENCH_MAIN()
