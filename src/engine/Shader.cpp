#include "engine/Shader.h"

namespace hearth::engine {

namespace {

constexpr const char* DEFAULT_VERTEX = R"(#version 300 es
uniform mat4 u_matrix;
in vec2 a_position;
in vec2 a_texcoord;
in vec4 a_color;
out vec2 v_texcoord;
out vec4 v_color;
void main() {
    v_texcoord = a_texcoord;
    v_color = a_color;
    gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);
}
)";

constexpr const char* DEFAULT_FRAGMENT = R"(#version 300 es
precision mediump float;
uniform sampler2D u_mainTex;
uniform vec4 u_tint;
in highp vec2 v_texcoord;
in vec4 v_color;
out vec4 fragColor;
void main() {
    fragColor = texture(u_mainTex, v_texcoord) * v_color * u_tint;
}
)";

// "UI/MaskHollow": a dimming layer with a rectangular hole (a tutorial highlight). The hole is
// given as shares of the output frame: centre (_centerX, _centerY) from the left and bottom,
// half size (_sizeX, _sizeY); inside it nothing is drawn, outside the graphic draws as the
// default shader would. The frame share comes from the clip-space position, so the shader
// needs no uniform beyond the four properties.
constexpr const char* HOLLOW_NAME = "UI/MaskHollow";

constexpr const char* HOLLOW_VERTEX = R"(#version 300 es
uniform mat4 u_matrix;
in vec2 a_position;
in vec2 a_texcoord;
in vec4 a_color;
out vec2 v_texcoord;
out vec4 v_color;
out vec2 v_frame;
void main() {
    v_texcoord = a_texcoord;
    v_color = a_color;
    gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);
    v_frame = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
)";

constexpr const char* HOLLOW_FRAGMENT = R"(#version 300 es
precision mediump float;
uniform sampler2D u_mainTex;
uniform vec4 u_tint;
uniform highp float _centerX;
uniform highp float _centerY;
uniform highp float _sizeX;
uniform highp float _sizeY;
in highp vec2 v_texcoord;
in vec4 v_color;
in highp vec2 v_frame;
out vec4 fragColor;
void main() {
    highp vec2 d = abs(v_frame - vec2(_centerX, _centerY));
    if (d.x < _sizeX && d.y < _sizeY) discard;
    fragColor = texture(u_mainTex, v_texcoord) * v_color * u_tint;
}
)";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "#shader vertex" -> "vertex"; empty when the line is no marker.
std::string_view MarkerOf(std::string_view line) {
    line = Trim(line);
    constexpr std::string_view MARK = "#shader";
    if (line.substr(0, MARK.size()) != MARK) return {};
    std::string_view rest = line.substr(MARK.size());
    if (rest.empty() || (rest.front() != ' ' && rest.front() != '\t')) return {};
    return Trim(rest);
}

// Puts "#line N" after a leading "#version" line, N being the file line of the next line.
std::string WithLine(const std::string& source, int firstLine) {
    if (source.rfind("#version", 0) != 0) return "#line " + std::to_string(firstLine) + "\n" + source;
    std::size_t end = source.find('\n');
    if (end == std::string::npos) return source;
    return source.substr(0, end + 1) + "#line " + std::to_string(firstLine + 1) + "\n" + source.substr(end + 1);
}

}  // namespace

Shader::Shader(std::string name, std::string vertex, std::string fragment, int vertexLine, int fragmentLine)
    : mName(std::move(name)), mVertex(std::move(vertex)), mFragment(std::move(fragment)), mVertexLine(vertexLine),
      mFragmentLine(fragmentLine) {}

std::shared_ptr<Shader> Shader::Parse(const std::string& name, std::string_view text, std::string* error) {
    auto fail = [&](int line, const std::string& why) -> std::shared_ptr<Shader> {
        if (error) *error = "shader \"" + name + "\": " + (line > 0 ? "line " + std::to_string(line) + ": " : "") + why;
        return nullptr;
    };
    std::string sections[2];  // vertex, fragment
    int firstLines[2] = {0, 0};
    int current = -1;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        if (line.find('\0') != std::string_view::npos) return fail(lineNo, "a NUL byte");
        std::string_view marker = MarkerOf(line);
        if (!marker.empty()) {
            int which = marker == "vertex" ? 0 : marker == "fragment" ? 1 : -1;
            if (which < 0) return fail(lineNo, "unknown section \"" + std::string(marker) + "\" (vertex or fragment)");
            if (firstLines[which]) return fail(lineNo, "a second " + std::string(marker) + " section");
            current = which;
            firstLines[which] = lineNo + 1;
            continue;
        }
        if (current < 0) {
            std::string_view t = Trim(line);
            if (!t.empty() && t.substr(0, 2) != "//") return fail(lineNo, "text before the first \"#shader\" line");
            continue;
        }
        sections[current].append(line.data(), line.size());
        sections[current] += '\n';
    }
    if (!firstLines[1]) return fail(0, "no \"#shader fragment\" section");
    if (Trim(sections[1]).find_first_not_of(" \t\r\n") == std::string_view::npos)
        return fail(firstLines[1] - 1, "the fragment section is empty");
    return std::make_shared<Shader>(name, std::move(sections[0]), std::move(sections[1]),
                                    firstLines[0] ? firstLines[0] : 1, firstLines[1]);
}

std::shared_ptr<Shader> Shader::FindBuiltin(const std::string& name) {
    if (name == DEFAULT_NAME || name == "UI/Default") return Default();
    if (name == HOLLOW_NAME) {
        static const std::shared_ptr<Shader> hollow =
            std::make_shared<Shader>(HOLLOW_NAME, HOLLOW_VERTEX, HOLLOW_FRAGMENT);
        return hollow;
    }
    return nullptr;
}

bool Shader::IsReplaceableBuiltin(const std::string& name) {
    auto builtin = FindBuiltin(name);
    return builtin && builtin != Default();
}

const std::shared_ptr<Shader>& Shader::Default() {
    static const std::shared_ptr<Shader> shader =
        std::make_shared<Shader>(DEFAULT_NAME, DEFAULT_VERTEX, DEFAULT_FRAGMENT);
    return shader;
}

std::string Shader::CompilerVertexSource() const {
    return mVertex.empty() ? std::string(DEFAULT_VERTEX) : WithLine(mVertex, mVertexLine);
}

std::string Shader::CompilerFragmentSource() const { return WithLine(mFragment, mFragmentLine); }

void Shader::Unload() {
    mVertex.clear();
    mFragment.clear();
    ++mVersion;
}

}  // namespace hearth::engine
