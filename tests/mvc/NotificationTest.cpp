// Notification bodies are read back by type; a wrong type must read as null, never as garbage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/mvc/Notification.h"

namespace {

using hearth::engine::mvc::Notification;

// Shaped like the host's progress body.
struct ProgressData {
    std::string text;
    float progress = 0.0f;
};

TEST(Notification, BodyReadsBackAsItsOwnTypeOnly) {
    Notification progress("UpdateProgress", ProgressData{"Checking", 0.25f}, "step");
    ASSERT_NE(progress.GetBodyAs<ProgressData>(), nullptr);
    EXPECT_EQ(progress.GetBodyAs<ProgressData>()->text, "Checking");
    EXPECT_FLOAT_EQ(progress.GetBodyAs<ProgressData>()->progress, 0.25f);
    EXPECT_EQ(progress.GetName(), "UpdateProgress");
    EXPECT_EQ(progress.GetType(), "step");

    // Mismatches: another type, a related-looking type, no body at all.
    EXPECT_EQ(progress.GetBodyAs<std::string>(), nullptr);
    Notification number("N", 7);
    EXPECT_EQ(number.GetBodyAs<long>(), nullptr);
    EXPECT_EQ(number.GetBodyAs<unsigned>(), nullptr);
    ASSERT_NE(number.GetBodyAs<int>(), nullptr);
    EXPECT_EQ(*number.GetBodyAs<int>(), 7);
    Notification empty("N");
    EXPECT_FALSE(empty.HasBody());
    EXPECT_EQ(empty.GetBodyAs<ProgressData>(), nullptr);
    EXPECT_TRUE(empty.GetType().empty());
}

TEST(Notification, SharedBodyIsTheSenderObject) {
    auto data = std::make_shared<ProgressData>(ProgressData{"Downloading", 0.5f});
    Notification n("UpdateProgress", data);
    auto* held = n.GetBodyAs<std::shared_ptr<ProgressData>>();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get(), data.get());
    EXPECT_EQ(n.GetBodyAs<ProgressData>(), nullptr);
}

}  // namespace
