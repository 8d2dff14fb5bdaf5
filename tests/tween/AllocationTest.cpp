// Stepping running tweens allocates nothing: every heap allocation of the test binary is counted
// and a frame full of tweens must allocate no more than an empty frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Sanitizers.h"
#include "TweenFixture.h"
#include "engine/CanvasGroup.h"
#include "engine/Node.h"

// ThreadSanitizer brings its own operator new and delete, which cannot be replaced: there the
// counting is left out and the test skipped.
#define HEARTH_COUNT_ALLOCATIONS (!HEARTH_UNDER_TSAN)

namespace {
std::atomic<long long> gAllocations{0};
}

#if HEARTH_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

using namespace hearth::engine;
using hearth::test::TweenFixture;

namespace {

class AllocationTest : public TweenFixture {
protected:
    long long AllocationsOver(int frames) {
        long long before = gAllocations.load();
        Frames(frames, 1.0 / 60);
        return gAllocations.load() - before;
    }
};

TEST_F(AllocationTest, RunningTweensAllocateNothingPerFrame) {
    if (!HEARTH_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under ThreadSanitizer";
    Frames(2, 1.0 / 60);
    long long empty = AllocationsOver(30);

    float sink = 0;
    Node* ui = Node::Create("Panel", nullptr, Node::Kind::UI);
    auto* group = ui->Add<CanvasGroup>();
    for (int i = 0; i < 500; ++i) {
        tweens.DoValue(0, 1, 100.0, [&sink](float v) { sink += v; }).SetLoops(-1, LoopType::Yoyo);
        tweens.DoLocalMove(*ui->GetTransform(), {5, 5, 0}, 100.0).SetDelay(i % 2 ? 0.2 : 0);
    }
    tweens.DoFade(*group, 0, 100.0);
    tweens.NewSequence()
        .Append(tweens.DoAnchorPos(*ui->GetRect(), {1, 1}, 50.0))
        .AppendCallback([] {})
        .Append(tweens.DoValue(0, 1, 50.0, [&sink](float v) { sink += v; }))
        .SetLoops(-1);
    Frames(2, 1.0 / 60);  // the first frames start them (sequence layout)
    EXPECT_EQ(AllocationsOver(30), empty);
    EXPECT_GT(sink, 0);
}

}  // namespace
