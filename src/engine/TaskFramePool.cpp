// Coroutine frames of tasks: size classes of 8-byte steps up to 1 KiB, carved from 64 KiB slabs
// and recycled through free lists; bigger frames go to the general heap. One pool per thread
// (tasks live on the main thread); a block freed on another thread joins that thread's lists.
//
// 8-byte steps keep the frames of simple tasks (40 bytes) packed without padding. Alignment
// holds: a frame's size is a multiple of its alignment, so a size that is an odd multiple of 8
// means an alignment of 8 at most, and blocks of a size that is a multiple of 16 are carved at
// multiples of 16 from a 16-aligned slab.
#include <cstdlib>
#include <new>

// 1 (the default): frames come from the pool. 0: from the general heap (sanitizer builds).
#ifndef HEARTH_TASK_FRAME_POOL
#define HEARTH_TASK_FRAME_POOL 1
#endif

#include "engine/Task.h"

namespace hearth::engine {
namespace {

constexpr std::size_t STEP = 8;
constexpr std::size_t CLASSES = 128;  // up to 128 * 8 = 1024 bytes
constexpr std::size_t SLAB_ALIGN = 16;
constexpr std::size_t SLAB = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct FramePool {
    FreeBlock* free[CLASSES] = {};
    char* cursor[CLASSES] = {};
    char* end[CLASSES] = {};
    // Slabs are never returned: a frame may still be destroyed during static destruction, after
    // the pool itself would be gone. They are reused for the life of the thread.
    void* Take(std::size_t cls) {
        if (FreeBlock* b = free[cls]) {
            free[cls] = b->next;
            return b;
        }
        std::size_t size = (cls + 1) * STEP;
        // Room left, counted without forming a pointer past the slab (or from null: no slab yet).
        if (static_cast<std::size_t>(end[cls] - cursor[cls]) < size) {
            void* slab = std::aligned_alloc(SLAB_ALIGN, SLAB);
            if (!slab) throw std::bad_alloc();
            cursor[cls] = static_cast<char*>(slab);
            end[cls] = cursor[cls] + SLAB;
        }
        void* block = cursor[cls];
        cursor[cls] += size;
        return block;
    }
    void Give(void* block, std::size_t cls) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = free[cls];
        free[cls] = b;
    }
};

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

}  // namespace

#if HEARTH_TASK_FRAME_POOL
void* Task::promise_type::operator new(std::size_t size) {
    std::size_t cls = (size + STEP - 1) / STEP - 1;
    if (cls >= CLASSES) return ::operator new(size);
    return Pool().Take(cls);
}

void Task::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    std::size_t cls = (size + STEP - 1) / STEP - 1;
    if (cls >= CLASSES) {
        ::operator delete(frame);
        return;
    }
    Pool().Give(frame, cls);
}
#else
// Sanitizer builds: every frame is its own heap block, so AddressSanitizer sees a frame used
// after its task ended or written past its end, which a recycled slab block would hide.
void* Task::promise_type::operator new(std::size_t size) { return ::operator new(size); }
void Task::promise_type::operator delete(void* frame, std::size_t) noexcept { ::operator delete(frame); }
#endif

}  // namespace hearth::engine
