// "Startup": the managers it names are initialized in a fixed order, then the preload view goes.
#include <gtest/gtest.h>

#include <set>

#include "BootFixture.h"
#include "app/Manager.h"
#include "app/NotiConst.h"
#include "boot/PreloadCommand.h"
#include "boot/PreloadMediator.h"
#include "boot/StartupError.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "script/LuaFunction.h"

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

INSTANTIATE_TEST_SUITE_P(
    Table, StartupOrder,
    ::testing::Values(StartupCase{"All",
                                  {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"},
                                  {"LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager"}},
                      StartupCase{"SomeMissing",
                                  {"AudioManager", "LuaManager", "LangManager"},
                                  {"LangManager", "LuaManager", "AudioManager"}},
                      StartupCase{"None", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Lua host whose "main.lua" does not compile: the error is the game's own, shown over the
// preload view when display is on (dev, or the debug switch), and the other managers still start.
namespace failing {
class LuaManager : public Manager {
public:
    void Initialize() override {
        if (gInitialized) gInitialized->push_back("LuaManager");
        throw lua::LuaError("main.lua:13: ')' expected near '.'");
    }
};
}  // namespace failing

TEST_F(StartupOrder, LuaErrorAtStartIsTheGamesErrorAndShowsWhenAskedTo) {
    struct Case {
        const char* name;
        bool alwaysShown, debug, shown;
    };
    const Case cases[] = {
        {"run", false, false, false},
        {"run with the debug switch", false, true, true},
        {"dev", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Step(DT);
        AddPresent({"LangManager", "AudioManager"});
        Facade().AddManager<failing::LuaManager>();
        auto mediator = std::dynamic_pointer_cast<PreloadMediator>(Facade().RetrieveMediator(PreloadMediator::NAME));
        ASSERT_NE(mediator, nullptr);
        engine::WeakRef<engine::Node> view(mediator->View()->GetNode());
        StartupError::SetAlwaysShown(c.alwaysShown);
        AppConst::IsDebug = c.debug;
        initialized.clear();
        lines.clear();

        Facade().SendNotification(NotiConst::STARTUP);
        AppConst::IsDebug = false;
        StartupError::SetAlwaysShown(false);

        EXPECT_TRUE(StartupError::Occurred());
        EXPECT_EQ(initialized, (std::vector<std::string>{"LangManager", "LuaManager", "AudioManager"}));
        EXPECT_EQ(CountOf("main.lua:13: ')' expected near '.'"), 1) << ::testing::PrintToString(Texts());
        for (const std::string& text : Texts()) EXPECT_EQ(text.find("task"), std::string::npos) << text;
        EXPECT_TRUE(view) << "the preload view stays under the message";
        engine::Node* shown = engine::Node::FindByName("StartupErrorView");
        EXPECT_EQ(shown != nullptr, c.shown);
        if (shown) {
            auto* text = shown->Find("Message")->Get<engine::Text>();
            EXPECT_EQ(text->GetText(), "main.lua:13: ')' expected near '.'");
        }

        // The next start (a restart) begins clean: the message goes, the failure is forgotten.
        Facade().RemoveManagerByName("LuaManager");
        Facade().SendNotification(NotiConst::STARTUP);
        EXPECT_FALSE(StartupError::Occurred());
        engine.Step(DT);
        EXPECT_EQ(engine::Node::FindByName("StartupErrorView"), nullptr);
        PreloadCommand::ShowPreloadView(Facade());  // as the restart does
    }
}

}  // namespace hearth::boot_test
