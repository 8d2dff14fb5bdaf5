// The classes and members Lua can reach, held against the checked-in list
// tests/script/bound-classes.txt: a class or member that goes missing, or a member list whose
// order changes, fails here. The list holds what must stay; the registrations may hold more.
// Adding a binding means adding its line (or its members) to the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "boot/Binders.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::script_test {
namespace {

struct Expected {
    int line;
    std::string name;
    std::vector<std::string> members;
};

// "Class: member member ..." lines; "#" starts a comment line.
std::vector<Expected> ReadList(const std::string& text) {
    std::vector<Expected> out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        Expected e;
        e.line = number;
        auto colon = line.find(':');
        e.name = line.substr(0, colon);
        if (colon != std::string::npos) {
            std::istringstream members(line.substr(colon + 1));
            for (std::string m; members >> m;) e.members.push_back(m);
        }
        out.push_back(std::move(e));
    }
    return out;
}

TEST(BoundClasses, EveryListedClassAndMemberIsRegisteredInOrder) {
    const auto path = std::filesystem::path(HEARTH_FIXTURES).parent_path() / "script" / "bound-classes.txt";
    const std::vector<Expected> expected = ReadList(test::ReadFile(path));
    ASSERT_GT(expected.size(), 50u) << path;

    InstallBinders();
    lua::Registry registry;
    lua::RegisterAllBindings(registry);
    for (const Expected& e : expected) {
        SCOPED_TRACE("bound-classes.txt line " + std::to_string(e.line) + ": " + e.name);
        const lua::ClassRecord* record = registry.Find(e.name);
        ASSERT_NE(record, nullptr) << e.name << " is not registered";
        // Each listed member, in the listed order, among the registered ones.
        std::size_t at = 0;
        for (const std::string& member : e.members) {
            std::size_t found = at;
            while (found < record->members.size() && record->members[found].name != member) ++found;
            if (found == record->members.size()) {
                bool anywhere = false;
                for (const auto& m : record->members) anywhere |= m.name == member;
                ADD_FAILURE() << e.name << "." << member << (anywhere ? " is out of order" : " is not registered");
                continue;
            }
            at = found + 1;
        }
    }
}

// The list's own shape: one line per class, no member twice (a copy-paste slip would hide a
// missing member behind its twin).
TEST(BoundClasses, TheListNamesEachClassOnceAndEachMemberOnce) {
    const auto path = std::filesystem::path(HEARTH_FIXTURES).parent_path() / "script" / "bound-classes.txt";
    std::map<std::string, int> seen;
    for (const Expected& e : ReadList(test::ReadFile(path))) {
        EXPECT_EQ(seen.count(e.name), 0u) << e.name << " on lines " << seen[e.name] << " and " << e.line;
        seen[e.name] = e.line;
        std::map<std::string, int> members;
        for (const std::string& m : e.members) EXPECT_EQ(members[m]++, 0) << e.name << "." << m << " twice";
    }
}

}  // namespace
}  // namespace hearth::script_test
