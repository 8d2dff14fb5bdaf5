#pragma once
// Shared by the tween tests: an engine stepped by hand with a fixed dt, its tween manager, and a
// quiet log that the tests can read.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/TweenManager.h"

namespace hearth::test {

class TweenFixture : public ::testing::Test {
protected:
    void Frames(int count, double dt) {
        for (int i = 0; i < count; ++i) engine.Step(dt);
    }

    // A value tween's setter that records every value it is handed.
    std::function<void(float)> Record(std::vector<float>& into) {
        return [&into](float v) { into.push_back(v); };
    }

    LogCapture log;
    engine::Engine engine;
    engine::TweenManager& tweens = engine::TweenManager::Of(engine);
};

}  // namespace hearth::test
