#pragma once
// The content packer: turns a game folder (docs/content.md) into the package tree and the
// content-server tree (DESIGN.md §6). Packing the same folder twice gives the same bytes.
// One run at a time; the main thread of the hearth-pack process.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace hearth::pack {

struct PackOptions {
    std::filesystem::path gameDir;
    std::filesystem::path outDir;
    std::string version;  // empty: the "version" of settings.xml
};

// Packs; progress lines go to `out`, problems (each naming the files involved) to `err`. False
// when anything was rejected: nothing is written then, or, for a failure while writing, the
// output is incomplete.
bool Pack(const PackOptions& options, std::ostream& out, std::ostream& err);

} // namespace hearth::pack
