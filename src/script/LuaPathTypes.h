#pragma once
// The path finder's cell position crosses into Lua by value (PathFinding.Position).
#include "engine/PathGrid.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

template <>
struct IsValueType<engine::paths::Position> : std::true_type {};

}  // namespace hearth::lua
