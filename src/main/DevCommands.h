#pragma once
// The development commands of the hearth executable:
//   hearth serve DIR [--port N] [--faults FILE.json]   a static content server until SIGINT/SIGTERM
//   hearth echo [--port N] [--faults FILE.json]        the echo game server until SIGINT/SIGTERM
//   hearth dev GAMEDIR [run options] [--keep] [--build DIR] [--watch] [--echo-port N]
//                                                       pack, serve on a loopback port, run the host
//                                                       (with the echo server when settings.xml asks)
// They run on the main thread; the servers answer on their own threads.
#include <string>

#include "boot/Launcher.h"

namespace hearth {

struct ServeOptions {
    std::string root;        // the folder to serve
    int port = 8000;         // 0: a free port
    std::string faultsPath;  // fault rules (JSON, dev/ContentServer.h); empty: none
};

struct EchoOptions {
    int port = 9000;         // 0: a free port
    std::string faultsPath;  // faults (JSON, dev/EchoServer.h); empty: none
};

struct DevOptions {
    std::string gameDir;
    std::string buildDir;  // empty: build/dev/<game folder name> in the folder that holds the game
    bool keep = false;     // keep the data folder of the previous run
    bool watch = false;    // repack and update the running host on every edit of the game
    int echoPort = -1;     // the echo server's port; -1: the "echo" element's of settings.xml
    LaunchOptions launch;  // packageDir and dataDir are set by the command
};

// Serves until SIGINT or SIGTERM; 0 then, 1 when the server cannot start, 2 for bad arguments.
int RunServe(const ServeOptions& options);

// Echoes frames until SIGINT or SIGTERM; 0 then, 1 when the port cannot be bound, 2 for bad
// arguments.
int RunEcho(const EchoOptions& options);

// The dev loop; the host's exit code, 1 when packing or serving fails, 2 for bad arguments.
int RunDev(const DevOptions& options);

}  // namespace hearth
