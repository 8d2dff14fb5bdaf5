#pragma once
// Base of every engine object that weak holders (Lua, callbacks, other components) may refer to.
// Each object gets an instance id that is never reused in the process. The registry maps live
// ids to objects, so a holder that keeps an id finds nothing once the object is destroyed,
// instead of a dangling pointer. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace hearth::engine {

using InstanceId = std::int64_t;

class Object;

// The id registry's page table as the inline lookup reads it (Object.cpp maintains it).
struct ObjectPageTable {
    Object** const* table;  // page index -> the page's slots, or null
    std::size_t count;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    InstanceId GetInstanceID() const { return mId; }
    const std::string& GetName() const { return mName ? *mName : NO_NAME; }
    void SetName(std::string name) {
        if (mName)
            *mName = std::move(name);  // kept even when emptied: a caller may hold GetName()'s reference
        else if (!name.empty())
            mName = std::make_unique<std::string>(std::move(name));
    }

    // True once destruction has been requested (the object may still exist until the end of
    // the frame) or has happened.
    bool IsDestroyed() const { return mDestroyRequested; }

    // The live object with this id, or null when it never existed or is gone. Inline: Lua
    // resolves an id on every call into an engine object.
    // The registry slot carries the destroy request as its low bit, so this reads no object.
    static Object* Find(InstanceId id) {
        const std::uintptr_t bits = SlotBits(id);
        return (bits & DESTROY_REQUESTED_BIT) ? nullptr : reinterpret_cast<Object*>(bits);
    }
    template <class T>
    static T* FindAs(InstanceId id) {
        Object* o = Find(id);
        if (!o) return nullptr;
        // Holders mostly ask for the object's own class: that answer needs no walk of the class
        // tree (dynamic_cast gives the same pointer).
        if (typeid(*o) == typeid(T)) return static_cast<T*>(o);
        return dynamic_cast<T*>(o);
    }
    static std::size_t LiveCount();
    // Engine use: the object with this id even while its destruction is pending.
    static Object* FindIncludingDestroyed(InstanceId id) {
        return reinterpret_cast<Object*>(SlotBits(id) & ~DESTROY_REQUESTED_BIT);
    }

protected:
    friend class Node;
    friend class Engine;
    void MarkDestroyRequested() {
        mDestroyRequested = true;
        if (Object** slot = Slot(mId); slot && *slot == this)
            *slot = reinterpret_cast<Object*>(reinterpret_cast<std::uintptr_t>(this) | DESTROY_REQUESTED_BIT);
    }
    // Removes the id from the registry early (the object stops being findable).
    void Unregister();

private:
    // The registry: live objects by id in pages of 256 consecutive ids (Object.cpp keeps it).
    static constexpr int PAGE_BITS = 8;
    static constexpr std::size_t PAGE_SIZE = std::size_t{1} << PAGE_BITS;
    static inline ObjectPageTable sPages{nullptr, 0};
    static constexpr std::uintptr_t DESTROY_REQUESTED_BIT = 1;  // objects are aligned: bit 0 is free
    static Object** Slot(InstanceId id) {
        auto index = static_cast<std::uint64_t>(id) >> PAGE_BITS;
        if (id <= 0 || index >= sPages.count) return nullptr;
        Object** page = sPages.table[index];
        return page ? &page[static_cast<std::size_t>(id) & (PAGE_SIZE - 1)] : nullptr;
    }
    static std::uintptr_t SlotBits(InstanceId id) {
        Object** slot = Slot(id);
        return slot ? reinterpret_cast<std::uintptr_t>(*slot) : 0;
    }
    friend struct ObjectRegistry;

    static inline const std::string NO_NAME;

    // Frame loops look objects up by id and call their virtual hooks: the flag a lookup reads
    // sits beside the vtable pointer, and the (mostly absent) name is kept out of line, so that a
    // component's own fields start close to the object's first cache line.
    bool mDestroyRequested = false;
    bool mRegistered = true;
    InstanceId mId;
    std::unique_ptr<std::string> mName;
};

// A weak reference by instance id: Get() is null once the object is destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* obj) : mId(obj ? obj->GetInstanceID() : 0) {}
    T* Get() const { return mId ? Object::FindAs<T>(mId) : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    InstanceId Id() const { return mId; }
    void Reset() { mId = 0; }

private:
    InstanceId mId = 0;
};

}  // namespace hearth::engine
