// The binding surface against the real LuaJIT VM: overloads and their error texts, constants and
// read-only members, identity of host objects, destroyed objects, host exceptions, base chains.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/Image.h"
#include "engine/Node.h"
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

}  // namespace hearth::script_test
