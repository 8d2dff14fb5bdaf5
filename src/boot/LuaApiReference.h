#pragma once
// The Lua API reference (docs/lua-api.md), generated from the registration tables.
#include <string>

namespace hearth {

// The reference as Markdown.
std::string LuaApiReferenceText();
// Writes it to `path` (standard output when empty); the process exit code.
int WriteLuaApiReference(const std::string& path);

}  // namespace hearth
