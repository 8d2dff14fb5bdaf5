#pragma once
// A real engine with the host's first scene loaded and a fresh process-wide facade; records the
// log lines with the frame and the time at which they were written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "boot/HostComponents.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneList.h"
#include "engine/Time.h"
#include "engine/mvc/Facade.h"

namespace hearth::boot_test {

struct Line {
    std::string text;
    long long frame;
    double time;
};

class BootTest : public ::testing::Test {
protected:
    // Exact in binary, so times add up without drift: 8 frames a second.
    static constexpr double DT = 0.125;

    void SetUp() override {
        engine::mvc::Facade::ResetInstance();
        engine::AppFacts::Shared().Reset();
        AppConst::IsShowSplash = false;
        AppConst::IsLogger = true;
        AppConst::AppID.clear();
        engine::RegisterEngineComponents();
        RegisterHostComponents();
        mListener = engine::Log::AddListener([this](engine::LogLevel, std::string_view text) {
            lines.push_back({std::string(text), engine::Time::FrameCount(), engine::Time::Elapsed()});
            if (onLine) onLine(lines.back());
        });
        engine::SceneList::Install(engine, {"FirstScene"});
        ASSERT_TRUE(engine.LoadScene(0));
    }
    void TearDown() override {
        engine::Log::RemoveListener(mListener);
        AppConst::IsShowSplash = false;
        engine::mvc::Facade::ResetInstance();
    }

    // Frame number of the first line with this text, or -1.
    long long FrameOf(const std::string& text) const {
        for (auto& l : lines)
            if (l.text == text) return l.frame;
        return -1;
    }
    int CountOf(const std::string& text) const {
        int n = 0;
        for (auto& l : lines) n += l.text == text;
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (auto& l : lines) out.push_back(l.text);
        return out;
    }
    AppFacade& Facade() { return AppFacade::Instance(); }

    test::LogCapture quiet;  // keeps the console quiet
    engine::Engine engine;
    std::vector<Line> lines;
    std::function<void(const Line&)> onLine;

private:
    int mListener = 0;
};

}  // namespace hearth::boot_test
