/*
 * Gives the asset tests a private temporary folder with a packaged and a writable side, plus
 * static helpers that write real bundles into either. SetUp clears process-wide state and points
 * the shared device facts at the folder before a test body runs; TearDown clears that state again.
 * A test normally writes its bundles first, then makes a manager on a live engine node and reads
 * results back through it. The log capture runs for the whole test, so the order in which bundles
 * open and close can be checked from log lines.
 */
#pragma once
// A packaged data folder and a writable data folder in a temporary folder, the device facts
// pointing at them, a real engine, and helpers that write real bundle files there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/AppConst.h"
#include "app/AppTestSupport.h"
#include "assets/AssetManager.h"
#include "engine/AppFacts.h"
#include "engine/AssetBundleManifest.h"
#include "engine/BundleWriter.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/mvc/Facade.h"

namespace hearth::assets_test {

namespace fs = std::filesystem;
using engine::AssetType;

struct Item {
    std::string path;
    AssetType type = AssetType::TextAsset;
    std::string bytes;
};

class AssetsTest : public ::testing::Test {
protected:
    // The data paths are set before Packaged() and Cache() are asked, so the folders are created
    // inside this test's own temporary folder.
    void SetUp() override {
        test::ResetAppState();
        engine::mvc::Facade::ResetInstance();
        engine::RegisterEngineComponents();
        AppConst::AppVersion = "1.0";
        engine::AppFacts::Shared().SetWritableDataPath(dir.Str() + "/data");
        engine::AppFacts::Shared().SetPackagedDataPath(dir.Str() + "/package");
        fs::create_directories(Packaged());
        fs::create_directories(Cache());
    }
    void TearDown() override {
        // The font code source is static and would outlive the test that set it.
        AssetManager::SetFontCodeSource(nullptr);
        test::ResetAppState();
        engine::mvc::Facade::ResetInstance();
    }

    static std::string Packaged() { return AppConst::AssetsPath(); }
    static std::string Cache() { return AppConst::CachePath(); }

    static void WriteBundle(const std::string& folder, const std::string& name, const std::vector<Item>& items) {
        engine::BundleWriter w;
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // bundle unwritten.
        for (auto& i : items) ASSERT_TRUE(w.Add(i.path, i.type, i.bytes)) << i.path;
        std::string error;
        // Folder and name are joined as they stand, so the folder has to end with a slash.
        ASSERT_TRUE(w.Write(folder + name, &error)) << error;
    }
    // A bundle holding one text asset per path, whose text is the path itself.
    static void WriteTextBundle(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& paths) {
        std::vector<Item> items;
        for (auto& p : paths) items.push_back({p, AssetType::TextAsset, p});
        WriteBundle(folder, name, items);
    }
    static void WriteConfig(const std::string& text, const std::string& folder = Packaged()) {
        WriteBundle(folder, "assetconfig.ab", {{"AssetConfig", AssetType::TextAsset, text}});
    }
    static void WriteManifest(const std::map<std::string, std::vector<std::string>>& deps,
                              const std::string& folder = Packaged()) {
        WriteBundle(folder, "index.ab",
                    {{"AssetBundleManifest", AssetType::Manifest, engine::AssetBundleManifest(deps).ToJson()}});
    }

    // Leaves Initialize to the caller, so a test can act on the manager before it.
    AssetManager* MakeManager() {
        engine::Node* main = engine::Node::Create("Main");
        return main->Add<AssetManager>();
    }
    AssetManager* MakeInitializedManager() {
        AssetManager* m = MakeManager();
        m->Initialize();
        return m;
    }

    // The bundle names of the "Load AssetBundle: " / "Unload AssetBundle: " lines, in order, as
    // "+name" and "-name".
    std::vector<std::string> OpenCloseLog() const {
        std::vector<std::string> out;
        for (auto& t : logs.Texts()) {
            // The prefix is 18 characters long and the rest is a path, cut to its file name: "Load
            // AssetBundle: /tmp/x/ui.ab" gives "+ui.ab". The unload line's rest, after 20
            // characters, is taken unchanged.
            if (t.starts_with("Load AssetBundle: ")) out.push_back("+" + fs::path(t.substr(18)).filename().string());
            if (t.starts_with("Unload AssetBundle: ")) out.push_back("-" + t.substr(20));
        }
        return out;
    }

    // Members are destroyed in reverse order: the engine goes first, while the folder still exists
    // and the log is still being captured.
    test::LogCapture logs;
    test::TempDir dir;
    engine::Engine engine;
};

}  // namespace hearth::assets_test
