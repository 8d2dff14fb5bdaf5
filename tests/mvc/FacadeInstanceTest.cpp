// The process-wide facade: one instance, of the derived type asked for, set up through the
// derived controller set-up, safe to create from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/mvc/Command.h"
#include "engine/mvc/Facade.h"
#include "engine/mvc/Mediator.h"

namespace {

using namespace hearth::engine::mvc;

std::atomic<int> gFacadesMade{0};
std::atomic<int> gSetUps{0};
std::vector<std::string> gEvents;

class HelloCommand : public Command {
public:
    void Execute(const Notification& n) override { gEvents.push_back("hello " + n.GetName()); }
};

// Shaped like the host's AppFacade: private constructor, static Instance, commands registered by
// its controller set-up after the base one.
class AppLikeFacade : public Facade {
public:
    static AppLikeFacade& Instance() { return GetInstance<AppLikeFacade>(); }
    bool SetUpSawItself() const { return mSetUpSawItself; }

protected:
    void InitializeController() override {
        Facade::InitializeController();
        ++gSetUps;
        RegisterCommand<HelloCommand>("Splash");
        // Asking for the instance during set-up reaches this facade, not a second one, no deadlock.
        mSetUpSawItself = &Instance() == this && Facade::FindInstance() == this;
    }

private:
    friend class hearth::engine::mvc::Facade;
    AppLikeFacade() { ++gFacadesMade; }
    bool mSetUpSawItself = false;
};

class FailingOnceFacade : public Facade {
public:
    static inline bool sFail = true;
    FailingOnceFacade() { ++gFacadesMade; }

protected:
    void InitializeController() override {
        if (sFail) {
            sFail = false;
            throw std::runtime_error("set-up failed");
        }
    }
};

class CountedMediator : public Mediator {
public:
    static inline int sAlive = 0;
    CountedMediator() : Mediator("Counted") { ++sAlive; }
    ~CountedMediator() override { --sAlive; }
};

class FacadeInstance : public ::testing::Test {
protected:
    void SetUp() override {
        Facade::ResetInstance();
        gFacadesMade = 0;
        gSetUps = 0;
        gEvents.clear();
    }
    void TearDown() override { Facade::ResetInstance(); }
};

TEST_F(FacadeInstance, DerivedFacadeIsMadeOnceAndSetUpByItsOverride) {
    EXPECT_EQ(Facade::FindInstance(), nullptr);
    AppLikeFacade& app = AppLikeFacade::Instance();
    EXPECT_EQ(gFacadesMade, 1);
    EXPECT_EQ(gSetUps, 1);
    EXPECT_TRUE(app.SetUpSawItself());

    EXPECT_EQ(&AppLikeFacade::Instance(), &app);
    EXPECT_EQ(&Facade::GetInstance(), static_cast<Facade*>(&app)) << "the base view of the same facade";
    EXPECT_EQ(Facade::FindInstance(), &app);
    EXPECT_EQ(gFacadesMade, 1);
    EXPECT_EQ(gSetUps, 1);

    ASSERT_TRUE(app.HasCommand("Splash"));
    app.SendNotification("Splash");
    EXPECT_EQ(gEvents, std::vector<std::string>{"hello Splash"});
}

TEST_F(FacadeInstance, AskingForAnotherTypeThanTheExistingOneFails) {
    Facade& base = Facade::GetInstance();
    EXPECT_THROW(AppLikeFacade::Instance(), std::logic_error);
    EXPECT_EQ(Facade::FindInstance(), &base) << "the existing facade is kept";
    EXPECT_EQ(gFacadesMade, 0);
}

TEST_F(FacadeInstance, ConcurrentFirstUseMakesOneFacade) {
    constexpr int THREADS = 8;
    std::latch start(THREADS);
    std::vector<AppLikeFacade*> seen(THREADS, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &AppLikeFacade::Instance();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(gFacadesMade, 1);
    EXPECT_EQ(gSetUps, 1);
    for (AppLikeFacade* facade : seen) EXPECT_EQ(facade, seen[0]);
    EXPECT_TRUE(seen[0]->HasCommand("Splash")) << "every thread got a facade that was fully set up";
}

TEST_F(FacadeInstance, FailedSetUpLeavesNoInstanceBehind) {
    FailingOnceFacade::sFail = true;
    EXPECT_THROW(Facade::GetInstance<FailingOnceFacade>(), std::runtime_error);
    EXPECT_EQ(Facade::FindInstance(), nullptr);
    FailingOnceFacade& facade = Facade::GetInstance<FailingOnceFacade>();
    EXPECT_EQ(Facade::FindInstance(), &facade);
    EXPECT_EQ(gFacadesMade, 2);
}

TEST_F(FacadeInstance, ResetDestroysTheFacadeAndItsMediators) {
    Facade::GetInstance().RegisterMediator(std::make_shared<CountedMediator>());
    Facade::GetInstance().RegisterCommand<HelloCommand>("Splash");
    EXPECT_EQ(CountedMediator::sAlive, 1);

    Facade::ResetInstance();
    EXPECT_EQ(Facade::FindInstance(), nullptr);
    EXPECT_EQ(CountedMediator::sAlive, 0);

    // The next facade starts empty and may be of another type.
    AppLikeFacade& app = AppLikeFacade::Instance();
    EXPECT_FALSE(app.HasMediator("Counted"));
    EXPECT_EQ(gFacadesMade, 1);
    Facade::ResetInstance();
    Facade::ResetInstance();  // nothing left to reset: harmless
}

}  // namespace
