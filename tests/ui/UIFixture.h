#pragma once
// A real engine with the UI part of the host's first scene (the "UIRoot" canvas with its scaler
// and five layers, without the start-up component) on a screen of a chosen size.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestSupport.h"
#include "boot/HostComponents.h"
#include "engine/AppFacts.h"
#include "engine/BuiltinResources.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/SceneList.h"
#include "engine/mvc/Facade.h"

namespace hearth::ui_test {

class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::mvc::Facade::ResetInstance();
        engine::AppFacts::Shared().Reset();
        engine::RegisterEngineComponents();
        RegisterHostComponents();
    }
    void TearDown() override {
        engine::AppFacts::Shared().Reset();
        engine::mvc::Facade::ResetInstance();
    }

    void SetScreen(int width, int height) {
        ASSERT_TRUE(engine::AppFacts::Shared().LoadProfileText("{\"screen\": {\"width\": " + std::to_string(width) +
                                                               ", \"height\": " + std::to_string(height) + "}}"));
    }

    // The first scene without the node that carries the start-up component.
    void LoadUIScene() {
        auto text = engine::BuiltinResources::Find("FirstScene");
        ASSERT_TRUE(text);
        nlohmann::json doc = nlohmann::json::parse(*text);
        nlohmann::json nodes = nlohmann::json::array();
        for (auto& n : doc["nodes"]) {
            bool hasMain = false;
            for (auto& c : n.value("components", nlohmann::json::array())) hasMain |= c["type"] == "Main";
            if (!hasMain) nodes.push_back(n);
        }
        doc["nodes"] = nodes;
        ASSERT_TRUE(engine::SceneList::LoadDocument(engine, "FirstScene", doc.dump()));
    }

    test::LogCapture log;
    engine::Engine engine;
};

}  // namespace hearth::ui_test
