// The shader file reader and the material document's properties: what each accepts, the error
// naming the line or key, and the line numbers the compiler gets.
#include <gtest/gtest.h>

#include "engine/Material.h"
#include "engine/Shader.h"

namespace hearth::engine {
namespace {

struct ShaderCase {
    const char* name;
    const char* text;
    const char* error;  // null: accepted
};

TEST(ShaderReader, SectionsAndErrors) {
    const ShaderCase cases[] = {
        {"BothSections", "#shader vertex\nV\n#shader fragment\nF\n", nullptr},
        {"FragmentOnly", "// comment\n\n#shader fragment\nF\n", nullptr},
        {"FragmentFirst", "#shader fragment\nF\n  #shader   vertex  \nV\n", nullptr},
        {"NoFragment", "#shader vertex\nV\n", "no \"#shader fragment\" section"},
        {"EmptyFragment", "#shader vertex\nV\n#shader fragment\n  \n", "line 3: the fragment section is empty"},
        {"TextBefore", "void main() {}\n#shader fragment\nF\n", "line 1: text before the first"},
        {"UnknownSection", "#shader geometry\nG\n", "line 1: unknown section \"geometry\""},
        {"SecondFragment", "#shader fragment\nF\n#shader fragment\nF\n", "line 3: a second fragment section"},
        {"Empty", "", "no \"#shader fragment\" section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto shader = Shader::Parse("S", c.text, &error);
        if (!c.error) {
            ASSERT_TRUE(shader) << error;
            EXPECT_EQ(shader->GetName(), "S");
            EXPECT_FALSE(shader->IsEmpty());
        } else {
            EXPECT_FALSE(shader);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.rfind("shader \"S\": ", 0), 0u) << error;
        }
    }
    // A NUL inside a line is refused (the C string would end there).
    std::string error;
    EXPECT_FALSE(Shader::Parse("S", std::string("#shader fragment\nF\0G\n", 21), &error));
    EXPECT_NE(error.find("line 2: a NUL byte"), std::string::npos) << error;
}

TEST(ShaderReader, CompilerSourcesKeepTheFileLines) {
    std::string error;
    auto shader = Shader::Parse(
        "S", "// c\n#shader fragment\n#version 300 es\nline4\n#shader vertex\n#version 300 es\nline7\n", &error);
    ASSERT_TRUE(shader) << error;
    EXPECT_EQ(shader->CompilerFragmentSource(), "#version 300 es\n#line 4\nline4\n");
    EXPECT_EQ(shader->CompilerVertexSource(), "#version 300 es\n#line 7\nline7\n");
    // Without a vertex section the default one serves.
    auto fragmentOnly = Shader::Parse("F", "#shader fragment\nF\n", &error);
    ASSERT_TRUE(fragmentOnly);
    EXPECT_EQ(fragmentOnly->CompilerVertexSource(), Shader::Default()->VertexSource());
    // Unloading empties it and moves the version on.
    auto version = shader->Version();
    shader->Unload();
    EXPECT_TRUE(shader->IsEmpty());
    EXPECT_GT(shader->Version(), version);
    EXPECT_EQ(Shader::FindBuiltin("UI/Default"), Shader::Default());
    EXPECT_FALSE(Shader::FindBuiltin("UI/Nothing"));
}

struct MaterialCase {
    const char* name;
    const char* json;
    const char* error;
};

TEST(MaterialReader, PropertiesAndErrors) {
    const MaterialCase cases[] = {
        {"AllKinds",
         R"({"shader": "S", "floats": {"_F": 2}, "vectors": {"_V": [1, 2, 3, 4]}, "colors": {"_C": [0.5, 0, 1]},
             "textures": {"_T": "UI/a.png"}, "blend": "additive"})",
         nullptr},
        {"ShortVector", R"({"vectors": {"_V": [1, 2, 3]}})", "at /vectors/_V: expected [x, y, z, w]"},
        {"LongColour", R"({"colors": {"_C": [1, 2, 3, 4, 5]}})", "at /colors/_C: expected [r, g, b] or [r, g, b, a]"},
        {"TextInColour", R"({"colors": {"_C": [1, "2", 3]}})", "at /colors/_C"},
        {"BadBlend", R"({"blend": "multiply"})", "at /blend: expected \"alpha\" or \"additive\""},
        {"UnknownKey", R"({"shaders": "S"})", "at /shaders: unknown key"},
        {"NotAnObject", "[1]", "expected a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto m = Material::Parse("M", c.json, nullptr, &error);
        if (c.error) {
            EXPECT_FALSE(m);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->GetShader(), "S");
        EXPECT_EQ(m->GetFloat("_F"), 2.0f);
        EXPECT_EQ(m->GetVector("_V"), glm::vec4(1, 2, 3, 4));
        EXPECT_EQ(m->GetColor("_C"), glm::vec4(0.5f, 0, 1, 1));  // alpha left out: 1
        EXPECT_EQ(m->TexturePaths().at("_T"), "UI/a.png");
        EXPECT_EQ(m->GetBlend(), BlendMode::Additive);
    }
}

TEST(MaterialReader, ShaderNameAndAssetGoTogether) {
    std::string error;
    auto shader = Shader::Parse("Glow", "#shader fragment\nF\n", &error);
    Material m("Shaders/Glow");
    m.SetShaderAsset(shader);
    EXPECT_EQ(m.GetShader(), "Glow");
    m.SetShader("Glow");  // the same name keeps the asset
    EXPECT_EQ(m.GetShaderAsset(), shader);
    m.SetShader("Other");
    EXPECT_FALSE(m.GetShaderAsset());
}

}  // namespace
}  // namespace hearth::engine
