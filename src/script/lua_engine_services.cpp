// More of the engine for Lua, under `Engine` and `Tween`: the key-code enumeration, sprite
// renderers, quality and render settings, scene loading and asynchronous operations (scene and
// bundle loads with progress), the legacy HTTP request object (WWW), the list and dictionary
// containers, and the tween engine's path type, path mode and rotate mode enumerations.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/HttpClient.h"
#include "engine/HttpRequest.h"
#include "engine/InputEvent.h"
#include "engine/QualitySettings.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "script/LuaBindings.h"
#include "script/LuaContainers.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

Engine& RunningEngine(const char* who) {
    Engine* engine = Engine::Current();
    if (!engine) throw BindError(std::string(who) + ": no running engine");
    return *engine;
}

// A load that finishes in a later frame: progress 0..1 and done, plus what it loaded. Shared by
// Lua and the engine side finishing it; the engine side holds it weakly, so an operation Lua
// dropped finishes without anyone to tell.
struct AsyncOperation {
    float progress = 0.0f;
    bool done = false;
    int priority = 0;
    std::shared_ptr<AssetBundle> bundle;  // bundle loads
    // Scene loads: the frame whose end runs the load. Once that frame is over the load has run,
    // so the operation is done even when it failed there (an error line says why) or a later
    // load replaced it and no listener fired; the active scene index tells whether it loaded.
    long long endFrame = -1;

    AsyncOperation& Settle() {
        if (!done && endFrame >= 0 && Time::FrameCount() > endFrame) {
            progress = 1.0f;
            done = true;
        }
        return *this;
    }
};

// Lets go of a scene load's listener once the load has run, fired or not.
Task DropSceneListenerLater(std::shared_ptr<int> handle) {
    co_await NextFrame();
    if (Engine* e = Engine::Current()) e->RemoveSceneLoadedListener(*handle);
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(int index) {
    Engine& engine = RunningEngine("Engine.SceneManager.LoadSceneAsync");
    auto op = std::make_shared<AsyncOperation>();
    auto handle = std::make_shared<int>(0);
    std::weak_ptr<AsyncOperation> weak = op;
    *handle = engine.AddSceneLoadedListener([weak, handle, index](int loaded) {
        if (loaded != index) return;
        if (auto o = weak.lock()) {
            o->progress = 1.0f;
            o->done = true;
        }
        if (Engine* e = Engine::Current()) e->RemoveSceneLoadedListener(*handle);
    });
    if (!engine.LoadScene(index)) {
        engine.RemoveSceneLoadedListener(*handle);
        throw BindError("Engine.SceneManager.LoadSceneAsync: no scene " + std::to_string(index));
    }
    op->endFrame = Time::FrameCount();
    engine.Tasks().Start(DropSceneListenerLater(handle));
    return op;
}

Task OpenBundleLater(std::weak_ptr<AsyncOperation> weak, std::string path) {
    co_await NextFrame();
    auto op = weak.lock();
    if (!op) co_return;
    op->bundle = AssetBundle::LoadFromFile(path);
    op->progress = 1.0f;
    op->done = true;
}

std::shared_ptr<AsyncOperation> LoadBundleAsync(const std::string& path) {
    Engine& engine = RunningEngine("Engine.Bundle.LoadFromFileAsync");
    auto op = std::make_shared<AsyncOperation>();
    engine.Tasks().Start(OpenBundleLater(op, path));
    return op;
}

// The legacy request object: a GET (or a form POST) started at creation on the running engine's
// HTTP client, which progresses it once a frame.
struct WWW {
    std::string url;
    std::shared_ptr<HttpRequest> request;
};

// Bytes received over the announced length, 1 once done; 0 while the length is unknown (a
// chunked body). A body that grows past its announced length (decoded on the fly) reads 1.
float Progress(const HttpRequest& request) {
    if (request.IsDone()) return 1.0f;
    const std::int64_t length = request.ContentLength();
    if (length <= 0) return 0.0f;
    const double share = static_cast<double>(request.BytesReceived()) / static_cast<double>(length);
    return static_cast<float>(std::min(share, 1.0));
}

std::shared_ptr<WWW> NewWWW(const std::string& url, const Dictionary* form) {
    Engine& engine = RunningEngine("Engine.WWW.New");
    auto www = std::make_shared<WWW>();
    www->url = url;
    HttpClient& http = engine.GetService<HttpClient>();
    if (form) {
        HttpFormFields fields;
        for (const auto& [key, value] : form->items) {
            if (const std::string* s = std::any_cast<std::string>(&value))
                fields.emplace_back(key, *s);
            else if (const double* d = std::any_cast<double>(&value))
                fields.emplace_back(key, std::to_string(*d));
            else
                throw BindError("Engine.WWW.New: form field \"" + key + "\" is neither a string nor a number");
        }
        www->request = http.PostForm(url, fields);
    } else {
        www->request = http.Get(url);
    }
    return www;
}

// The quality level: the 2D renderer has one ("Default"); the level is kept for the game to
// read back. vSyncCount and antiAliasing act (engine/QualitySettings.h).
int& QualityLevel() {
    static int level = 0;
    return level;
}
// The scene's ambient light, kept for the game to read: sprites and UI draw unlit, so no light
// changes a pixel.
Color& AmbientLight() {
    static Color color{glm::vec4(0.2f, 0.2f, 0.2f, 1.0f)};
    return color;
}

std::size_t ListIndex(const List* list, int index, const char* who) {
    if (index < 1 || static_cast<std::size_t>(index) > list->items.size())
        throw BindError(std::string(who) + ": index " + std::to_string(index) + " is outside 1.." +
                        std::to_string(list->items.size()));
    return static_cast<std::size_t>(index - 1);
}

}  // namespace

void RegisterEngineServiceBindings(Registry& r) {
    const std::string E = "Engine";

    // Key codes: the named keys, F1 to F12, the digits and the letters (codes of their characters).
    auto keys = r.Library(E, "KeyCode", "Key codes for Input.GetKey, GetKeyDown and GetKeyUp.");
    const std::pair<const char*, KeyCode> named[] = {
        {"None", KeyCode::None},
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"Return", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Delete", KeyCode::Delete},
        {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow},
        {"RightArrow", KeyCode::RightArrow},
        {"LeftArrow", KeyCode::LeftArrow},
        {"Insert", KeyCode::Insert},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"PageUp", KeyCode::PageUp},
        {"PageDown", KeyCode::PageDown},
        {"RightShift", KeyCode::RightShift},
        {"LeftShift", KeyCode::LeftShift},
        {"RightControl", KeyCode::RightControl},
        {"LeftControl", KeyCode::LeftControl},
        {"RightAlt", KeyCode::RightAlt},
        {"LeftAlt", KeyCode::LeftAlt},
        {"Menu", KeyCode::Menu},
    };
    for (const auto& [name, code] : named) keys.Constant(name, static_cast<int>(code));
    for (int f = 1; f <= 12; ++f) keys.Constant("F" + std::to_string(f), static_cast<int>(KeyCode::F1) + f - 1);
    for (char d = '0'; d <= '9'; ++d) keys.Constant(std::string("Alpha") + d, d);
    for (char c = 'a'; c <= 'z'; ++c) keys.Constant(std::string(1, static_cast<char>(c - 'a' + 'A')), c);

    r.Class<SpriteRenderer, Component>(E, "SpriteRenderer", ClassKind::Object,
                                       "Draws a sprite in the world through the main camera.")
        .Variable<&SpriteRenderer::GetSprite, &SpriteRenderer::SetSprite>("sprite")
        .Variable<[](SpriteRenderer* s) { return Color{s->GetColor()}; },
                  [](SpriteRenderer* s, Color c) { s->SetColor(c.rgba); }>("color")
        .Variable<&SpriteRenderer::GetSortingOrder, &SpriteRenderer::SetSortingOrder>("sortingOrder")
        .Variable<&SpriteRenderer::GetFlipX, &SpriteRenderer::SetFlipX>("flipX")
        .Variable<&SpriteRenderer::GetFlipY, &SpriteRenderer::SetFlipY>("flipY");

    r.Library(E, "QualitySettings",
              "Frame pacing against the display (vSyncCount: 0 by the target frame rate, 1 to 4 every N-th "
              "refresh) and the output's samples a pixel (antiAliasing: 0, 2, 4 or 8); one quality level.")
        .ReadOnly<[] { return std::vector<std::string>{"Default"}; }>("names")
        .Function<[] { return QualityLevel(); }>("GetQualityLevel")
        .Function<[](int level) {
            if (level != 0)
                throw BindError("Engine.QualitySettings.SetQualityLevel: no level " + std::to_string(level));
            QualityLevel() = level;
        }>("SetQualityLevel")
        .Variable<[] { return QualitySettings::Shared().VSyncCount(); },
                  [](int n) { QualitySettings::Shared().SetVSyncCount(n); }>("vSyncCount")
        .Variable<[] { return QualitySettings::Shared().AntiAliasing(); },
                  [](int n) { QualitySettings::Shared().SetAntiAliasing(n); }>("antiAliasing");

    r.Library(E, "RenderSettings", "Scene render settings, kept for the game to read (sprites and UI draw unlit).")
        .Variable<[] { return AmbientLight(); }, [](Color c) { AmbientLight() = c; }>("ambientLight");

    r.Class<AsyncOperation>(E, "AsyncOperation", ClassKind::Shared,
                            "A scene or bundle load finishing in a later frame; progress 0..1.")
        .ReadOnly<[](AsyncOperation* o) { return o->Settle().done; }>("isDone")
        .ReadOnly<[](AsyncOperation* o) { return o->Settle().progress; }>("progress")
        .Field<&AsyncOperation::priority>("priority")
        .ReadOnly<[](AsyncOperation* o) { return o->bundle; }>("assetBundle");

    r.Library(E, "SceneManager", "The scenes of the host by index (0: the first scene).")
        .Function<[](int index) {
            if (!RunningEngine("Engine.SceneManager.LoadScene").LoadScene(index))
                throw BindError("Engine.SceneManager.LoadScene: no scene " + std::to_string(index));
        }>("LoadScene")
        .Function<&LoadSceneAsync>("LoadSceneAsync")
        .Function<[] { return RunningEngine("Engine.SceneManager").GetActiveSceneIndex(); }>("GetActiveSceneIndex");

    r.Library(E, "BundleLoader", "Bundles opened from a file path (or a \"://\" location) in a later frame.")
        .Function<&LoadBundleAsync>("LoadFromFileAsync")
        .Function<[](const std::string& path) { return AssetBundle::LoadFromFile(path); }>("LoadFromFile");

    r.Class<WWW>(E, "WWW", ClassKind::Shared, "An HTTP GET (or form POST) progressed once a frame.")
        .Constructors<[](const std::string& url) { return NewWWW(url, nullptr); },
                      [](const std::string& url, std::shared_ptr<Dictionary> form) {
                          return NewWWW(url, form.get());
                      }>()
        .ReadOnly<[](WWW* w) { return w->url; }>("url")
        .ReadOnly<[](WWW* w) { return w->request->IsDone(); }>("isDone")
        .ReadOnly<[](WWW* w) { return Progress(*w->request); }>("progress")
        .ReadOnly<[](WWW* w) { return static_cast<double>(w->request->BytesReceived()); }>("bytesDownloaded")
        .ReadOnly<[](WWW* w) { return static_cast<int>(w->request->Status()); }>("responseCode")
        .ReadOnly<[](WWW* w) -> std::optional<std::string> {
            if (!w->request->IsDone() || w->request->IsSucceeded()) return std::nullopt;
            return w->request->Error();
        }>("error")
        .ReadOnly<[](WWW* w) { return w->request->IsSucceeded() ? w->request->Body() : std::string(); }>("text")
        .Method<[](WWW* w) {
            if (!w->request->IsDone()) w->request->Abort();
        }>("Dispose");

    r.Class<List>(E, "List", ClassKind::Shared, "A list of values, 1-based like a Lua array; shared.")
        .Constructors<[] { return std::make_shared<List>(); }>()
        .ReadOnly<[](List* l) { return static_cast<int>(l->items.size()); }>("Count")
        .Method<[](List* l, std::any v) { l->items.push_back(std::move(v)); }>("Add")
        .Method<[](List* l, int i) { return l->items[ListIndex(l, i, "Engine.List.Get")]; }>("Get")
        .Method<[](List* l, int i, std::any v) { l->items[ListIndex(l, i, "Engine.List.Set")] = std::move(v); }>("Set")
        .Method<[](List* l, int i) {
            l->items.erase(l->items.begin() + static_cast<std::ptrdiff_t>(ListIndex(l, i, "Engine.List.RemoveAt")));
        }>("RemoveAt")
        .Method<[](List* l) { l->items.clear(); }>("Clear")
        .Method<[](List* l) { return l->items; }>("ToTable");

    r.Class<Dictionary>(E, "Dictionary", ClassKind::Shared, "Values by string key; shared.")
        .Constructors<[] { return std::make_shared<Dictionary>(); }>()
        .ReadOnly<[](Dictionary* d) { return static_cast<int>(d->items.size()); }>("Count")
        .Method<[](Dictionary* d, const std::string& k, std::any v) { d->items[k] = std::move(v); }>("Set")
        .Method<[](Dictionary* d, const std::string& k) {
            auto it = d->items.find(k);
            return it == d->items.end() ? std::any() : it->second;
        }>("Get")
        .Method<[](Dictionary* d, const std::string& k) { return d->items.count(k) != 0; }>("ContainsKey")
        .Method<[](Dictionary* d, const std::string& k) { return d->items.erase(k) != 0; }>("Remove")
        .Method<[](Dictionary* d) { d->items.clear(); }>("Clear")
        .Method<[](Dictionary* d) {
            std::vector<std::string> keys;
            for (const auto& [k, v] : d->items) keys.push_back(k);
            return keys;
        }>("Keys");

    const std::string T = "Tween";
    r.Library(T, "PathType", "Path types: Linear 0, CatmullRom 1.").Constant("Linear", 0).Constant("CatmullRom", 1);
    r.Library(T, "PathMode", "Path modes: Ignore 0, Full3D 1, TopDown2D 2, Sidescroller2D 3.")
        .Constant("Ignore", 0)
        .Constant("Full3D", 1)
        .Constant("TopDown2D", 2)
        .Constant("Sidescroller2D", 3);
    r.Library(T, "RotateMode", "Rotate modes: Fast 0, FastBeyond360 1, WorldAxisAdd 2, LocalAxisAdd 3.")
        .Constant("Fast", 0)
        .Constant("FastBeyond360", 1)
        .Constant("WorldAxisAdd", 2)
        .Constant("LocalAxisAdd", 3);
}

}  // namespace hearth::lua
