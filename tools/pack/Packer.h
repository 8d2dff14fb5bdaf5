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
    // -1: the "port" of settings.xml's "echo" element as it stands. Otherwise the port of the
    // development game server (hearth echo) written into every "echo" element of
    // package/Setting.xml (hearth dev, once its echo server listens).
    int echoPort = -1;
};

// The port of the development game server that a game's settings file asks for: the "port"
// attribute of its "echo" element (`<echo port="9000"/>`; 0: any free port), -1 in `port` when
// there is no such element. False, with the reason naming settings.xml and the line, when the
// file cannot be read or the port is not a whole number from 0 to 65535.
bool ReadEchoPort(const std::filesystem::path& gameDir, int& port, std::string& error);

// Packs; progress lines go to `out`, problems (each naming the files involved) to `err`. False
// when anything was rejected: nothing is written then, or, for a failure while writing, the
// output is incomplete.
bool Pack(const PackOptions& options, std::ostream& out, std::ostream& err);

// Makes `outDir` a packer output folder before anything else is put in it (hearth dev serves its
// server/ before the first pack): creates it and marks it. False, with the reason on `err`, when
// it is a file, or a non-empty folder that is not an earlier output.
bool ClaimOutputFolder(const std::filesystem::path& outDir, std::ostream& err);

}  // namespace hearth::pack
