#pragma once
// "Splash": creates and initializes the layer manager, then sends "Preload" at once, or, with
// AppConst::IsShowSplash on, after the splash view has faded in (0.5 s), stayed (to 2 s) and faded
// out (to 2.5 s). Main thread only; a new command per notification.
#include "engine/mvc/Command.h"

namespace hearth {

class SplashCommand : public engine::mvc::Command {
public:
    static constexpr double FADE_SECONDS = 0.5;
    static constexpr double FADE_OUT_DELAY = 2.0;

    void Execute(const engine::mvc::Notification& notification) override;
    // Shows "SplashView" under the UI root and sends "Preload" once it has faded out. When the
    // view cannot be shown, "Preload" follows at once, so start-up never stalls on decoration.
    void ShowSplash();
};

}  // namespace hearth
