#include "engine/Object.h"

#include <memory>
#include <vector>

namespace hearth::engine {

// Live objects by id in pages of PAGE_SIZE consecutive ids, so that a lookup (Object.h, inline)
// is two loads and no hashing. Ids are handed out in order and never reused: a page whose ids
// have all been handed out and whose objects are all gone is freed for good, and the page table
// grows by one pointer per PAGE_SIZE objects ever made.
struct ObjectRegistry {
    struct Page {
        Object* slots[Object::PAGE_SIZE] = {};
        std::size_t live = 0;
    };
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<Object**> table;  // pages[i]->slots or null: what the inline lookup reads
    std::size_t live = 0;
    InstanceId nextId = 1;

    static ObjectRegistry& Get() {
        static ObjectRegistry registry;
        return registry;
    }

    InstanceId Add(Object* object) {
        InstanceId id = nextId++;
        auto index = static_cast<std::size_t>(id) >> Object::PAGE_BITS;
        if (index >= pages.size()) {
            pages.resize(index + 1);
            table.resize(index + 1, nullptr);
        }
        if (!pages[index]) {
            pages[index] = std::make_unique<Page>();
            table[index] = pages[index]->slots;
        }
        Object::sPages = {table.data(), table.size()};
        Page& page = *pages[index];
        page.slots[static_cast<std::size_t>(id) & (Object::PAGE_SIZE - 1)] = object;
        ++page.live;
        ++live;
        return id;
    }

    void Remove(InstanceId id) {
        auto index = static_cast<std::size_t>(id) >> Object::PAGE_BITS;
        Page& page = *pages[index];
        page.slots[static_cast<std::size_t>(id) & (Object::PAGE_SIZE - 1)] = nullptr;
        --page.live;
        --live;
        // No later id lands in a page once the next id is past its end.
        if (page.live == 0 && static_cast<std::size_t>(nextId) >= (index + 1) * Object::PAGE_SIZE) {
            table[index] = nullptr;
            pages[index].reset();
        }
    }
};

Object::Object() : mId(ObjectRegistry::Get().Add(this)) {}

Object::~Object() { Unregister(); }

void Object::Unregister() {
    if (mRegistered) {
        ObjectRegistry::Get().Remove(mId);
        mRegistered = false;
    }
}

std::size_t Object::LiveCount() { return ObjectRegistry::Get().live; }

}  // namespace hearth::engine
