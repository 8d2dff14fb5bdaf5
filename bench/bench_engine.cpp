// Frame loop and task resume costs against the plainest loops that do the same calls: virtual
// calls for the components, bare coroutine-handle resumes for the tasks.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <exception>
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

// The floor of the same work: 10,000 suspended coroutines of the plainest kind (a promise that
// always suspends, frames from the global heap), each resumed once a frame by a loop over their
// handles. It does no scheduling at all: no lists, no stop checks, no frame bookkeeping.
struct PlainCoroutine {
    struct promise_type {
        PlainCoroutine get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

PlainCoroutine PlainTicker(int& counter) {
    for (;;) {
        ++counter;
        co_await std::suspend_always{};
    }
}

void TaskResumePeer(benchmark::State& state) {
    int counter = 0;
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < COUNT; ++i) handles.push_back(PlainTicker(counter).handle);
    for (auto h : handles) h.resume();  // to the first wait, as our tasks are after their start
    for (auto _ : state) {
        for (auto h : handles) h.resume();
        benchmark::DoNotOptimize(counter);
    }
    for (auto h : handles) h.destroy();
}

}  // namespace

BENCHMARK(FrameLoopOurs)->Name("frame_loop_10k_components/ours");
BENCHMARK(FrameLoopPeer)->Name("frame_loop_10k_components/peer");
BENCHMARK(TaskResumeOurs)->Name("task_resume_10k_next_frame/ours");
BENCHMARK(TaskResumePeer)->Name("task_resume_10k_next_frame/peer");

HEARTH_BENCH_MAIN()
