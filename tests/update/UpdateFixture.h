#pragma once
// A whole host against a real content server: the update fixture game is packed into a temporary
// folder whose server tree a loopback content server serves, and a real engine boots the first
// scene with the package and a writable data folder of its own. Frames are stepped by hand with
// a fixed dt; between frames the test waits (bounded) for network activity only while requests
// are in flight. Records every log line and every "UpdateProgress" the preload view receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Packer.h"
#include "TestSupport.h"
#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "app/Config.h"
#include "boot/HostComponents.h"
#include "app/NotiConst.h"
#include "app/PreloadViewData.h"
#include "dev/ContentServer.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PackagedData.h"
#include "engine/Preferences.h"
#include "engine/SceneList.h"
#include "engine/Time.h"
#include "engine/mvc/Facade.h"
#include "engine/mvc/Mediator.h"
#include "net/ThreadManager.h"
#include "app/Util.h"
#include "luahost/LuaManager.h"
#include "script/LuaState.h"
#include "update/GameManager.h"

namespace hearth::update_test {

namespace fs = std::filesystem;

inline void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes 0..255 with a twist, so every byte value travels and no two files look alike.
inline std::string BinaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

struct View {
    std::string label;
    float progress;
};

// Records what the preload view is told.
class ProgressRecorder : public engine::mvc::Mediator {
public:
    explicit ProgressRecorder(std::vector<View>* views) : Mediator("ProgressRecorder"), mViews(views) {}
    std::vector<std::string> ListNotificationInterests() const override { return {NotiConst::UPDATE_PROGRESS}; }
    void HandleNotification(const engine::mvc::Notification& n) override {
        if (auto* data = std::any_cast<PreloadViewData>(&n.GetBody())) mViews->push_back({data->label, data->progress});
    }

private:
    std::vector<View>* mViews;
};

// One packed game and its server, shared by the launches of a test.
class UpdateTest : public ::testing::Test {
protected:
    static constexpr double DT = 0.125;  // exact in binary: 3 s is 24 frames

    void SetUp() override {
        // The server serves the packer's output folder (empty until packed); the game's
        // address is its server tree.
        fs::create_directories(OutDir());
        std::string error;
        ASSERT_TRUE(server.Start(OutDir(), 0, error)) << error;
        Pack();
    }
    void TearDown() override {
        Shutdown();
        server.Stop();
    }

    std::string OutDir() const { return (tmp.Path() / "out").string(); }
    std::string ServerDir() const { return OutDir() + "/server"; }
    std::string PackageDir() const { return OutDir() + "/package"; }
    // Where the host finds the package: the folder, or `packageUrl` ("file://...") when set.
    std::string PackageLocation() const { return packageUrl.empty() ? PackageDir() : packageUrl; }
    std::string DataDir() const { return (tmp.Path() / "data").string(); }
    std::string CacheDir(const std::string& version = "1.0.0") const { return DataDir() + "/cache/" + version + "/"; }

    // Packs the fixture game (again), pointing its settings at the server.
    void Pack(const std::string& version = "") {
        pack::PackOptions options;
        options.gameDir = std::string(HEARTH_FIXTURES) + "/update_game";
        options.outDir = OutDir();
        options.version = version;
        options.serverUrl = ServerUrl();
        std::ostringstream out, err;
        ASSERT_TRUE(pack::Pack(options, out, err)) << err.str();
    }

    // Puts a file on the server and lists it in the manifest beside it (replacing its line).
    void Publish(const std::string& folder, const std::string& manifest, const std::string& name,
                 const std::string& bytes) {
        const std::string dir = ServerDir() + "/" + folder + "/";
        fs::create_directories(fs::path(dir + name).parent_path());
        WriteFile(dir + name, bytes);
        SetManifestLine(dir + manifest, name, Util::MD5(bytes) + "|" + std::to_string(bytes.size()));
    }
    static void SetManifestLine(const std::string& path, const std::string& name, const std::string& rest) {
        std::istringstream in(test::ReadFile(path));
        std::string line, text;
        bool replaced = false;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            if (line.substr(0, line.find('|')) == name) {
                line = name + "|" + rest;
                replaced = true;
            }
            text += line + "\n";
        }
        if (!replaced) text += name + "|" + rest + "\n";
        WriteFile(path, text);
    }
    void WriteConfig(const std::string& text, const std::string& version = "1.0.0") {
        WriteFile(ServerDir() + "/" + version + "/config.txt", text);
    }
    std::string ServerUrl() const { return server.BaseUrl() + "/server"; }
    std::string DefaultConfig() const { return "ASSET#" + ServerUrl() + "/\n"; }

    // Boots a new host process on the package and the data folder (kept between launches).
    void Launch() {
        Shutdown();
        views.clear();
        log.clear();
        engine::mvc::Facade::ResetInstance();
        engine::AppFacts& facts = engine::AppFacts::Shared();
        facts.Reset();
        facts.SetWritableDataPath(DataDir());
        facts.SetPackagedDataPath(PackageLocation());
        AppConst::IsVerify = false;
        AppConst::IsLogger = true;
        fs::create_directories(DataDir());
        engine::Preferences::Shared().Open(DataDir());
        engine::PackagedData::Shared().Initialize(PackageLocation());
        engine::RegisterEngineComponents();
        RegisterHostComponents();
        // Lines come from the worker thread too: the frame loop's reads take the same lock.
        mListener = engine::Log::AddListener([this](engine::LogLevel, std::string_view text) {
            std::string line(text);
            {
                std::lock_guard<std::mutex> lock(logMutex);
                log.push_back(line);
            }
            if (onLine) onLine(line);
        });
        host = std::make_unique<engine::Engine>();
        AppFacade::Instance().RegisterMediator(std::make_shared<ProgressRecorder>(&views));
        engine::SceneList::Install(*host, {"FirstScene"});
        ASSERT_TRUE(host->LoadScene(0));
    }
    void Shutdown() {
        if (!host) return;
        host->Clear();
        host.reset();
        engine::Log::RemoveListener(mListener);
        engine::Preferences::Shared().Save();
        engine::mvc::Facade::ResetInstance();
        onLine = nullptr;
    }

    // Steps frames until `done` holds or `frames` have passed; true when it held.
    bool StepUntil(const std::function<bool()>& done, int frames = 4000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            host->Step(DT);
            host->WaitBetweenFrames(0.05);  // as a headless run does
        }
        return done();
    }
    bool StepUntilLine(const std::string& fragment, int frames = 4000) {
        return StepUntil([&] { return Has(fragment); }, frames);
    }
    void Steps(int frames) {
        StepUntil([] { return false; }, frames);
    }

    bool Has(const std::string& fragment) const { return Count(fragment) > 0; }
    int Count(const std::string& fragment) const {
        std::lock_guard<std::mutex> lock(logMutex);
        int n = 0;
        for (const std::string& line : log) n += line.find(fragment) != std::string::npos;
        return n;
    }
    // Index of the first line with `fragment`, or -1.
    long Index(const std::string& fragment) const {
        std::lock_guard<std::mutex> lock(logMutex);
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].find(fragment) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const View& v : views)
            if (out.empty() || out.back() != v.label) out.push_back(v.label);
        return out;
    }
    // Downloads still lying in the cache folder's temporary files.
    int TempFiles() const {
        int n = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(CacheDir(), ec))
            n += entry.path().filename().string().starts_with(GameManager::DOWNLOAD_TEMP_PREFIX);
        return n;
    }
    static const std::string& Lang(int i) { return GameManager::LANG[static_cast<std::size_t>(i)]; }

    test::TempDir tmp;
    test::LogCapture quiet;
    dev::ContentServer server;
    std::unique_ptr<engine::Engine> host;
    std::vector<std::string> log;  // every log line; read under logMutex while the host runs
    mutable std::mutex logMutex;
    std::vector<View> views;
    std::function<void(const std::string&)> onLine;
    std::string packageUrl;

private:
    int mListener = 0;
};

}  // namespace hearth::update_test
