// Component lifecycle order across the scenarios that real components meet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Node.h"

using namespace hearth::engine;

namespace {

std::vector<std::string>* gJournal = nullptr;

// Records each hook as "<name>.<Hook>" and can run an action inside a hook.
class Probe : public Component {
public:
    std::string label = "p";
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onStart;
    void Note(const char* hook) {
        if (gJournal) gJournal->push_back(label + "." + hook);
    }
    void OnCreate() override { Note("Create"); }
    void OnEnable() override { Note("Enable"); }
    void OnStart() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnLateUpdate() override { Note("Late"); }
    void OnDisable() override { Note("Disable"); }
    void OnDestroy() override { Note("Destroy"); }
    void OnPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gJournal = &journal; }
    void TearDown() override { gJournal = nullptr; }
    std::vector<std::string> journal;
    Engine engine;
};

using Strings = std::vector<std::string>;

struct Scenario {
    const char* name;
    std::function<void(Engine&, std::vector<std::string>&)> run;
    Strings expected;
};
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class LifecycleScenarios : public LifecycleTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(LifecycleScenarios, HooksRunInOrder) {
    GetParam().run(engine, journal);
    EXPECT_EQ(journal, GetParam().expected);
}

Probe* MakeProbe(Node* n, const std::string& label) {
    auto p = std::make_unique<Probe>();
    p->label = label;
    return static_cast<Probe*>(n->AddComponent(std::move(p)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleScenarios,
    ::testing::Values(Scenario{"CreatedActive",
                               [](Engine& e, Strings&) {
                                   MakeProbe(Node::Create("n"), "a");
                                   e.Step(0.1);
                                   e.Step(0.1);
                               },
                               {"a.Create", "a.Enable", "a.Start", "a.Update", "a.Late", "a.Update", "a.Late"}},
                      Scenario{"CreatedInactiveThenActivated",
                               [](Engine& e, Strings& j) {
                                   Node* n = Node::Create("n");
                                   n->SetActive(false);
                                   MakeProbe(n, "a");
                                   e.Step(0.1);
                                   j.push_back("--");
                                   n->SetActive(true);
                                   e.Step(0.1);
                               },
                               {"a.Create", "--", "a.Enable", "a.Start", "a.Update", "a.Late"}},
                      Scenario{"DestroyedDuringUpdate",
                               [](Engine& e, Strings& j) {
                                   Node* n = Node::Create("n");
                                   Probe* a = MakeProbe(n, "a");
                                   MakeProbe(n, "b");
                                   a->onUpdate = [](Probe& self) { self.GetNode()->Destroy(); };
                                   e.Step(0.1);
                                   j.push_back("--");
                                   e.Step(0.1);
                               },
                               // b skips its updates once its node is doomed; teardown comes at the end of the frame.
                               {"a.Create", "a.Enable", "b.Create", "b.Enable", "a.Start", "b.Start", "a.Update",
                                "a.Disable", "a.Destroy", "b.Disable", "b.Destroy", "--"}},
                      Scenario{"ParentDeactivatedAndReactivated",
                               [](Engine& e, Strings& j) {
                                   Node* parent = Node::Create("parent");
                                   Node* child = Node::Create("child", parent);
                                   MakeProbe(parent, "p");
                                   MakeProbe(child, "c");
                                   e.Step(0.1);
                                   j.push_back("--");
                                   parent->SetActive(false);
                                   e.Step(0.1);
                                   j.push_back("--");
                                   parent->SetActive(true);
                                   e.Step(0.1);
                               },
                               {"p.Create", "p.Enable", "c.Create", "c.Enable", "p.Start",   "c.Start",   "p.Update",
                                "c.Update", "p.Late",   "c.Late",   "--",       "p.Disable", "c.Disable", "--",
                                "p.Enable", "c.Enable", "p.Update", "c.Update", "p.Late",    "c.Late"}},
                      Scenario{"ComponentAddedDuringUpdate",
                               [](Engine& e, Strings& j) {
                                   Node* n = Node::Create("n");
                                   Probe* a = MakeProbe(n, "a");
                                   a->onUpdate = [](Probe& self) {
                                       if (self.GetNode()->GetComponents().size() == 1) MakeProbe(self.GetNode(), "b");
                                   };
                                   e.Step(0.1);
                                   j.push_back("--");
                                   e.Step(0.1);
                               },
                               // b's creation hooks run at once, its start waits for the next frame.
                               {"a.Create", "a.Enable", "a.Start", "a.Update", "b.Create", "b.Enable", "a.Late", "--",
                                "b.Start", "a.Update", "b.Update", "a.Late", "b.Late"}},
                      Scenario{
                          "DisabledComponentKeepsNodeActive",
                          [](Engine& e, Strings& j) {
                              Node* n = Node::Create("n");
                              Probe* a = MakeProbe(n, "a");
                              a->SetEnabled(false);
                              e.Step(0.1);
                              j.push_back("--");
                              a->SetEnabled(true);
                              e.Step(0.1);
                          },
                          {"a.Create", "a.Enable", "a.Disable", "--", "a.Enable", "a.Start", "a.Update", "a.Late"}},
                      Scenario{"DestroyRequestedTwiceRunsOnDestroyOnce",
                               [](Engine& e, Strings&) {
                                   Node* n = Node::Create("n");
                                   Probe* a = MakeProbe(n, "a");
                                   e.Step(0.1);
                                   a->Destroy();
                                   a->Destroy();
                                   n->Destroy();
                                   e.Step(0.1);
                               },
                               {"a.Create", "a.Enable", "a.Start", "a.Update", "a.Late", "a.Disable", "a.Destroy"}},
                      Scenario{"PauseReachesLiveComponentsOnly",
                               [](Engine& e, Strings&) {
                                   MakeProbe(Node::Create("n"), "a");
                                   Node* off = Node::Create("off");
                                   off->SetActive(false);
                                   MakeProbe(off, "b");
                                   e.SetPaused(true);
                                   e.SetPaused(false);
                               },
                               {"a.Create", "a.Enable", "b.Create", "a.Pause", "a.Resume"}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, StartRunsBeforeFirstUpdateEvenWhenAddedFromStart) {
    Node* n = Node::Create("n");
    Probe* a = MakeProbe(n, "a");
    a->onStart = [](Probe& self) { MakeProbe(self.GetNode(), "b"); };
    engine.Step(0.1);
    Strings expected{"a.Create", "a.Enable", "a.Start",  "b.Create", "b.Enable",
                     "b.Start",  "a.Update", "b.Update", "a.Late",   "b.Late"};
    EXPECT_EQ(journal, expected);
}

TEST_F(LifecycleTest, DestroyedObjectIsGoneForWeakHoldersAtOnce) {
    Node* n = Node::Create("n");
    Node* child = Node::Create("child", n);
    Probe* p = MakeProbe(child, "a");
    InstanceId nodeId = n->GetInstanceID(), childId = child->GetInstanceID(), probeId = p->GetInstanceID();
    WeakRef<Probe> weak(p);
    n->Destroy();
    // Gone for lookups from the moment destruction is requested, freed at the end of the frame.
    EXPECT_EQ(Object::Find(nodeId), nullptr);
    EXPECT_EQ(Object::Find(childId), nullptr);
    EXPECT_EQ(weak.Get(), nullptr);
    engine.Step(0.1);
    EXPECT_EQ(Object::FindIncludingDestroyed(probeId), nullptr);
    EXPECT_TRUE(engine.GetRoots().empty());
    // Ids are never handed out again.
    Node* fresh = Node::Create("fresh");
    EXPECT_GT(fresh->GetInstanceID(), probeId);
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    hearth::test::LogCapture log;
    Node* n = Node::Create("boom");
    Probe* a = MakeProbe(n, "a");
    Probe* b = MakeProbe(n, "b");
    a->onUpdate = [](Probe&) { throw std::runtime_error("bad state"); };
    (void)b;
    engine.Step(0.1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "OnUpdate on \"boom\" failed: bad state"));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "b.Update"), journal.end());
}

TEST_F(LifecycleTest, EngineShutdownTearsDownEverything) {
    Strings local;
    {
        Engine other;
        gJournal = &local;
        Node* n = Node::Create("n");
        MakeProbe(n, "a");
        n->KeepAcrossScenes();
        MakeProbe(Node::Create("m"), "b");
        other.Step(0.1);
        local.clear();
    }
    EXPECT_EQ(local, (Strings{"b.Disable", "b.Destroy", "a.Disable", "a.Destroy"}));
}

}  // namespace
