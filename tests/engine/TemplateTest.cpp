// Node templates, scenes and built-in resources: building, field checks, bad input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/BuiltinResources.h"
#include "engine/ComponentFields.h"
#include "engine/Engine.h"
#include "engine/NodeTemplate.h"
#include "engine/SceneList.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

// Runs JSON documents through the template and scene loaders and inspects the nodes, log lines and
// counters that come out. Gauge is a probe component whose callbacks bump two file-level counters,
// which shows how many were created and whether references were already resolved at enable time.
// The fixture registers Gauge for the suite, zeroes the counters before each test and holds a new
// engine per test. Bad templates may fail at parsing or at instantiation, and one parameterized
// test puts both outcomes through the same checks.
int gCreated = 0;
int gEnabledSawTarget = 0;

struct Gauge : Component {
    float level = 0;
    glm::vec4 color{1.0f};
    std::string label;
    bool vertical = false;
    WeakRef<Node> target;
    void OnCreate() override { ++gCreated; }
    void OnEnable() override {
        // Enabling without a target is not counted, so the counter proves order: it rises only if
        // references are resolved before OnEnable runs.
        if (target.Get()) ++gEnabledSawTarget;
    }
};

class TemplateTest : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, and TemplateBadInput inherits it, so a full run
    // registers the same names twice in one process. Registration has to tolerate that.
    static void SetUpTestSuite() {
        RegisterEngineComponents();
        ComponentRegistry::Register<Gauge>("Gauge", {
                                                        fields::Member("level", &Gauge::level),
                                                        fields::Member("color", &Gauge::color),
                                                        fields::Member("label", &Gauge::label),
                                                        fields::Member("vertical", &Gauge::vertical),
                                                        fields::NodeRef("target", &Gauge::target),
                                                    });
    }
    // The counters are globals and outlive a fixture, so exact counts such as gCreated == 2 hold
    // only if each test starts from zero.
    void SetUp() override {
        gCreated = 0;
        gEnabledSawTarget = 0;
    }
    // The fixed name "Sample" is what the bad-input test looks for in messages. The error is
    // copied on success too, so text from an earlier call cannot linger in lastError.
    std::shared_ptr<NodeTemplate> Parse(const std::string& text) {
        std::string error;
        auto t = NodeTemplate::Parse("Sample", text, &error);
        lastError = error;
        return t;
    }
    Engine engine;
    std::string lastError;
};

// The target path "Bar/Fill" is relative to the node holding the Gauge and points at a node that
// appears later in the document, so it can only be resolved once the children exist.
const char* SAMPLE = R"({
  "name": "Panel", "tag": "Panels", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
  "components": [{"type": "Gauge", "level": 0.5, "color": [1, 0, 0], "label": "hp", "target": "Bar/Fill"}],
  "children": [
    {"name": "Bar", "active": false, "rect": {"sizeDelta": [200, 20], "anchoredPosition": [0, -30]},
     "children": [{"name": "Fill", "components": [{"type": "Gauge", "enabled": false, "vertical": true}]}]},
    {"name": "World", "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]}}
  ]
})";

TEST_F(TemplateTest, InstantiateBuildsTheWholeTreeWithFieldsAndReferences) {
    auto t = Parse(SAMPLE);
    ASSERT_TRUE(t) << lastError;
    Node* parent = Node::Create("Layer", nullptr, Node::Kind::UI);
    parent->GetRect()->SetSizeDelta({720, 1280});
    Node* panel = t->Instantiate(parent);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), parent);
    EXPECT_EQ(panel->GetTag(), "Panels");
    // The anchors span the full parent width and sizeDelta is added to that: 720 * (1 - 0) - 20 =
    // 700.
    EXPECT_EQ(panel->GetRect()->GetRect().width, 700);
    auto* g = panel->Get<Gauge>();
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->level, 0.5f);
    // The document gives three numbers for a four-part color; the alpha ends up as 1.
    EXPECT_EQ(g->color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(g->label, "hp");
    // Find has to reach through Bar although Bar is inactive.
    Node* fill = panel->Find("Bar/Fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(g->target.Get(), fill);
    EXPECT_FALSE(panel->Find("Bar")->IsActiveSelf());
    // Fill carries no "active" key of its own; it is inactive in the hierarchy because Bar is.
    EXPECT_FALSE(fill->IsActiveInHierarchy());
    EXPECT_FALSE(fill->Get<Gauge>()->IsEnabled());
    EXPECT_TRUE(fill->Get<Gauge>()->vertical);
    EXPECT_FALSE(panel->Find("World")->IsUI());
    EXPECT_EQ(panel->Find("World")->GetTransform()->GetLocalScale(), glm::vec3(2));
    // Both components were created; the live one saw its resolved reference when enabled.
    EXPECT_EQ(gCreated, 2);
    // Only the panel's Gauge counts here. The one on Fill is disabled, sits under an inactive node
    // and has no target.
    EXPECT_EQ(gEnabledSawTarget, 1);
    // A second instance is independent.
    Node* again = t->Instantiate(parent);
    EXPECT_NE(again, panel);
    // The path is resolved inside the new copy; a reference shared through the template would
    // still point at the first panel's Fill.
    EXPECT_EQ(again->Get<Gauge>()->target.Get(), again->Find("Bar/Fill"));
}

struct BadCase {
    const char* name;
    const char* text;
    const char* error;  // fragment of the error message
};
// GoogleTest finds this overload by argument-dependent lookup; without it a failing parameter is
// printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class TemplateBadInput : public TemplateTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(TemplateBadInput, IsRejectedWithThePlaceAndBuildsNothing) {
    // Taken after the fixture has built its engine, so the later comparison covers just what this
    // test created.
    std::size_t before = Object::LiveCount();
    auto t = Parse(GetParam().text);
    // A null result means Parse has already filled lastError. Otherwise the error comes from the
    // log of Instantiate and replaces lastError, so the checks below serve both stages.
    if (t) {
        // Field values are checked while building: the instance fails whole.
        hearth::test::LogCapture log;
        EXPECT_EQ(t->Instantiate(), nullptr);
        // Must be fatal: with no captured line, the index below would read past the end.
        ASSERT_EQ(log.Lines().size(), 1u);
        lastError = log.Lines()[0].text;
    }
    EXPECT_NE(lastError.find("template \"Sample\""), std::string::npos) << lastError;
    EXPECT_NE(lastError.find(GetParam().error), std::string::npos) << lastError;
    EXPECT_EQ(engine.GetRoots().size(), 0u);
    // WrongFieldType has a valid child "ok" ahead of the bad one, so this also covers nodes that
    // come before the failing place.
    EXPECT_EQ(Object::LiveCount(), before);
    // Holds even where the Gauge type itself is valid, as in MissingReference: OnCreate must not
    // run until fields and references are accepted.
    EXPECT_EQ(gCreated, 0);
}

// Indices in the expected paths count from 0, so /children/1 is the second child. The name
// function makes each row's name part of the test name, so names must be unique and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplateBadInput,
    ::testing::Values(BadCase{"MalformedJson", R"({"name": "x", )", "malformed JSON"},
                      BadCase{"NotAnObject", R"([1, 2])", "at /: a node must be an object"},
                      BadCase{"UnknownKey", R"({"nmae": "x"})", "at /nmae: unknown key"},
                      BadCase{"UnknownType", R"({"children": [{"components": [{"type": "Gague"}]}]})",
                              "at /children/0/components/0/type: unknown component type \"Gague\""},
                      BadCase{"UnknownField", R"({"components": [{"type": "Gauge", "levl": 1}]})",
                              "at /components/0/levl: Gauge has no field \"levl\""},
                      BadCase{"BadVector", R"({"rect": {"pivot": [0.5]}})",
                              "at /rect/pivot: expected an array of 2 numbers"},
                      BadCase{"BothTransforms", R"({"rect": {}, "transform": {}})", "not both"},
                      BadCase{"WrongFieldType",
                              R"({"children": [{"name": "ok"}, {"components": [{"type": "Gauge", "color": "red"}]}]})",
                              "at /children/1/components/0/color: expected an array of 4 numbers"},
                      BadCase{"MissingReference", R"({"components": [{"type": "Gauge", "target": "Nope"}]})",
                              "at /components/0/target: no node at path \"Nope\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplateTest, BuiltinResourcesAndTheFirstScene) {
    EXPECT_TRUE(BuiltinResources::Find("FirstScene").has_value());
    {
        // Scoped so that this capture ends before the next one below begins.
        hearth::test::LogCapture log;
        EXPECT_EQ(NodeTemplate::LoadBuiltin("NoSuchView"), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "built-in resource not found: NoSuchView"));
    }
    // Scenes by index; the host's own first scene needs the host's components, tested there.
    SceneList::Install(engine, {"NoSuchScene"});
    hearth::test::LogCapture log;
    EXPECT_FALSE(engine.LoadScene(0));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "built-in resource not found: NoSuchScene"));
    // The installed list has one entry, so index 3 is out of range, while index 0 above is valid
    // but names a resource that does not exist. The two failures log different messages.
    EXPECT_FALSE(engine.LoadScene(3));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene at index 3"));
    // A failed load must not change the active index, which is still -1 after both attempts.
    EXPECT_EQ(engine.GetActiveSceneIndex(), -1);
    const char* scene = R"({"name": "S", "nodes": [{"name": "Main Camera", "tag": "MainCamera",
        "components": [{"type": "Camera", "orthographicSize": 5}]}]})";
    // Loads from text directly, without going through the installed scene list.
    ASSERT_TRUE(SceneList::LoadDocument(engine, "S", scene));
    EXPECT_NE(Node::FindWithTag("MainCamera"), nullptr);
}

TEST_F(TemplateTest, BadSceneDocumentLeavesNothingBehind) {
    hearth::test::LogCapture log;
    const char* scene =
        R"({"name": "S", "nodes": [{"name": "A"}, {"name": "B", "components": [{"type": "Gauge", "level": "x"}]}]})";
    // Node A is valid and comes before the bad B, so the empty root list below shows that a
    // failure discards the earlier nodes too.
    EXPECT_FALSE(SceneList::LoadDocument(engine, "S", scene));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "scene \"S\": at /nodes/1/components/0/level: expected a number"));
    EXPECT_TRUE(engine.GetRoots().empty());
}

}  // namespace
