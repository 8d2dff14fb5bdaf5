// The binding surface against the real LuaJIT VM: overloads and their error texts, constants and
// read-only members, identity of host objects, destroyed objects, host exceptions, base chains.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/UIRect.h"
#include "ui/LayerManager.h"

namespace hearth::script_test {

using engine::Node;

class BindingTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        root = Node::Create("Root");
        child = Node::Create("Child", root);
        Node::Create("Leaf", child);
        SetGlobal("root", root);
        SetGlobal("rootT", root->GetTransform());
    }
    Node* root = nullptr;
    Node* child = nullptr;
};

// Both overloads of Util.Child find the child; the transform form would fail the node form's
// type check, so reaching it proves the second overload was chosen.
TEST_F(BindingTest, UtilChildReachesBothOverloadsAndRefusesOneArgument) {
    EXPECT_EQ(Eval("Util.Child(root, 'Child/Leaf').name"), "Leaf");
    EXPECT_EQ(Eval("Util.Child(rootT, 'Child') == Util.Child(root, 'Child')"), "true");
    EXPECT_EQ(Eval("Util.Child(rootT, 'Nope')"), "nil");
    EXPECT_EQ(ErrorOf("Util.Child(root)"), "invalid arguments to method: Util.Child");
    EXPECT_EQ(ErrorOf("Util.Child(root, {})"), "invalid arguments to method: Util.Child");
    EXPECT_EQ(ErrorOf("Config.New(1)"), "invalid arguments to ctor method: Config.New");
    EXPECT_EQ(Eval("tostring(Config.New())"), "Config");
}

// Overload sets are tried in declaration order, first by count, then by the argument types.
struct Pick {
    static int Int(int) { return 1; }
    static int Text(std::string_view) { return 2; }
    static int Node1(Node*) { return 3; }
    static int Two(double, double) { return 4; }
    static int NumText(double, std::string_view) { return 5; }
};

TEST_F(BindingTest, OverloadsAreTriedInDeclarationOrderByCountThenTypes) {
    lua::Registry registry;
    registry.Library("", "Pick").Overloads<&Pick::Int, &Pick::Text, &Pick::Node1, &Pick::Two, &Pick::NumText>("Of");
    registry.Install(L());
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Pick.Of(7)", "1"},                            // number: the first one-argument overload
        {"Pick.Of('7')", "2"},                          // a string is not a number here
        {"Pick.Of(root)", "3"}, {"Pick.Of(nil)", "3"},  // nil is a null object, never a number or a string
        {"Pick.Of(1, 2)", "4"}, {"Pick.Of(1, 'x')", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.expected) << c.call;
    EXPECT_EQ(ErrorOf("Pick.Of(true)"), "invalid arguments to method: Pick.Of");
    EXPECT_EQ(ErrorOf("Pick.Of(1, 2, 3)"), "invalid arguments to method: Pick.Of");
}

TEST_F(BindingTest, SingleOperationsNameTheBadArgument) {
    std::string e = ErrorOf("Util.MD5()");
    EXPECT_EQ(e.rfind("invalid arguments to method: Util.MD5 (expected 1 argument, got 0)", 0), 0u) << e;
    e = ErrorOf("Util.RandomInt(1, {})");
    EXPECT_NE(e.find("argument 2 must be integer, got table"), std::string::npos) << e;
    // A method called with '.' instead of ':'.
    e = ErrorOf("root.SetActive(false)");
    EXPECT_NE(e.find("Engine.Node.SetActive (self must be Engine.Node, got boolean; call it with ':')"),
              std::string::npos)
        << e;
}

TEST_F(BindingTest, AppConstConstantsAndVariables) {
    EXPECT_EQ(Eval("AppConst.BundleMode"), "0");
    EXPECT_EQ(Eval("AppConst.GameFrameRate"), "60");
    EXPECT_EQ(Eval("AppConst.CheckVersion"), "1");
    EXPECT_EQ(Eval("AppConst.TimerInterval"), "1");
    EXPECT_EQ(Eval("rawget(AppConst, 'BundleMode')"), "0");  // copied into the class table
    EXPECT_EQ(Eval("AppConst.CachePath"), AppConst::CachePath());
    EXPECT_EQ(Eval("AppConst.KEY"), AppConst::KEY);
    std::string e = ErrorOf("AppConst.CachePath = 'elsewhere'");
    EXPECT_NE(e.find("AppConst.CachePath is read-only"), std::string::npos) << e;
    EXPECT_EQ(Eval("AppConst.CachePath"), AppConst::CachePath());

    // Variables write through to the host and read back what the host holds.
    AppConst::IsDebug = false;
    Run("AppConst.IsDebug = true; AppConst.AppChannel = 'qa'; AppConst.AppBuild = 42");
    EXPECT_TRUE(AppConst::IsDebug);
    EXPECT_EQ(AppConst::AppChannel, "qa");
    EXPECT_EQ(AppConst::AppBuild, 42);
    AppConst::AppVersion = "2.5";
    EXPECT_EQ(Eval("AppConst.CachePath"), data.Str() + "/cache/2.5/");
    EXPECT_NE(ErrorOf("AppConst.AppBuild = 'many'").find("invalid value for AppConst.AppBuild"), std::string::npos);
    AppConst::IsDebug = false;
    AppConst::AppChannel.clear();
    AppConst::AppBuild = 0;
}

TEST_F(BindingTest, OneComponentIsOneIdentity) {
    auto* layers = AppFacade::Instance().GetManager<LayerManager>();
    ASSERT_NE(layers, nullptr);
    Run("a = LuaHelper.GetLayerManager()");
    lua::ClearObjectCache(L());  // the next push makes a second box of the same component
    Run("b = LuaHelper.GetLayerManager()");
    EXPECT_EQ(Eval("rawequal(a, b)"), "false");
    EXPECT_EQ(Eval("a == b"), "true");
    EXPECT_EQ(Eval("a == Util.Child(root, 'Child')"), "false");
    EXPECT_EQ(Eval("a"), "LayerManager: " + std::to_string(layers->GetInstanceID()));
    // Without the cache cleared, pushing again gives the very same userdata (a usable table key).
    EXPECT_EQ(Eval("rawequal(LuaHelper.GetLayerManager(), LuaHelper.GetLayerManager())"), "true");
    // The base chain: Manager's and Component's members on a LayerManager.
    EXPECT_EQ(Eval("a.enabled"), "true");
    EXPECT_EQ(Eval("type(a.Initialize)"), "function");
    EXPECT_EQ(Eval("a.node == AppFacade.Instance.MainObject"), "true");
}

TEST_F(BindingTest, ClassesByNameAndComponentsByClass) {
    engine::Image* image = child->Add<engine::Image>();
    SetGlobal("child", child);
    EXPECT_EQ(Eval("LuaHelper.GetType('Image') == Engine.Image"), "true");
    EXPECT_EQ(Eval("LuaHelper.GetType('Engine.Image') == Engine.Image"), "true");
    EXPECT_EQ(Eval("LuaHelper.GetType('NoSuchClass')"), "nil");
    EXPECT_EQ(Eval("child:GetComponent(Engine.Image) == child:GetComponent('Image')"), "true");
    EXPECT_EQ(Eval("child:GetComponent(Engine.Graphic)"), "Engine.Image: " + std::to_string(image->GetInstanceID()));
    EXPECT_EQ(Eval("child:GetComponent(Engine.Canvas)"), "nil");
    Run("child:GetComponent(Engine.Image).fillAmount = 0.25");
    EXPECT_FLOAT_EQ(image->GetFillAmount(), 0.25f);
}

TEST_F(BindingTest, DestroyedNodeReadsAsNil) {
    Run("held = Util.Child(root, 'Child')");
    child->Destroy();
    EXPECT_EQ(Eval("Util.Child(root, 'Child')"), "nil");
    EXPECT_NE(Eval("held").find("(destroyed)"), std::string::npos);
    EXPECT_NE(ErrorOf("return held.name").find("the object is destroyed"), std::string::npos);
    engine.Step(DT);  // the deferred destroy happens: the id stays unknown
    EXPECT_NE(ErrorOf("held:SetActive(true)").find("the object is destroyed"), std::string::npos);
    EXPECT_EQ(Eval("root.childCount"), "0");
}

// Vectors and colours of engine objects have FFI fast paths in front of the wrappers; a kept
// reference to a destroyed object must fail through them exactly as through the wrappers, in a
// loop long enough for the JIT to compile it, before and after the deferred destroy.
TEST_F(BindingTest, FastVariablesKeepTheDestroyedObjectRule) {
    Node* ui = Node::Create("Panel", root, Node::Kind::UI);
    SetGlobal("panel", ui->GetTransform());
    Run("function Move(r, n) for i = 1, n do local p = r.anchoredPosition p.x = p.x + 1 r.anchoredPosition = p end "
        "end");
    Run("Move(panel, 500)");
    EXPECT_EQ(Eval("panel.anchoredPosition.x"), "500");
    ui->Destroy();
    for (int round = 0; round < 2; ++round) {
        EXPECT_NE(ErrorOf("Move(panel, 500)").find("UIRect.anchoredPosition: the object is destroyed"),
                  std::string::npos);
        EXPECT_NE(ErrorOf("return panel.localPosition").find("the object is destroyed"), std::string::npos);
        EXPECT_NE(ErrorOf("panel.localScale = Engine.Vector3.New(1, 1, 1)").find("the object is destroyed"),
                  std::string::npos);
        engine.Step(DT);
    }
}

TEST_F(BindingTest, FastVariablesCheckWhatTheyAreGiven) {
    Node* ui = Node::Create("Panel", root, Node::Kind::UI);
    SetGlobal("panel", ui->GetTransform());
    auto* image = ui->Add<engine::Image>();
    SetGlobal("image", image);
    struct Case {
        const char* chunk;
        const char* error;  // empty: runs
    } cases[] = {
        {"panel.anchoredPosition = Engine.Vector3.New(1, 2, 3)",
         "invalid value for Engine.UIRect.anchoredPosition: Engine.Vector2 expected, got Engine.Vector3"},
        {"panel.anchoredPosition = {x = 1, y = 2}", "Engine.Vector2 expected, got table"},
        {"panel.sizeDelta = nil", "Engine.Vector2 expected, got nil"},
        // A colour variable takes a Vector4 as the wrappers always did.
        {"image.color = Engine.Vector4.New(0.5, 0.25, 1, 1)", ""},
        // The member functions reached from the metatable refuse what is not that class's box.
        {"getmetatable(panel).__index('not a box', 'anchoredPosition')", "self must be Engine.UIRect, got string"},
        {"getmetatable(panel).__newindex(image, 'anchoredPosition', Engine.Vector2.New(1, 1))",
         "self must be Engine.UIRect"},
    };
    for (const Case& c : cases) {
        if (*c.error) {
            EXPECT_NE(ErrorOf(c.chunk).find(c.error), std::string::npos) << c.chunk << ": " << ErrorOf(c.chunk);
        } else {
            Run(c.chunk);
        }
    }
    EXPECT_EQ(image->GetColor(), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    Run("panel.sizeDelta = Engine.Vector2.New(30, 40)");
    EXPECT_EQ(ui->GetRect()->GetSizeDelta(), glm::vec2(30, 40));
}

TEST_F(BindingTest, HostExceptionsBecomeLuaErrors) {
    std::string e = ErrorOf("Util.MD5File('" + data.Str() + "/missing.bin')");
    EXPECT_EQ(e.rfind("md5file() fail, error:", 0), 0u) << e;
    EXPECT_NE(ErrorOf("Util.Int('twelve')"), "");
    EXPECT_EQ(Eval("Util.Int('12')"), "12");
    EXPECT_EQ(Eval("Util.Int(2.5)"), "2");
    // The state goes on after each error.
    EXPECT_EQ(Eval("Util.MD5('')"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(BindingTest, ValueTypesCopyAndCompute) {
    Run("p = root.transform.localPosition; p.x = 5");
    EXPECT_EQ(root->GetTransform()->GetLocalPosition().x, 0.0f);  // a copy, as values are
    Run("root.transform.localPosition = Engine.Vector3.New(1, 2, 3) * 2");
    EXPECT_EQ(root->GetTransform()->GetLocalPosition(), glm::vec3(2, 4, 6));
    EXPECT_EQ(Eval("Engine.Vector3.New(1, 2, 3) == Engine.Vector3.New(1, 2, 3)"), "true");
    EXPECT_EQ(Eval("(Engine.Vector2.New(3, 4)).magnitude"), "5");
    EXPECT_NE(ErrorOf("return Engine.Vector2.New(1, 2) + 1").find("Engine.Vector2 expected"), std::string::npos);
}

// Vectors and colours are cdata with their class as metatype: fields read natively, members and
// operators as before, and the host tells the types apart when they come back as arguments.
TEST_F(BindingTest, VectorsAndColoursAreCData) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"type(Engine.Vector2.New(1, 2))", "cdata"},
        {"type(root.transform.localPosition)", "cdata"},
        {"type(Engine.Color.white)", "cdata"},
        {"tostring(Engine.Vector3.New(1, 2, 3))", "(1.000, 2.000, 3.000)"},
        {"tostring(Engine.Color.New(1, 0.5, 0))", "RGBA(1, 0.5, 0, 1)"},
        {"Engine.Vector2.New(1, 2) == Engine.Vector2.New(1, 2)", "true"},
        {"Engine.Vector2.New(1, 2) == nil", "false"},
        {"Engine.Vector4.New(1, 1, 1, 1) == Engine.Color.white", "true"},
        {"(Engine.Vector3.New(1, 2, 3) - Engine.Vector3.one).y", "1"},
        {"Engine.Vector3.Cross(Engine.Vector3.right, Engine.Vector3.up).z", "1"},
        {"Engine.Vector2.New(3, 4).normalized.x", "0.60000002384186"},
        {"Engine.Vector2.Lerp(Engine.Vector2.zero, Engine.Vector2.New(2, 4), 0.5).y", "2"},
        {"Engine.Color.Lerp(Engine.Color.black, Engine.Color.white, 0.5).g", "0.5"},
        {"Engine.Vector3.New(1, 2).z", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    EXPECT_NE(
        ErrorOf("return Engine.Vector3.Dot(Engine.Vector2.New(1, 2), Engine.Vector3.one)").find("invalid arguments"),
        std::string::npos);
    EXPECT_NE(ErrorOf("Engine.Vector2.New(1, 2).magnitude = 3").find("Engine.Vector2.magnitude is read-only"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Engine.Vector2.New(1, 2).w = 3").find("Engine.Vector2 has no member 'w' to assign"),
              std::string::npos);
}

}  // namespace hearth::script_test
