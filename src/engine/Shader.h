#pragma once
// A shader asset: GLSL ES 3.0 vertex and fragment sources that materials name. The renderer
// compiles it on first use; one that fails to compile or link is reported once (the log names
// the asset and the compiler's line) and its objects draw with the default shader.
//
// File format (a ".shader" text file under content/, docs/formats.md): two sections, each begun
// by a marker line, in any order:
//     #shader vertex
//     #version 300 es
//     ...
//     #shader fragment
//     #version 300 es
//     ...
// The fragment section is required; without a vertex section the default vertex shader is used.
// Before the first marker only blank and "//" comment lines may stand. Line numbers in compiler
// messages are lines of the file.
//
// Built-in shaders: "Sprites/Default" (also "UI/Default"), the default sprite/UI shader: the main
// texture times the vertex colour times u_tint; "UI/MaskHollow", the default shader's look with a
// rectangular hole given by the float properties _centerX, _centerY (the hole's centre as shares
// of the output frame from the left and the bottom) and _sizeX, _sizeY (its half width and half
// height as shares of the frame's width and height). A game's own shader asset of a built-in
// name other than the default's replaces the built-in one (Material.h says where it is looked up). Every shader receives the attributes a_position,
// a_texcoord and a_color and the uniforms u_matrix, u_mainTex and u_tint (docs/formats.md).
//
// Ownership: shared (std::shared_ptr); the built-in ones live for the process. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hearth::engine {

class Shader {
public:
    static constexpr const char* DEFAULT_NAME = "Sprites/Default";

    Shader(std::string name, std::string vertex, std::string fragment, int vertexLine = 1, int fragmentLine = 1);

    // Reads a shader file; null with `error` ("shader \"X\": line 3: ...") when it is malformed.
    static std::shared_ptr<Shader> Parse(const std::string& name, std::string_view text, std::string* error);

    // The built-in shader of that name, or null.
    static std::shared_ptr<Shader> FindBuiltin(const std::string& name);
    // True for a built-in name that a game's shader asset of the same name replaces (every
    // built-in one but the default shader's).
    static bool IsReplaceableBuiltin(const std::string& name);
    static const std::shared_ptr<Shader>& Default();

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::string& VertexSource() const { return mVertex; }
    const std::string& FragmentSource() const { return mFragment; }
    // The sources as handed to the compiler: a "#line" after the "#version" line, so the
    // compiler's line numbers are those of the shader file.
    std::string CompilerVertexSource() const;
    std::string CompilerFragmentSource() const;

    // Empties the shader (an unloaded asset); the version moves on so a renderer drops its program.
    void Unload();
    bool IsEmpty() const { return mFragment.empty(); }
    std::uint64_t Version() const { return mVersion; }

private:
    std::string mName;
    std::string mVertex;
    std::string mFragment;
    int mVertexLine;
    int mFragmentLine;
    std::uint64_t mVersion = 1;
};

}  // namespace hearth::engine
