#include "engine/SdlRenderBackend.h"

#include <SDL2/SDL.h>

#include <cstddef>
#include <optional>

namespace hearth::engine {

// RenderVertex is handed to SDL_RenderGeometry as it is.
static_assert(sizeof(RenderVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(RenderVertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(RenderVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(RenderVertex, u) == offsetof(SDL_Vertex, tex_coord));
static_assert(sizeof(Color32) == sizeof(SDL_Color));

namespace {


KeyCode MapKey(SDL_Keycode sym) {
    // Printable keys, Return, Escape, Backspace, Tab and Delete share their codes with ours.
    if (sym == SDLK_BACKSPACE || sym == SDLK_TAB || sym == SDLK_RETURN || sym == SDLK_ESCAPE || sym == SDLK_SPACE ||
        sym == SDLK_DELETE || (sym > 32 && sym < 127 && !(sym >= 'A' && sym <= 'Z')))
        return static_cast<KeyCode>(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    default: return KeyCode::None;
    }
}

int MapButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

} // namespace

struct SdlRenderBackend::Impl {
    bool headless = false;
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
    std::string description;
    std::vector<SDL_Texture*> textures;  // index + 1 is the TextureId; null slots are free
    std::vector<TextureId> freeIds;
    // Fingers down, by our pointer number (the index): the lowest free number goes to a new one.
    std::vector<std::optional<SDL_FingerID>> fingers;

    int FingerNumber(SDL_FingerID id, bool down) {
        for (std::size_t i = 0; i < fingers.size(); ++i)
            if (fingers[i] && *fingers[i] == id) return static_cast<int>(i);
        if (!down) return -1;
        for (std::size_t i = 0; i < fingers.size(); ++i)
            if (!fingers[i]) {
                fingers[i] = id;
                return static_cast<int>(i);
            }
        fingers.push_back(id);
        return static_cast<int>(fingers.size() - 1);
    }

    ~Impl() {
        for (SDL_Texture* t : textures)
            if (t) SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Texture* Find(TextureId id) const { return id > 0 && id <= textures.size() ? textures[id - 1] : nullptr; }

    // Window pixels to output pixels from the lower-left corner, at the pixel's centre.
    glm::vec2 FromWindow(float x, float y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        float sx = ww > 0 ? float(width) / ww : 1.0f, sy = wh > 0 ? float(height) / wh : 1.0f;
        return {(x + 0.5f) * sx, height - (y + 0.5f) * sy};
    }
};

SdlRenderBackend::SdlRenderBackend(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
SdlRenderBackend::~SdlRenderBackend() = default;

std::unique_ptr<SdlRenderBackend> SdlRenderBackend::Create(const RenderBackendOptions& options, std::string& error) {
    if (options.width <= 0 || options.height <= 0) {
        error = "the output size must be positive";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->headless = options.headless;
    std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    if (options.headless) {
        // The software renderer draws into a plain surface: no video subsystem, no display.
        impl->surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!impl->surface) {
            error = std::string("cannot make a ") + size + " surface: " + SDL_GetError();
            return nullptr;
        }
        impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
        if (!impl->renderer) {
            error = std::string("cannot make the software renderer: ") + SDL_GetError();
            return nullptr;
        }
        impl->width = options.width;
        impl->height = options.height;
        impl->description = "headless (SDL software renderer, " + size + " in memory)";
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window: ") + SDL_GetError() + " (use --headless without a display)";
            return nullptr;
        }
        impl->videoStarted = true;
        impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, SDL_WINDOW_SHOWN);
        if (!impl->window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return nullptr;
        }
        std::string fallback;
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!impl->renderer) {
            fallback = std::string(": no accelerated renderer (") + SDL_GetError() + ")";
            impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!impl->renderer) {
            error = std::string("cannot make a renderer for the window: ") + SDL_GetError();
            return nullptr;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(impl->renderer, &info);
        // What SDL gave, not what was asked for (SDL_RENDER_DRIVER may choose the software one).
        std::string how = (info.flags & SDL_RENDERER_ACCELERATED) ? "accelerated" : "software" + fallback;
        if (SDL_GetRendererOutputSize(impl->renderer, &impl->width, &impl->height) != 0) {
            impl->width = options.width;
            impl->height = options.height;
        }
        impl->description = std::string("window (SDL ") + (info.name ? info.name : "?") + " renderer, " + how + ", " +
                            std::to_string(impl->width) + "x" + std::to_string(impl->height) + ")";
    }
    // Untextured triangles blend like textured ones.
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    return std::unique_ptr<SdlRenderBackend>(new SdlRenderBackend(std::move(impl)));
}

const std::string& SdlRenderBackend::Describe() const { return mImpl->description; }
bool SdlRenderBackend::IsHeadless() const { return mImpl->headless; }
int SdlRenderBackend::Width() const { return mImpl->width; }
int SdlRenderBackend::Height() const { return mImpl->height; }

TextureId SdlRenderBackend::CreateTexture(int width, int height) {
    SDL_Texture* t = SDL_CreateTexture(mImpl->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return 0;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    TextureId id;
    if (!mImpl->freeIds.empty()) {
        id = mImpl->freeIds.back();
        mImpl->freeIds.pop_back();
        mImpl->textures[id - 1] = t;
    } else {
        mImpl->textures.push_back(t);
        id = static_cast<TextureId>(mImpl->textures.size());
    }
    return id;
}

bool SdlRenderBackend::UpdateTexture(TextureId texture, const Color32* pixels) {
    SDL_Texture* t = mImpl->Find(texture);
    int w = 0, h = 0;
    if (!t || !pixels || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) return false;
    return SDL_UpdateTexture(t, nullptr, pixels, w * static_cast<int>(sizeof(Color32))) == 0;
}

void SdlRenderBackend::DestroyTexture(TextureId texture) {
    SDL_Texture* t = mImpl->Find(texture);
    if (!t) return;
    SDL_DestroyTexture(t);
    mImpl->textures[texture - 1] = nullptr;
    mImpl->freeIds.push_back(texture);
}

void SdlRenderBackend::BeginFrame(Color32 clear) {
    SDL_SetRenderDrawColor(mImpl->renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(mImpl->renderer);
}

void SdlRenderBackend::DrawTriangles(TextureId texture, const RenderVertex* vertices, int vertexCount,
                                     const int* indices, int indexCount) {
    if (vertexCount < 3 || indexCount < 3) return;
    SDL_RenderGeometry(mImpl->renderer, mImpl->Find(texture), reinterpret_cast<const SDL_Vertex*>(vertices),
                       vertexCount, indices, indexCount - indexCount % 3);
}

void SdlRenderBackend::EndFrame() { SDL_RenderPresent(mImpl->renderer); }

bool SdlRenderBackend::ReadPixels(PixelImage& out) {
    out.width = mImpl->width;
    out.height = mImpl->height;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, Color32{});
    return SDL_RenderReadPixels(mImpl->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                                out.width * static_cast<int>(sizeof(Color32))) == 0;
}

void SdlRenderBackend::SetTextInput(bool active) {
    if (mImpl->headless) return;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlRenderBackend::PollEvents(std::vector<InputEvent>& out) {
    if (mImpl->headless) return;
    Impl& m = *mImpl;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.push_back(InputEvent::Of(InputEventType::Quit));
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            out.push_back(InputEvent::Of(InputEventType::Minimized));
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.push_back(InputEvent::Of(InputEventType::Restored));
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(InputEvent::Of(InputEventType::FocusLost)); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(InputEvent::Of(InputEventType::FocusGained)); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: out.push_back(InputEvent::Of(InputEventType::Minimized)); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: out.push_back(InputEvent::Of(InputEventType::Restored)); break;
            case SDL_WINDOWEVENT_CLOSE: out.push_back(InputEvent::Of(InputEventType::Quit)); break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a finger: the finger counts
            int button = MapButton(e.button.button);
            if (button < 0) break;
            auto type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
            out.push_back(InputEvent::Pointer(type, m.FromWindow(float(e.button.x), float(e.button.y)), button));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back(InputEvent::Pointer(InputEventType::PointerMove, m.FromWindow(float(e.motion.x), float(e.motion.y))));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // SDL's copy of a mouse: the mouse counts
            // Every finger is a pointer of its own; finger 0 is the primary one.
            int finger = m.FingerNumber(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (finger < 0) break;
            auto type = e.type == SDL_FINGERDOWN   ? InputEventType::PointerDown
                        : e.type == SDL_FINGERUP ? InputEventType::PointerUp
                                                 : InputEventType::PointerMove;
            if (e.type == SDL_FINGERUP) m.fingers[finger].reset();
            out.push_back(InputEvent::Touch(type, {e.tfinger.x * m.width, (1.0f - e.tfinger.y) * m.height}, finger));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            KeyCode key = MapKey(e.key.keysym.sym);
            if (key == KeyCode::None) break;
            out.push_back(InputEvent::Key(e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp, key));
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev = InputEvent::Of(InputEventType::Text);
            ev.text = e.text.text;
            out.push_back(std::move(ev));
            break;
        }
        case SDL_TEXTEDITING: {
            InputEvent ev = InputEvent::Of(InputEventType::Compose);
            ev.text = e.edit.text;
            ev.cursor = e.edit.start;
            out.push_back(std::move(ev));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            InputEvent ev = InputEvent::Of(InputEventType::Wheel);
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            ev.scroll = glm::vec2(float(e.wheel.x), float(e.wheel.y)) * dir;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            ev.position = m.FromWindow(float(mx), float(my));
            out.push_back(std::move(ev));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace hearth::engine
