#pragma once
// The sproto schema compiler: schema text (".sproto") in, the schema binary out, ready for
// Schema::Load and for Lua's core.newproto. hearth-pack runs it over a game's content, so games
// carry no parser at run time.
//
// The text: `#` comments; `.Name { ... }` types holding fields `name tag : type` and nested
// types; `name tag { request T  response T }` protocols, where T is a type name, an inline
// `{ ... }` body, or (response only) `nil` for an empty answer. Field types: integer,
// integer(N) (N decimal digits of fixed point), boolean, string, binary, double, a type name
// (looked up from the innermost enclosing type outwards), and `*` before any of them for an
// array; `*T(field)` reads an array of T as a map keyed by that field, `*T()` a type of two
// fields as a map from the first to the second.
//
// Pure function; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace hearth::sproto {

struct SchemaError {
    std::string file;
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters
    std::string message;

    // "file:line:column: message"
    std::string Text() const;
};

// The schema binary, or nothing with the first problem in `error`.
std::optional<std::string> CompileSchema(std::string_view text, std::string_view file, SchemaError* error);

}  // namespace hearth::sproto
