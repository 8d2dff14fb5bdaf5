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
    // Empty: the "server" of settings.xml. Otherwise the content server's address (trailing
    // slashes dropped) written into every setting of package/Setting.xml, and the ASSET address
    // of the default server configuration when the game has no config.txt (hearth dev).
    std::string serverUrl;
    // The studio's Ed25519 private seed (32 bytes; ContentSignature::ReadPrivateKey reads a key
    // file), empty for unsigned content. With one, each server manifest gets NAME.sig beside it and
    // the package gets the public key as "signing.pub".
    std::string signingSeed;
};

// Packs; progress lines go to `out`, problems (each naming the files involved) to `err`. False
// when anything was rejected: nothing is written then, or, for a failure while writing, the
// output is incomplete.
bool Pack(const PackOptions& options, std::ostream& out, std::ostream& err);

// Makes `outDir` a packer output folder before anything else is put in it (hearth dev serves its
// server/ before the first pack): creates it and marks it. False, with the reason on `err`, when
// it is a file, or a non-empty folder that is not an earlier output.
bool ClaimOutputFolder(const std::filesystem::path& outDir, std::ostream& err);

}  // namespace hearth::pack
