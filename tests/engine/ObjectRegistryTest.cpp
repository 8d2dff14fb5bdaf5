// The id registry: ids are never reused, a gone object is never found again (whichever page of
// the registry its id lives in, and after that page has been freed), and the live count holds;
// typed lookups and names.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Object.h"

using namespace hearth::engine;

namespace {

struct Plain : Object {};
struct Base : Object {};
struct Derived : Base {};
struct Sibling : Base {};

TEST(ObjectRegistry, IdsAreNeverReusedAndGoneObjectsStayGone) {
    const std::size_t before = Object::LiveCount();
    // Enough objects to span several pages; every other one dies, then whole pages die.
    std::vector<std::unique_ptr<Plain>> objects;
    std::vector<InstanceId> ids;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(std::make_unique<Plain>());
        ids.push_back(objects.back()->GetInstanceID());
        if (i) ASSERT_GT(ids[i], ids[i - 1]);
    }
    for (std::size_t i = 0; i < objects.size(); i += 2) objects[i].reset();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Object::Find(ids[i]), objects[i].get());
    }
    EXPECT_EQ(Object::LiveCount(), before + 1000);

    objects.clear();  // every page of these ids is now empty and behind the next id: freed
    auto later = std::make_unique<Plain>();
    EXPECT_GT(later->GetInstanceID(), ids.back());
    for (InstanceId id : ids) ASSERT_EQ(Object::Find(id), nullptr);
    EXPECT_EQ(Object::Find(later->GetInstanceID()), later.get());
    EXPECT_EQ(Object::LiveCount(), before + 1);

    // Ids that were never handed out, or cannot be ids at all.
    EXPECT_EQ(Object::Find(later->GetInstanceID() + 1), nullptr);
    EXPECT_EQ(Object::Find(later->GetInstanceID() + 1'000'000), nullptr);
    EXPECT_EQ(Object::Find(0), nullptr);
    EXPECT_EQ(Object::Find(-5), nullptr);
}

// A weak reference finds the object as its own class and as any base, never as another class,
// and nothing once the object is gone.
TEST(ObjectRegistry, TypedLookupsFollowTheClassTree) {
    auto derived = std::make_unique<Derived>();
    auto base = std::make_unique<Base>();
    const InstanceId d = derived->GetInstanceID(), b = base->GetInstanceID();
    EXPECT_EQ(Object::FindAs<Derived>(d), derived.get());
    EXPECT_EQ(Object::FindAs<Base>(d), derived.get());
    EXPECT_EQ(Object::FindAs<Object>(d), derived.get());
    EXPECT_EQ(Object::FindAs<Sibling>(d), nullptr);
    EXPECT_EQ(Object::FindAs<Plain>(d), nullptr);
    EXPECT_EQ(Object::FindAs<Base>(b), base.get());
    EXPECT_EQ(Object::FindAs<Derived>(b), nullptr);  // a base is not its derived class
    WeakRef<Base> ref(derived.get());
    EXPECT_EQ(ref.Get(), derived.get());
    derived.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(Object::FindAs<Derived>(d), nullptr);
}

TEST(ObjectRegistry, NamesCanBeSetClearedAndSetAgain) {
    Plain plain;
    EXPECT_EQ(plain.GetName(), "");
    plain.SetName("");
    EXPECT_EQ(plain.GetName(), "");
    plain.SetName("a name longer than the short-string buffer");
    EXPECT_EQ(plain.GetName(), "a name longer than the short-string buffer");
    plain.SetName("");
    EXPECT_EQ(plain.GetName(), "");
    plain.SetName("hero");
    EXPECT_EQ(plain.GetName(), "hero");
    Plain other;
    EXPECT_EQ(other.GetName(), "");  // names are per object
}

}  // namespace
