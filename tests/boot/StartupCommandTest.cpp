// "Startup": the managers it names are initialized in a fixed order, then the preload view goes.
#include <gtest/gtest.h>

#include <set>

#include "BootFixture.h"
#include "app/Manager.h"
#include "app/NotiConst.h"
#include "boot/PreloadMediator.h"

namespace hearth::boot_test {

std::vector<std::string>* gInitialized = nullptr;

// Stand-ins registered under the real managers' class names (the facade keys by plain name).
class Recording : public Manager {
protected:
    void Note(const char* name) {
        if (gInitialized) gInitialized->push_back(name);
        Manager::Initialize();
    }
};
class LangManager : public Recording {
public:
    void Initialize() override { Note("LangManager"); }
};
class AssetManager : public Recording {
public:
    void Initialize() override { Note("AssetManager"); }
};
class LuaManager : public Recording {
public:
    void Initialize() override { Note("LuaManager"); }
};
class NetworkManager : public Recording {
public:
    void Initialize() override { Note("NetworkManager"); }
};
class AudioManager : public Recording {
public:
    void Initialize() override { Note("AudioManager"); }
};

struct StartupCase {
    const char* name;
    std::set<std::string> present;
    std::vector<std::string> initialized;
};

class StartupOrder : public BootTest, public ::testing::WithParamInterface<StartupCase> {
protected:
    void SetUp() override {
        BootTest::SetUp();
        gInitialized = &initialized;
    }
    void TearDown() override {
        gInitialized = nullptr;
        BootTest::TearDown();
    }
    // The real managers that "Preload" made give way to the stand-ins; these are added in
    // reverse of the start-up order: the order must come from the command.
    void AddPresent(const std::set<std::string>& present) {
        for (const char* name : {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"})
            Facade().RemoveManagerByName(name);
        if (present.count("AudioManager")) Facade().AddManager<AudioManager>();
        if (present.count("NetworkManager")) Facade().AddManager<NetworkManager>();
        if (present.count("LuaManager")) Facade().AddManager<LuaManager>();
        if (present.count("AssetManager")) Facade().AddManager<AssetManager>();
        if (present.count("LangManager")) Facade().AddManager<LangManager>();
    }
    std::vector<std::string> initialized;
};

TEST_P(StartupOrder, InitializesInOrderThenRemovesThePreloadView) {
    const StartupCase& c = GetParam();
    engine.Step(DT);
    AddPresent(c.present);
    auto mediator = std::dynamic_pointer_cast<PreloadMediator>(Facade().RetrieveMediator(PreloadMediator::NAME));
    ASSERT_NE(mediator, nullptr);
    engine::WeakRef<engine::Node> view(mediator->View()->GetNode());

    Facade().SendNotification(NotiConst::STARTUP);

    EXPECT_EQ(initialized, c.initialized);
    EXPECT_EQ(CountOf("App Startup..."), 1);
    for (const char* name : {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"}) {
        bool warned = false;
        for (auto& t : Texts()) warned |= t == std::string("Startup: no ") + name + " to initialize";
        EXPECT_EQ(warned, c.present.count(name) == 0) << name;
    }
    EXPECT_FALSE(view);
    EXPECT_FALSE(Facade().HasMediator(PreloadMediator::NAME));
    engine.Step(DT);

    // A second "Startup" finds no preload mediator and goes through without it.
    initialized.clear();
    Facade().SendNotification(NotiConst::STARTUP);
    EXPECT_EQ(initialized, c.initialized);
}

INSTANTIATE_TEST_SUITE_P(Table, StartupOrder, ::testing::Values(
    StartupCase{"All",
                {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"},
                {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"}},
    StartupCase{"SomeMissing",
                {"AudioManager", "LuaManager", "LangManager"},
                {"LangManager", "LuaManager", "AudioManager"}},
    StartupCase{"None", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace hearth::boot_test
