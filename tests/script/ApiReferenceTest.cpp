// docs/lua-api.md is generated from the registration tables; this keeps the committed copy equal
// to what the tables say. Regenerate with: hearth lua-api docs/lua-api.md (or the lua-api-doc
// build target).
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "boot/LuaApiReference.h"

namespace hearth::script_test {

TEST(ApiReference, CommittedCopyMatchesTheRegistrations) {
    std::filesystem::path doc = std::filesystem::path(HEARTH_FIXTURES).parent_path().parent_path() / "docs/lua-api.md";
    ASSERT_TRUE(std::filesystem::exists(doc)) << doc;
    std::string generated = LuaApiReferenceText();
    EXPECT_TRUE(test::ReadFile(doc) == generated)
        << "docs/lua-api.md is out of date: run `hearth lua-api docs/lua-api.md`";
    // A few fixed points of the surface, in registration order.
    EXPECT_NE(generated.find("| `BundleMode` | C | = 0 |"), std::string::npos);
    EXPECT_LT(generated.find("### `AppConst`"), generated.find("### `Config`"));
    EXPECT_NE(generated.find("`(Engine.Node, string) -> Engine.Node`<br>`(Engine.Transform, string) -> Engine.Node`"),
              std::string::npos);
}

}  // namespace hearth::script_test
