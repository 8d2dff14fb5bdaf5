// The id registry: ids are never reused, a gone object is never found again (whichever page of
// the registry its id lives in, and after that page has been freed), and the live count holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Object.h"

using namespace hearth::engine;

namespace {

struct Plain : Object {};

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

}  // namespace
