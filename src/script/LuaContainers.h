#pragma once
// The host's list and dictionary containers as Lua sees them (Engine.List, Engine.Dictionary):
// for calls whose result or argument is a list or a map of untyped values (a worker job's
// arguments, ...). Arrays of typed values keep crossing as 1-based Lua tables; these are for
// what must stay a host object (shared, filled in place). Elements are std::any as the binding
// runtime converts them (nil, booleans, numbers, strings, host objects, Lua values by
// reference). Shared objects; main thread only.
#include <any>
#include <map>
#include <string>
#include <vector>

namespace hearth::lua {

struct List {
    std::vector<std::any> items;
};

// Keys are strings; iteration (Keys) is in key order.
struct Dictionary {
    std::map<std::string, std::any> items;
};

}  // namespace hearth::lua
