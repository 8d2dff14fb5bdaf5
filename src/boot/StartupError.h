#pragma once
// A Lua error while the game starts (running "main.lua" or calling `main`): the game cannot go
// on, so it is a failure that shows. StartupCommand reports it here; the report logs the Lua
// message and traceback as the game's own error line, remembers it for the launcher's exit code
// (EXIT_CODE) and, when on-screen display is wanted (always in `hearth dev`, in `hearth run`
// when AppConst::IsDebug is on), puts "StartupErrorView" with the message over the preload view.
//
// Each start (the first one and every restart's "Startup") begins with Clear: the outcome of the
// latest start is what counts. Process-wide state; main thread only.
#include <string>

namespace hearth {

class StartupError {
public:
    // The process exit code of a run whose latest start failed.
    static constexpr int EXIT_CODE = 3;

    // Logs `message` as an error, records it and shows it when display is on.
    static void Report(const std::string& message);
    // Forgets the last failure and removes its view.
    static void Clear();
    static bool Occurred();
    static const std::string& Message();

    // Shows the message on screen whatever AppConst::IsDebug says (`hearth dev`).
    static void SetAlwaysShown(bool shown);
    // Whether a report puts the message on screen now.
    static bool IsShown();
};

}  // namespace hearth
