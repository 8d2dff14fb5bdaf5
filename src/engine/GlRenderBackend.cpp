#include "engine/GlRenderBackend.h"

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#include "engine/SdlLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "engine/AppFacts.h"
#include "engine/Material.h"
#include "engine/SdlEvents.h"
#include "engine/Shader.h"

namespace hearth::engine {

namespace {

// The GL entry points the backend uses, looked up through SDL once the context exists.
// clang-format off
#define HEARTH_GL_FUNCTIONS(X) \
    X(PFNGLGETSTRINGPROC, GetString) \
    X(PFNGLGETERRORPROC, GetError) \
    X(PFNGLVIEWPORTPROC, Viewport) \
    X(PFNGLCLEARCOLORPROC, ClearColor) \
    X(PFNGLCLEARPROC, Clear) \
    X(PFNGLENABLEPROC, Enable) \
    X(PFNGLDISABLEPROC, Disable) \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate) \
    X(PFNGLSCISSORPROC, Scissor) \
    X(PFNGLPIXELSTOREIPROC, PixelStorei) \
    X(PFNGLFINISHPROC, Finish) \
    X(PFNGLFLUSHPROC, Flush) \
    X(PFNGLGENTEXTURESPROC, GenTextures) \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures) \
    X(PFNGLBINDTEXTUREPROC, BindTexture) \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture) \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D) \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D) \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri) \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers) \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer) \
    X(PFNGLREADPIXELSPROC, ReadPixels) \
    X(PFNGLGENBUFFERSPROC, GenBuffers) \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) \
    X(PFNGLBINDBUFFERPROC, BindBuffer) \
    X(PFNGLBUFFERDATAPROC, BufferData) \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays) \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
    X(PFNGLDRAWARRAYSPROC, DrawArrays) \
    X(PFNGLCREATESHADERPROC, CreateShader) \
    X(PFNGLDELETESHADERPROC, DeleteShader) \
    X(PFNGLSHADERSOURCEPROC, ShaderSource) \
    X(PFNGLCOMPILESHADERPROC, CompileShader) \
    X(PFNGLGETSHADERIVPROC, GetShaderiv) \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram) \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram) \
    X(PFNGLATTACHSHADERPROC, AttachShader) \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation) \
    X(PFNGLLINKPROGRAMPROC, LinkProgram) \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv) \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) \
    X(PFNGLUSEPROGRAMPROC, UseProgram) \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform) \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) \
    X(PFNGLUNIFORM1IPROC, Uniform1i) \
    X(PFNGLUNIFORM1FPROC, Uniform1f) \
    X(PFNGLUNIFORM4FPROC, Uniform4f) \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv) \
    X(PFNGLGETINTEGERVPROC, GetIntegerv) \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers) \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers) \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)
// clang-format on

struct Gl {
#define HEARTH_GL_MEMBER(type, name) type name = nullptr;
    HEARTH_GL_FUNCTIONS(HEARTH_GL_MEMBER)
#undef HEARTH_GL_MEMBER

    // The first missing entry point's name, or null when all were found.
    const char* Load() {
#define HEARTH_GL_LOAD(type, name)                                                                                     \
    name = reinterpret_cast<type>(Sdl().SDL_GL_GetProcAddress("gl" #name));                                            \
    if (!name) return "gl" #name;
        HEARTH_GL_FUNCTIONS(HEARTH_GL_LOAD)
#undef HEARTH_GL_LOAD
        return nullptr;
    }
};

// Attribute locations every program is linked with (docs/formats.md).
constexpr GLuint ATTRIB_POSITION = 0, ATTRIB_TEXCOORD = 1, ATTRIB_COLOR = 2;

std::string Str(const GLubyte* s) { return s ? reinterpret_cast<const char*>(s) : "?"; }

struct TextureSlot {
    GLuint texture = 0;
    GLuint framebuffer = 0;  // render targets only
    int width = 0, height = 0;
};

struct Uniform {
    GLint location = -1;
    GLenum type = 0;
};

struct Program {
    GLuint program = 0;
    GLint matrix = -1, mainTex = -1, tint = -1;
    std::unordered_map<std::string, Uniform> uniforms;  // every active uniform by name
};

}  // namespace

struct GlRenderBackend::Impl {
    Gl gl;
    bool headless = false;
    bool desktop = false;  // a desktop GL 3.3 core context: shaders are rewritten to GLSL 3.30
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<SdlEventPump> events;
    int width = 0, height = 0;
    std::string vendor, renderer, version, description;

    GLuint vao = 0, vbo = 0;
    GLuint white = 0;
    TextureSlot output;  // the frame buffer every frame is drawn into
    // With output samples: the multisampled frame buffer passes of the output draw into.
    GLuint msaaFramebuffer = 0, msaaColor = 0;
    int samples = 0;
    std::vector<TextureSlot> textures;  // index + 1 is the TextureId; empty slots are free
    std::vector<TextureId> freeTextures;
    std::vector<Program> programs;  // index is the ProgramId; 0 is the default program
    std::vector<ProgramId> freePrograms;

    ~Impl() {
        if (context) {
            Sdl().SDL_GL_MakeCurrent(window, context);
            for (auto& t : textures) Release(t);
            Release(output);
            ReleaseMultisample();
            for (auto& p : programs)
                if (p.program) gl.DeleteProgram(p.program);
            if (white) gl.DeleteTextures(1, &white);
            if (vbo) gl.DeleteBuffers(1, &vbo);
            if (vao) gl.DeleteVertexArrays(1, &vao);
            Sdl().SDL_GL_DeleteContext(context);
        }
        if (window) Sdl().SDL_DestroyWindow(window);
        if (videoStarted) Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Another backend (a packer's compile check, a test's second engine) may have made its own
    // context current since the last call.
    void MakeCurrent() {
        if (Sdl().SDL_GL_GetCurrentContext() != context) Sdl().SDL_GL_MakeCurrent(window, context);
    }

    void Release(TextureSlot& t) {
        if (t.framebuffer) gl.DeleteFramebuffers(1, &t.framebuffer);
        if (t.texture) gl.DeleteTextures(1, &t.texture);
        t = TextureSlot{};
    }

    void ReleaseMultisample() {
        if (msaaFramebuffer) gl.DeleteFramebuffers(1, &msaaFramebuffer);
        if (msaaColor) gl.DeleteRenderbuffers(1, &msaaColor);
        msaaFramebuffer = msaaColor = 0;
        samples = 0;
    }

    // A multisampled colour buffer of the output's size; false (and none) when the device
    // refuses it.
    bool MakeMultisample(int count) {
        gl.GenRenderbuffers(1, &msaaColor);
        gl.BindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, width, height);
        gl.GenFramebuffers(1, &msaaFramebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        const bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            ReleaseMultisample();
            return false;
        }
        samples = count;
        return true;
    }

    TextureSlot* Find(TextureId id) {
        return id > 0 && id <= textures.size() && textures[id - 1].texture ? &textures[id - 1] : nullptr;
    }

    GLuint MakeTexture(int w, int h, const void* pixels) {
        GLuint t = 0;
        gl.GenTextures(1, &t);
        gl.BindTexture(GL_TEXTURE_2D, t);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return t;
    }

    bool MakeTarget(TextureSlot& slot, int w, int h) {
        slot.texture = MakeTexture(w, h, nullptr);
        slot.width = w;
        slot.height = h;
        gl.GenFramebuffers(1, &slot.framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture, 0);
        bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok) Release(slot);
        return ok;
    }

    TextureId Store(const TextureSlot& slot) {
        if (!freeTextures.empty()) {
            TextureId id = freeTextures.back();
            freeTextures.pop_back();
            textures[id - 1] = slot;
            return id;
        }
        textures.push_back(slot);
        return static_cast<TextureId>(textures.size());
    }

    // GLSL ES 3.00 to GLSL 3.30 for a desktop core context: the version line changes, the rest
    // (precision qualifiers included) is valid there.
    std::string ForContext(const std::string& source) const {
        if (!desktop) return source;
        const std::string es = "#version 300 es";
        if (source.rfind(es, 0) == 0) return "#version 330 core" + source.substr(es.size());
        return source;
    }

    GLuint Compile(GLenum type, const std::string& source, std::string& error) {
        GLuint shader = gl.CreateShader(type);
        std::string text = ForContext(source);
        const char* data = text.c_str();
        gl.ShaderSource(shader, 1, &data, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return shader;
        GLint length = 0;
        gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        gl.GetShaderInfoLog(shader, length, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
        error = std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") +
                (log.empty() ? "does not compile" : log);
        gl.DeleteShader(shader);
        return 0;
    }

    bool Link(const std::string& vertex, const std::string& fragment, Program& out, std::string& error) {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
        if (!vs) return false;
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
        if (!fs) {
            gl.DeleteShader(vs);
            return false;
        }
        GLuint program = gl.CreateProgram();
        gl.AttachShader(program, vs);
        gl.AttachShader(program, fs);
        gl.BindAttribLocation(program, ATTRIB_POSITION, "a_position");
        gl.BindAttribLocation(program, ATTRIB_TEXCOORD, "a_texcoord");
        gl.BindAttribLocation(program, ATTRIB_COLOR, "a_color");
        gl.LinkProgram(program);
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        GLint ok = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
            gl.GetProgramInfoLog(program, length, nullptr, log.data());
            log.resize(std::strlen(log.c_str()));
            while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
            error = "link: " + (log.empty() ? std::string("the program does not link") : log);
            gl.DeleteProgram(program);
            return false;
        }
        out = Program{};
        out.program = program;
        GLint count = 0;
        gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            gl.GetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
            std::string n(name, static_cast<std::size_t>(length));
            if (auto bracket = n.find('['); bracket != std::string::npos) n.resize(bracket);  // arrays: first element
            out.uniforms[n] = Uniform{gl.GetUniformLocation(program, name), type};
        }
        auto loc = [&](const char* n) {
            auto it = out.uniforms.find(n);
            return it == out.uniforms.end() ? -1 : it->second.location;
        };
        out.matrix = loc("u_matrix");
        out.mainTex = loc("u_mainTex");
        out.tint = loc("u_tint");
        // Sampler units: the main texture on 0; the material's textures bind from 1 (Draw).
        gl.UseProgram(program);
        if (out.mainTex >= 0) gl.Uniform1i(out.mainTex, 0);
        return true;
    }

    TextureSlot* Target(TextureId id) {
        if (id == 0) return &output;
        TextureSlot* t = Find(id);
        return t && t->framebuffer ? t : nullptr;
    }
};

GlRenderBackend::GlRenderBackend(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
GlRenderBackend::~GlRenderBackend() = default;

std::unique_ptr<GlRenderBackend> GlRenderBackend::Create(const RenderBackendOptions& options, std::string& error) {
    if (options.width <= 0 || options.height <= 0) {
        error = "the output size must be positive";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Impl& m = *impl;
    m.headless = options.headless;
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (!Sdl().error.empty()) {
        error = "cannot open a window: SDL2 is missing (" + Sdl().error + ")";
        return nullptr;
    }
    // Headless runs use SDL's offscreen driver whatever SDL_VIDEODRIVER says: no display needed.
    if (options.headless) Sdl().SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int started = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (options.headless) Sdl().SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        error = options.headless
                    ? std::string("no offscreen video driver: ") + Sdl().SDL_GetError() +
                          " (SDL 2.26 or later built with its offscreen driver and EGL)"
                    : std::string("cannot open a window: ") + Sdl().SDL_GetError() + " (no display? use --headless)";
        return nullptr;
    }
    m.videoStarted = true;

    // OpenGL ES 3.0 first; a window may fall back to desktop GL 3.3 core.
    struct Attempt {
        int profile, major, minor;
        bool desktop;
    };
    std::vector<Attempt> attempts = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, false}};
    if (!options.headless) attempts.push_back({SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, true});
    std::string failures;
    for (const Attempt& a : attempts) {
        Sdl().SDL_GL_ResetAttributes();
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | (options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        m.window = Sdl().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
        if (!m.window) {
            failures += std::string(failures.empty() ? "" : "; ") + "no GL window: " + Sdl().SDL_GetError();
            continue;
        }
        m.context = Sdl().SDL_GL_CreateContext(m.window);
        if (m.context) {
            m.desktop = a.desktop;
            break;
        }
        failures += std::string(failures.empty() ? "" : "; ") +
                    (a.desktop ? "no OpenGL 3.3 core context: " : "no OpenGL ES 3.0 context: ") + Sdl().SDL_GetError();
        Sdl().SDL_DestroyWindow(m.window);
        m.window = nullptr;
    }
    if (!m.context) {
        error = failures + " (needs an EGL/OpenGL ES 3 driver: libegl1, libgles2 and libgl1-mesa-dri)";
        return nullptr;
    }
    if (const char* missing = m.gl.Load()) {
        error = std::string("the GL context lacks ") + missing;
        return nullptr;
    }
    if (!options.headless) {
        Sdl().SDL_GL_SetSwapInterval(1);  // until the renderer applies the quality settings
        SDL_DisplayMode mode{};
        if (Sdl().SDL_GetCurrentDisplayMode(std::max(Sdl().SDL_GetWindowDisplayIndex(m.window), 0), &mode) == 0 &&
            mode.refresh_rate > 0)
            AppFacts::Shared().SetRefreshRate(mode.refresh_rate);
    }
    m.vendor = Str(m.gl.GetString(GL_VENDOR));
    m.renderer = Str(m.gl.GetString(GL_RENDERER));
    m.version = Str(m.gl.GetString(GL_VERSION));
    m.width = options.width;
    m.height = options.height;

    Gl& gl = m.gl;
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    const Color32 white{255, 255, 255, 255};
    m.white = m.MakeTexture(1, 1, &white);
    if (!m.MakeTarget(m.output, m.width, m.height)) {
        error = "cannot make a " + size + " frame buffer";
        return nullptr;
    }
    gl.GenVertexArrays(1, &m.vao);
    gl.BindVertexArray(m.vao);
    gl.GenBuffers(1, &m.vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl.EnableVertexAttribArray(ATTRIB_POSITION);
    gl.EnableVertexAttribArray(ATTRIB_TEXCOORD);
    gl.EnableVertexAttribArray(ATTRIB_COLOR);
    const auto stride = static_cast<GLsizei>(sizeof(RenderVertex));
    gl.VertexAttribPointer(ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(RenderVertex, x)));
    gl.VertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, stride,
                           reinterpret_cast<const void*>(offsetof(RenderVertex, u)));
    gl.VertexAttribPointer(ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           reinterpret_cast<const void*>(offsetof(RenderVertex, color)));
    Program def;
    std::string why;
    const Shader& standard = *Shader::Default();
    if (!m.Link(standard.CompilerVertexSource(), standard.CompilerFragmentSource(), def, why)) {
        error = "the default shader does not compile: " + why;
        return nullptr;
    }
    m.programs.push_back(std::move(def));

    const std::string gpu = "GL vendor " + m.vendor + ", renderer " + m.renderer + ", version " + m.version;
    m.description =
        options.headless ? "headless (" + gpu + "; " + size + " offscreen)" : "window (" + gpu + "; " + size + ")";
    if (!options.headless) m.events = std::make_unique<SdlEventPump>(m.window, m.width, m.height);
    return std::unique_ptr<GlRenderBackend>(new GlRenderBackend(std::move(impl)));
}

const std::string& GlRenderBackend::Vendor() const { return mImpl->vendor; }
const std::string& GlRenderBackend::RendererName() const { return mImpl->renderer; }
const std::string& GlRenderBackend::Version() const { return mImpl->version; }
const std::string& GlRenderBackend::Describe() const { return mImpl->description; }
bool GlRenderBackend::IsHeadless() const { return mImpl->headless; }
int GlRenderBackend::Width() const { return mImpl->width; }
int GlRenderBackend::Height() const { return mImpl->height; }

TextureId GlRenderBackend::CreateTexture(int width, int height) {
    mImpl->MakeCurrent();
    if (width <= 0 || height <= 0) return 0;
    TextureSlot slot;
    slot.texture = mImpl->MakeTexture(width, height, nullptr);
    slot.width = width;
    slot.height = height;
    return slot.texture ? mImpl->Store(slot) : 0;
}

bool GlRenderBackend::UpdateTexture(TextureId texture, const Color32* pixels) {
    mImpl->MakeCurrent();
    TextureSlot* t = mImpl->Find(texture);
    if (!t || !pixels) return false;
    Gl& gl = mImpl->gl;
    gl.BindTexture(GL_TEXTURE_2D, t->texture);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return true;
}

bool GlRenderBackend::UpdateTextureRect(TextureId texture, int x, int y, int w, int h, const Color32* pixels) {
    mImpl->MakeCurrent();
    TextureSlot* t = mImpl->Find(texture);
    if (!t || !pixels || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > t->width || y + h > t->height) return false;
    Gl& gl = mImpl->gl;
    gl.BindTexture(GL_TEXTURE_2D, t->texture);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return true;
}

TextureId GlRenderBackend::CreateRenderTarget(int width, int height) {
    mImpl->MakeCurrent();
    if (width <= 0 || height <= 0) return 0;
    TextureSlot slot;
    return mImpl->MakeTarget(slot, width, height) ? mImpl->Store(slot) : 0;
}

void GlRenderBackend::DestroyTexture(TextureId texture) {
    mImpl->MakeCurrent();
    TextureSlot* t = mImpl->Find(texture);
    if (!t) return;
    mImpl->Release(*t);
    mImpl->freeTextures.push_back(texture);
}

ProgramId GlRenderBackend::CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
    mImpl->MakeCurrent();
    Program p;
    if (!mImpl->Link(vertex, fragment, p, error)) return 0;
    auto& programs = mImpl->programs;
    if (!mImpl->freePrograms.empty()) {
        ProgramId id = mImpl->freePrograms.back();
        mImpl->freePrograms.pop_back();
        programs[id] = std::move(p);
        return id;
    }
    programs.push_back(std::move(p));
    return static_cast<ProgramId>(programs.size() - 1);
}

void GlRenderBackend::DestroyProgram(ProgramId program) {
    mImpl->MakeCurrent();
    auto& programs = mImpl->programs;
    if (program == 0 || program >= programs.size() || !programs[program].program) return;
    mImpl->gl.DeleteProgram(programs[program].program);
    programs[program] = Program{};
    mImpl->freePrograms.push_back(program);
}

void GlRenderBackend::Draw(const DrawList& list) {
    mImpl->MakeCurrent();
    Impl& m = *mImpl;
    Gl& gl = m.gl;
    TextureSlot* target = m.Target(list.target);
    if (!target) return;
    const bool multisampled = target == &m.output && m.msaaFramebuffer;
    gl.BindFramebuffer(GL_FRAMEBUFFER, multisampled ? m.msaaFramebuffer : target->framebuffer);
    gl.Viewport(0, 0, target->width, target->height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(list.clear.r / 255.0f, list.clear.g / 255.0f, list.clear.b / 255.0f, list.clear.a / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Every way out of the pass resolves the samples of each pixel, averaged, into the output.
    struct Resolve {
        Impl& m;
        bool on;
        ~Resolve() {
            if (!on) return;
            m.gl.Disable(GL_SCISSOR_TEST);
            m.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m.msaaFramebuffer);
            m.gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m.output.framebuffer);
            m.gl.BlitFramebuffer(0, 0, m.width, m.height, 0, 0, m.width, m.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            m.gl.BindFramebuffer(GL_FRAMEBUFFER, m.output.framebuffer);
        }
    } resolve{m, multisampled};
    if (list.batches.empty()) return;

    gl.BindVertexArray(m.vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(RenderVertex)),
                  list.vertices.data(), GL_STREAM_DRAW);
    gl.Enable(GL_BLEND);

    // Output pixels (top-left origin, y down) to clip space. Row 0 of a frame buffer is the
    // bottom, so render targets keep the engine's bottom-row-first order.
    const float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
    const float matrix[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};

    ProgramId program = ~0u, tintProgram = ~0u;
    glm::vec4 lastTint(-1.0f);
    TextureId texture = ~0u;
    int blend = -1;
    int clipped = -1;
    ClipBox clip{-1, -1, -1, -1};
    for (const DrawBatch& b : list.batches) {
        ProgramId pid = b.program < m.programs.size() && m.programs[b.program].program ? b.program : 0;
        const Program& p = m.programs[pid];
        if (pid != program) {
            gl.UseProgram(p.program);
            if (p.matrix >= 0) gl.UniformMatrix4fv(p.matrix, 1, GL_FALSE, matrix);
            program = pid;
        }
        glm::vec4 tint(1.0f);
        if (b.material && b.material->HasColor("_Color")) tint = b.material->GetColor("_Color");
        if (p.tint >= 0 && (tint != lastTint || pid != tintProgram)) {
            gl.Uniform4f(p.tint, tint.r, tint.g, tint.b, tint.a);
            lastTint = tint;
            tintProgram = pid;
        }
        if (b.material) {
            auto set = [&](const std::string& name, GLenum type) -> GLint {
                auto it = p.uniforms.find(name);
                return it != p.uniforms.end() && it->second.type == type ? it->second.location : -1;
            };
            for (const auto& [name, value] : b.material->Floats())
                if (GLint at = set(name, GL_FLOAT); at >= 0) gl.Uniform1f(at, value);
            for (const auto* values : {&b.material->Vectors(), &b.material->Colors()})
                for (const auto& [name, v] : *values)
                    if (GLint at = set(name, GL_FLOAT_VEC4); at >= 0) gl.Uniform4f(at, v.x, v.y, v.z, v.w);
            for (int i = 0; i < b.samplerCount; ++i) {
                const SamplerBinding& s = list.samplers[static_cast<std::size_t>(b.firstSampler + i)];
                GLint at = set(*s.name, GL_SAMPLER_2D);
                if (at < 0) continue;
                const TextureSlot* t = m.Find(s.texture);
                gl.ActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
                gl.BindTexture(GL_TEXTURE_2D, t ? t->texture : m.white);
                gl.Uniform1i(at, 1 + i);
            }
            if (b.samplerCount) {
                gl.ActiveTexture(GL_TEXTURE0);
                texture = ~0u;
            }
        }
        if (b.texture != texture) {
            const TextureSlot* t = m.Find(b.texture);
            gl.BindTexture(GL_TEXTURE_2D, t ? t->texture : m.white);
            texture = b.texture;
        }
        if (static_cast<int>(b.blend) != blend) {
            if (b.blend == BlendMode::Additive)
                gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else
                gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            blend = static_cast<int>(b.blend);
        }
        if (static_cast<int>(b.clipped) != clipped) {
            if (b.clipped)
                gl.Enable(GL_SCISSOR_TEST);
            else
                gl.Disable(GL_SCISSOR_TEST);
            clipped = b.clipped;
        }
        if (b.clipped && !(b.clip == clip)) {
            // Scissor boxes count rows from the bottom.
            gl.Scissor(b.clip.x, target->height - (b.clip.y + b.clip.height), std::max(b.clip.width, 0),
                       std::max(b.clip.height, 0));
            clip = b.clip;
        }
        gl.DrawArrays(GL_TRIANGLES, b.firstVertex, b.vertexCount);
    }
    gl.Disable(GL_SCISSOR_TEST);
}

void GlRenderBackend::Present() {
    mImpl->MakeCurrent();
    Impl& m = *mImpl;
    Gl& gl = m.gl;
    if (m.headless) {
        gl.Finish();
        return;
    }
    int dw = 0, dh = 0;
    Sdl().SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m.output.framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.BlitFramebuffer(0, 0, m.width, m.height, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                       dw == m.width && dh == m.height ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    Sdl().SDL_GL_SwapWindow(m.window);
}

bool GlRenderBackend::ReadPixels(TextureId target, PixelImage& out) {
    mImpl->MakeCurrent();
    Impl& m = *mImpl;
    TextureSlot* t = m.Target(target);
    if (!t) return false;
    Gl& gl = m.gl;
    out.width = t->width;
    out.height = t->height;
    std::vector<Color32> rows(static_cast<std::size_t>(t->width) * t->height);
    for (int i = 0; i < 32 && gl.GetError() != GL_NO_ERROR; ++i) {}  // only this read's error counts
    gl.BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    gl.ReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (gl.GetError() != GL_NO_ERROR) return false;
    // GL's rows run from the bottom; a PixelImage's from the top.
    out.pixels.resize(rows.size());
    for (int y = 0; y < t->height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y) * t->width, t->width,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(t->height - 1 - y) * t->width);
    return true;
}

void GlRenderBackend::PollEvents(std::vector<InputEvent>& out) {
    if (mImpl->events) mImpl->events->Poll(out);
}

void GlRenderBackend::SetTextInput(bool active) {
    if (mImpl->headless) return;
    if (active)
        Sdl().SDL_StartTextInput();
    else
        Sdl().SDL_StopTextInput();
}

void GlRenderBackend::SetSwapInterval(int count) {
    if (mImpl->headless) return;
    mImpl->MakeCurrent();
    // Drivers may refuse intervals above 1: every refresh is the nearest they allow.
    if (Sdl().SDL_GL_SetSwapInterval(count) != 0 && count > 1) Sdl().SDL_GL_SetSwapInterval(1);
}

int GlRenderBackend::SetOutputSamples(int samples) {
    mImpl->MakeCurrent();
    Impl& m = *mImpl;
    GLint most = 0;
    m.gl.GetIntegerv(GL_MAX_SAMPLES, &most);
    const int wanted = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
    if (wanted == m.samples) return m.samples;
    m.ReleaseMultisample();
    if (wanted > 1 && !m.MakeMultisample(wanted)) return 0;
    return m.samples;
}

void GlRenderBackend::Finish() {
    mImpl->MakeCurrent();
    mImpl->gl.Finish();
}

}  // namespace hearth::engine
