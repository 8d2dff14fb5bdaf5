#include "engine/Object.h"

#include <unordered_map>

namespace hearth::engine {
namespace {
std::unordered_map<InstanceId, Object*>& Registry() {
    static std::unordered_map<InstanceId, Object*> registry;
    return registry;
}
InstanceId gNextId = 1;
} // namespace

Object::Object() : mId(gNextId++) { Registry().emplace(mId, this); }

Object::~Object() { Unregister(); }

void Object::Unregister() {
    if (mRegistered) {
        Registry().erase(mId);
        mRegistered = false;
    }
}

Object* Object::Find(InstanceId id) {
    auto& reg = Registry();
    auto it = reg.find(id);
    if (it == reg.end()) return nullptr;
    return it->second->mDestroyRequested ? nullptr : it->second;
}

Object* Object::FindIncludingDestroyed(InstanceId id) {
    auto& reg = Registry();
    auto it = reg.find(id);
    return it == reg.end() ? nullptr : it->second;
}

std::size_t Object::LiveCount() { return Registry().size(); }

} // namespace hearth::engine
