// Commands and mediators: what is delivered to whom, when, and what survives changes made while
// a notification is being delivered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/mvc/Command.h"
#include "engine/mvc/Facade.h"
#include "engine/mvc/Mediator.h"
#include "support/TestSupport.h"

namespace {

using namespace hearth::engine::mvc;

// What receivers did, in order; cleared per test.
std::vector<std::string> gEvents;
int gCommandsMade = 0;

std::string Describe(const Notification& n) {
    std::string body = "-";
    if (auto* i = n.GetBodyAs<int>()) body = std::to_string(*i);
    return n.GetName() + "|" + body + "|" + n.GetType();
}

// Records each notification and whether this instance had run before (it never should).
class RecordingCommand : public Command {
public:
    RecordingCommand() { ++gCommandsMade; }
    void Execute(const Notification& n) override {
        gEvents.push_back("cmd " + Describe(n) + (mRuns++ ? " reused" : ""));
    }

private:
    int mRuns = 0;
};

class OtherCommand : public Command {
public:
    void Execute(const Notification& n) override { gEvents.push_back("other " + n.GetName()); }
};

// Sends "Inner" from inside its own execution.
class NestingCommand : public Command {
public:
    void Execute(const Notification&) override {
        gEvents.push_back("outer begin");
        SendNotification("Inner");
        gEvents.push_back("outer end");
    }
};

class ThrowingCommand : public Command {
public:
    void Execute(const Notification&) override { throw std::runtime_error("command failed"); }
};

// A mediator whose reaction to a notification is set by the test.
class ScriptedMediator : public Mediator {
public:
    ScriptedMediator(std::string name, std::vector<std::string> interests, bool* destroyed = nullptr)
        : Mediator(std::move(name)), mInterests(std::move(interests)), mDestroyed(destroyed) {}
    ~ScriptedMediator() override {
        if (mDestroyed) *mDestroyed = true;
    }
    std::vector<std::string> ListNotificationInterests() const override { return mInterests; }
    void HandleNotification(const Notification& n) override {
        gEvents.push_back(GetMediatorName() + " " + Describe(n));
        if (onHandle) onHandle(n);
    }
    void OnRegister() override { gEvents.push_back(GetMediatorName() + " registered"); }
    void OnRemove() override { gEvents.push_back(GetMediatorName() + " removed"); }

    std::function<void(const Notification&)> onHandle;

private:
    std::vector<std::string> mInterests;
    bool* mDestroyed;
};

class FacadeDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        Facade::ResetInstance();
        gEvents.clear();
        gCommandsMade = 0;
    }
    void TearDown() override { Facade::ResetInstance(); }

    static Facade& F() { return Facade::GetInstance(); }
    static std::shared_ptr<ScriptedMediator> AddMediator(std::string name, std::vector<std::string> interests,
                                                         bool* destroyed = nullptr) {
        auto m = std::make_shared<ScriptedMediator>(std::move(name), std::move(interests), destroyed);
        EXPECT_TRUE(F().RegisterMediator(m));
        return m;
    }
    using Events = std::vector<std::string>;
};

TEST_F(FacadeDelivery, EachNotificationRunsAFreshCommandInsideTheSendingCall) {
    F().RegisterCommand<RecordingCommand>("Go");
    EXPECT_TRUE(F().HasCommand("Go"));
    EXPECT_EQ(gCommandsMade, 0) << "registering must not make a command";

    F().SendNotification("Go");
    EXPECT_EQ(gEvents, Events{"cmd Go|-|"}) << "executed before SendNotification returned";
    F().SendNotification("Go");
    F().SendNotification("Go");
    EXPECT_EQ(gCommandsMade, 3);
    EXPECT_EQ(gEvents, (Events{"cmd Go|-|", "cmd Go|-|", "cmd Go|-|"}));

    F().SendNotification("Unregistered");
    EXPECT_EQ(gCommandsMade, 3);
}

TEST_F(FacadeDelivery, NotificationSentFromACommandCompletesBeforeItContinues) {
    F().RegisterCommand<NestingCommand>("Outer");
    F().RegisterCommand<OtherCommand>("Inner");
    AddMediator("Watcher", {"Inner"});
    gEvents.clear();
    F().SendNotification("Outer");
    EXPECT_EQ(gEvents, (Events{"outer begin", "other Inner", "Watcher Inner|-|", "outer end"}));
}

TEST_F(FacadeDelivery, EverySendFormCarriesNameBodyAndType) {
    struct Case {
        const char* form;
        std::function<void(Facade&)> send;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"name", [](Facade& f) { f.SendNotification("Go"); }, "Go|-|"},
        {"name, body", [](Facade& f) { f.SendNotification("Go", 42); }, "Go|42|"},
        {"name, body, type", [](Facade& f) { f.SendNotification("Go", 42, "kind"); }, "Go|42|kind"},
        {"name, no body, type", [](Facade& f) { f.SendNotification("Go", {}, "kind"); }, "Go|-|kind"},
    };
    F().RegisterCommand<RecordingCommand>("Go");
    AddMediator("M", {"Go"});
    for (const Case& c : cases) {
        gEvents.clear();
        c.send(F());
        EXPECT_EQ(gEvents, (Events{"cmd " + c.expected, "M " + c.expected})) << c.form;
    }
}

TEST_F(FacadeDelivery, MediatorsReceiveOnlyTheirInterestsInSubscriptionOrder) {
    F().RegisterCommand<OtherCommand>("B");
    AddMediator("M1", {"A", "B", "A"});  // a repeated interest still means one delivery
    AddMediator("M2", {"B"});
    AddMediator("Deaf", {});
    gEvents.clear();

    for (const char* name : {"A", "B", "C"}) F().SendNotification(name);
    EXPECT_EQ(gEvents, (Events{"M1 A|-|", "other B", "M1 B|-|", "M2 B|-|"}));
}

TEST_F(FacadeDelivery, MediatorsAreRegisteredRetrievedAndRemovedByName) {
    hearth::test::LogCapture log;
    bool destroyed = false;
    auto m = AddMediator("Preload", {"Progress"}, &destroyed);
    EXPECT_TRUE(F().HasMediator("Preload"));
    EXPECT_EQ(F().RetrieveMediator("Preload"), m);
    EXPECT_EQ(gEvents, Events{"Preload registered"});

    // A second mediator of the same name is refused; the first stays and is not disturbed.
    auto twin = std::make_shared<ScriptedMediator>("Preload", std::vector<std::string>{"Progress"});
    EXPECT_FALSE(F().RegisterMediator(twin));
    EXPECT_TRUE(log.Contains(hearth::engine::LogLevel::Warn, "Preload"));
    EXPECT_EQ(F().RetrieveMediator("Preload"), m);
    F().SendNotification("Progress");
    EXPECT_EQ(gEvents, (Events{"Preload registered", "Preload Progress|-|"}));

    gEvents.clear();
    auto removed = F().RemoveMediator("Preload");
    EXPECT_EQ(removed, m);
    EXPECT_EQ(gEvents, Events{"Preload removed"});
    EXPECT_FALSE(F().HasMediator("Preload"));
    EXPECT_EQ(F().RetrieveMediator("Preload"), nullptr);
    F().SendNotification("Progress");
    EXPECT_EQ(gEvents, Events{"Preload removed"}) << "unsubscribed on removal";

    EXPECT_EQ(F().RemoveMediator("Preload"), nullptr);
    EXPECT_EQ(F().RemoveMediator("Never"), nullptr);
    m.reset();
    removed.reset();
    EXPECT_TRUE(destroyed) << "the facade keeps no reference after removal";

    // The name is free again (a restart registers a new one the same way).
    AddMediator("Preload", {"Progress"});
    gEvents.clear();
    F().SendNotification("Progress");
    EXPECT_EQ(gEvents, Events{"Preload Progress|-|"});
}

TEST_F(FacadeDelivery, RemovedOrReplacedCommandsStopRunning) {
    F().RegisterCommand<RecordingCommand>("Go");
    F().RegisterCommand<OtherCommand>("Go");
    F().SendNotification("Go");
    EXPECT_EQ(gEvents, Events{"other Go"}) << "re-registering replaces, it does not add";
    EXPECT_EQ(gCommandsMade, 0);

    F().RemoveCommand("Go");
    EXPECT_FALSE(F().HasCommand("Go"));
    F().SendNotification("Go");
    EXPECT_EQ(gEvents, Events{"other Go"});
    F().RemoveCommand("Go");  // removing twice is harmless
}

TEST_F(FacadeDelivery, ChangesDuringDeliveryApplyToTheRestOfIt) {
    auto first = AddMediator("First", {"X"});
    AddMediator("Second", {"X"});
    AddMediator("Third", {"X"});
    F().RegisterCommand<RecordingCommand>("X");  // subscribed after the three mediators
    first->onHandle = [](const Notification&) {
        F().RemoveMediator("Second");
        F().RemoveCommand("X");
        AddMediator("Late", {"X"});
    };
    gEvents.clear();

    F().SendNotification("X");
    EXPECT_EQ(gEvents, (Events{"First X|-|", "Second removed", "Late registered", "Third X|-|"}))
        << "removed ones miss the rest of the delivery, added ones wait for the next";
    EXPECT_EQ(gCommandsMade, 0);

    first->onHandle = nullptr;
    gEvents.clear();
    F().SendNotification("X");
    EXPECT_EQ(gEvents, (Events{"First X|-|", "Third X|-|", "Late X|-|"}));
}

TEST_F(FacadeDelivery, MediatorRemovingItselfStaysAliveUntilItsHandlerReturns) {
    bool destroyed = false;
    bool destroyedInsideHandler = true;
    auto self = AddMediator("Once", {"X"}, &destroyed);
    AddMediator("After", {"X"});
    self->onHandle = [&](const Notification&) {
        F().RemoveMediator("Once");  // result dropped: only the delivery still holds it
        destroyedInsideHandler = destroyed;
    };
    self.reset();
    gEvents.clear();

    F().SendNotification("X");
    EXPECT_FALSE(destroyedInsideHandler);
    EXPECT_TRUE(destroyed) << "released once the delivery is over";
    EXPECT_EQ(gEvents, (Events{"Once X|-|", "Once removed", "After X|-|"}));
}

TEST_F(FacadeDelivery, ThrowingCommandEndsThatNotificationOnly) {
    F().RegisterCommand<ThrowingCommand>("Boom");
    AddMediator("Later", {"Boom", "Fine"});
    gEvents.clear();

    EXPECT_THROW(F().SendNotification("Boom"), std::runtime_error);
    EXPECT_TRUE(gEvents.empty()) << "receivers after the failing command are not reached";

    F().RegisterCommand<RecordingCommand>("Fine");
    F().SendNotification("Fine");
    EXPECT_EQ(gEvents, (Events{"Later Fine|-|", "cmd Fine|-|"})) << "the facade works on afterwards";
    EXPECT_THROW(F().SendNotification("Boom"), std::runtime_error) << "the command stays registered";
}

// The host's start-up shape: a command shows a view and registers its mediator, progress
// notifications update the view through it, a last command retrieves it and takes it down.
struct ProgressView {
    std::string text;
    bool shown = true;
};
ProgressView gView;

struct ProgressData {
    std::string text;
};

class ViewMediator : public Mediator {
public:
    static constexpr const char* NAME = "ViewMediator";
    explicit ViewMediator(ProgressView* view) : Mediator(NAME, view) {}
    std::vector<std::string> ListNotificationInterests() const override { return {"Progress"}; }
    void HandleNotification(const Notification& n) override {
        if (auto* data = n.GetBodyAs<ProgressData>()) GetViewComponentAs<ProgressView>()->text = data->text;
    }
};

class ShowCommand : public Command {
public:
    void Execute(const Notification&) override {
        gView = ProgressView{};
        GetFacade().RegisterMediator(std::make_shared<ViewMediator>(&gView));
        SendNotification("Progress", ProgressData{"starting"});
    }
};

class FinishCommand : public Command {
public:
    void Execute(const Notification&) override {
        auto mediator = GetFacade().RetrieveMediator(ViewMediator::NAME);
        EXPECT_EQ(mediator->GetViewComponentAs<ProgressData>(), nullptr) << "wrong type reads as null";
        mediator->GetViewComponentAs<ProgressView>()->shown = false;
        GetFacade().RemoveMediator(ViewMediator::NAME);
    }
};

TEST_F(FacadeDelivery, CommandsAndMediatorsWorkThroughTheFacadeTheyReach) {
    F().RegisterCommand<ShowCommand>("Show");
    F().RegisterCommand<FinishCommand>("Finish");

    F().SendNotification("Show");
    ASSERT_TRUE(F().HasMediator(ViewMediator::NAME));
    EXPECT_EQ(gView.text, "starting");
    F().SendNotification("Progress", ProgressData{"50%"});
    EXPECT_EQ(gView.text, "50%");
    F().SendNotification("Progress", std::string("not progress data"));
    EXPECT_EQ(gView.text, "50%");

    F().SendNotification("Finish");
    EXPECT_FALSE(gView.shown);
    EXPECT_FALSE(F().HasMediator(ViewMediator::NAME));
    F().SendNotification("Progress", ProgressData{"late"});
    EXPECT_EQ(gView.text, "50%");
}

TEST(FacadeNotifier, ReachingTheFacadeWithoutOneIsAnError) {
    Facade::ResetInstance();
    ScriptedMediator orphan("Orphan", {});
    EXPECT_THROW(orphan.GetFacade(), std::logic_error);
    EXPECT_THROW(orphan.SendNotification("X"), std::logic_error);
    EXPECT_EQ(Facade::FindInstance(), nullptr) << "looking must not create one";
}

}  // namespace
