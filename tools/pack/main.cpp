// hearth-pack GAMEDIR --out DIR [--version V] [--server URL] [--sign KEYFILE]: the content packer (docs/content.md).
#include <iostream>
#include <string>
#include <string_view>

#include "Packer.h"
#include "update/ContentSignature.h"
#include "engine/Spelling.h"

namespace {

// Goes to standard output when asked for with -h and to standard error after a mistake, so a
// script capturing standard output never takes an error for help.
constexpr const char* USAGE = R"(usage: hearth-pack GAMEDIR --out DIR [--version V] [--server URL] [--sign KEYFILE]

Packs a game folder into bundles, manifests, the first-install archive and the content-server
tree (see docs/content.md).

  GAMEDIR        the game folder: settings.xml, assetconfig.txt, content/, lua/, data/
  --out DIR      where to write package/ and server/ (empty, or an earlier hearth-pack output)
  --version V    the application version (default: the "version" of settings.xml)
  --server URL   the content server written into package/Setting.xml and, without a
                 config.txt in the game, into the server configuration (default: the
                 "server" of settings.xml)
  --sign KEYFILE sign the server manifests with this Ed25519 private key (32 raw bytes or
                 PEM) and put its public key into the package as signing.pub
  -h, --help     this text
)";

// Returns the exit code instead of exiting, so that main can report and leave in one statement. 2
// marks a bad command line, apart from the 1 of a failed pack.
int Usage(const std::string& why) {
    std::cerr << "hearth-pack: " << why << "\n\n" << USAGE;
    return 2;
}

}  // namespace

// Parses strictly left to right and stops at the first fault or help request, so Pack runs only
// once the whole line has been accepted. When an option is repeated, the last one wins.
int main(int argc, char** argv) {
    hearth::pack::PackOptions options;
    bool haveGame = false, haveOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << USAGE;
            return 0;
        }
        if (arg == "--sign") {
            if (i + 1 >= argc) return Usage("--sign needs a key file");
            std::string error;
            // The key is read during parsing, so an unreadable one ends the run before any
            // packing. The ++i steps over the value, which would otherwise be taken for the game
            // folder.
            if (!hearth::ContentSignature::ReadPrivateKey(argv[++i], options.signingSeed, error)) return Usage(error);
            continue;
        }
        if (arg == "--out" || arg == "--version" || arg == "--server") {
            // The next argument is taken as it stands, even with a leading dash: "--out -x" writes
            // to a folder named "-x".
            if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
            if (arg == "--out") {
                options.outDir = argv[++i];
                haveOut = true;
            } else if (arg == "--version") {
                options.version = argv[++i];
            } else {
                options.serverUrl = argv[++i];
            }
            continue;
        }
        // Must follow the known options, since it catches whatever else starts with a dash, a lone
        // "-" included.
        if (arg.starts_with("-")) {
            std::string why = "unknown option " + std::string(arg);
            std::string nearest = hearth::engine::NearestOption(arg, {"--out", "--version", "--server", "--help"});
            if (!nearest.empty()) why += " (did you mean " + nearest + "?)";
            return Usage(why);
        }
        if (haveGame) return Usage("one game folder only (got a second: " + std::string(arg) + ")");
        options.gameDir = std::string(arg);
        haveGame = true;
    }
    if (!haveGame) return Usage("no game folder given");
    if (!haveOut) return Usage("no --out folder given");
    return hearth::pack::Pack(options, std::cout, std::cerr) ? 0 : 1;
}
