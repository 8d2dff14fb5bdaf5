#pragma once
// Puts the process-wide constants, configuration and device facts back to their start values
// around each test, so that one test's settings never leak into the next.
#include <gtest/gtest.h>

#include "app/AppConst.h"
#include "app/Config.h"
#include "engine/AppFacts.h"

namespace hearth::test {

inline void ResetAppState() {
    AppConst::OS = "android";
    AppConst::AppVersion.clear();
    AppConst::AppID.clear();
    AppConst::AppChannel.clear();
    AppConst::ConfigURI.clear();
    AppConst::AppBuild = 0;
    AppConst::IsVerify = false;
    AppConst::IsLogger = true;
    AppConst::IsDebug = false;
    AppConst::IsShowSplash = false;
    AppConst::IsMultiLanguage = false;
    Config::Set("");
    engine::AppFacts::Shared().Reset();
}

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAppState(); }
    void TearDown() override { ResetAppState(); }
};

}  // namespace hearth::test
