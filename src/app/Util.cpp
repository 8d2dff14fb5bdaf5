#include "app/Util.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppConst.h"
#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/MoviePlayer.h"
#include "engine/PackagedData.h"
#include "engine/NodeTemplate.h"
#include "engine/SkeletonAnimation.h"
#include "engine/UIRect.h"
#include "engine/WallClock.h"

namespace hearth {

using engine::Node;
using engine::Transform;

namespace {

struct Hooks {
    std::function<void()> collect;
    std::function<void()> unloadUnused;
    Util::MovieHandler movie;
};
Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

std::mutex& LogFileLock() {
    static std::mutex lock;
    return lock;
}

std::string Hex(const unsigned char* bytes, unsigned int count) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(count * 2, '0');
    for (unsigned int i = 0; i < count; ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 0xF];
    }
    return out;
}

// A file descriptor closed on every path out.
struct Fd {
    int fd = -1;
    explicit Fd(const std::string& path) {
        do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Reads up to `size` bytes; -1 on an error (errno set).
ssize_t ReadSome(int fd, unsigned char* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

std::string Reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

std::string_view Trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

// Round half to even, whatever the floating-point environment's rounding mode.
double RoundHalfEven(double value) {
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// A numeric text: an integer when it is written as one (no precision lost on large values),
// else a finite decimal number. False for anything else.
struct Number {
    bool isInteger = false;
    std::int64_t integer = 0;
    double real = 0;
};
bool ParseNumber(std::string_view text, Number& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
    }
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    {
        auto [ptr, ec] = std::from_chars(text.data(), end, out.integer);
        if (ec == std::errc() && ptr == end) {
            out.isInteger = true;
            return true;
        }
    }
    auto [ptr, ec] = std::from_chars(text.data(), end, out.real, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(out.real)) return false;
    out.isInteger = false;
    return true;
}

Number ParseOrThrow(const char* conversion, std::string_view text) {
    Number n;
    if (!ParseNumber(text, n))
        throw std::invalid_argument(std::string("Util.") + conversion + ": not a number: \"" + std::string(text) +
                                    "\"");
    return n;
}

std::string ToText(double value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("?");
}

std::mt19937_64& Rng() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return rng;
}

// Byte offset of UTF-8 character `index`, or npos when index is past the end.
std::size_t CharOffset(std::string_view text, int index) {
    if (index < 0) return std::string_view::npos;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation && i > 0) continue;
        if (seen == index) return i;
        ++seen;
    }
    return seen == index ? text.size() : std::string_view::npos;
}

// The overlay node's lines component: found on the kept roots (or the scene's), else made.
DebugOverlay* FindOverlay(engine::Engine& engine) {
    static engine::WeakRef<DebugOverlay> cached;
    if (DebugOverlay* overlay = cached.Get(); overlay && !overlay->IsDestroyed()) return overlay;
    for (auto* roots : {&engine.GetKeptRoots(), &engine.GetRoots()})
        for (auto& root : *roots)
            if (!root->IsDestroyed() && root->GetName() == DebugOverlay::NODE_NAME)
                if (auto* overlay = root->Get<DebugOverlay>()) {
                    cached = overlay;
                    return overlay;
                }
    Node* node = Node::Create(DebugOverlay::NODE_NAME, nullptr, Node::Kind::UI);
    node->KeepAcrossScenes();
    auto* overlay = node->Add<DebugOverlay>();
    cached = overlay;
    return overlay;
}

// Where the line under a screen point meets the rect's plane, in world space. A rect under a
// canvas lives in the canvas's world, which is the screen's pixel space (the renderer draws
// canvases unprojected), so the screen point is the world point there. Any other rect is placed
// through the main camera, which looks along +z; without one the screen point is the world point.
bool ScreenToRectPlane(engine::UIRect* rect, glm::vec2 screen, glm::vec3& hit) {
    if (!rect) return false;
    glm::vec3 origin(screen, 0.0f);
    engine::Camera* cam = engine::Canvas::Of(rect->GetNode()) ? nullptr : engine::Camera::Main();
    if (cam) {
        auto& facts = engine::AppFacts::Shared();
        glm::vec2 size(static_cast<float>(facts.ScreenWidth()), static_cast<float>(facts.ScreenHeight()));
        glm::vec3 world = cam->ScreenToWorldPoint(screen, size);
        origin = glm::vec3(world.x, world.y, cam->GetTransform()->GetPosition().z);
    }
    const glm::vec3 direction(0.0f, 0.0f, 1.0f);
    glm::mat4 m = rect->GetWorldMatrix();
    glm::vec3 normal(m[2]);
    glm::vec3 onPlane(m[3]);
    float facing = glm::dot(direction, normal);
    if (std::fabs(facing) < 1e-6f) return false;
    float t = glm::dot(onPlane - origin, normal) / facing;
    hit = origin + direction * t;
    return true;
}

}  // namespace

// Logging ------------------------------------------------------------------------------------

void DebugOverlay::AddLine(std::string text) {
    mLines.push_back(std::move(text));
    while (mLines.size() > MAX_LINES) mLines.pop_front();
    Show();
}

void DebugOverlay::Clear() {
    mLines.clear();
    Show();
}

std::string DebugOverlay::ShownText() const {
    std::string shown;
    std::size_t first = mLines.size() > VISIBLE_LINES ? mLines.size() - VISIBLE_LINES : 0;
    for (std::size_t i = first; i < mLines.size(); ++i) {
        if (i > first) shown += '\n';
        shown += mLines[i];
    }
    return shown;
}

void DebugOverlay::EnsureVisuals() {
    Node* self = GetNode();
    if (!self || !self->GetRect() || (mPanel.Get() && mText.Get())) return;
    if (!self->Get<engine::Canvas>()) {
        auto* canvas = self->Add<engine::Canvas>();
        canvas->sortingOrder = SORTING_ORDER;
        canvas->overrideSorting = true;
        self->Add<engine::CanvasScaler>();
    }
    // The backdrop hugs the bottom of the screen, as tall as the lines shown.
    Node* panel = Node::Create("Panel", self, Node::Kind::UI);
    engine::UIRect* r = panel->GetRect();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 0});
    r->SetPivot({0.5f, 0});
    r->SetAnchoredPosition({0, 0});
    r->SetSizeDelta({0, 0});
    auto* backdrop = panel->Add<engine::Image>();
    backdrop->SetColor({0, 0, 0, 0.5f});
    backdrop->SetRaycastTarget(false);
    Node* lines = Node::Create("Lines", panel, Node::Kind::UI);
    engine::UIRect* t = lines->GetRect();
    t->SetAnchorMin({0, 0});
    t->SetAnchorMax({1, 1});
    t->SetOffsetMin({8, 4});
    t->SetOffsetMax({-8, -4});
    auto* text = lines->Add<engine::Text>();
    text->SetFontSize(FONT_SIZE);
    text->SetAlignment(engine::TextAnchor::LowerLeft);
    text->SetRaycastTarget(false);
    mPanel = engine::WeakRef<Node>(panel);
    mText = engine::WeakRef<Node>(lines);
}

void DebugOverlay::Show() {
    EnsureVisuals();
    Node* panel = mPanel.Get();
    Node* lines = mText.Get();
    if (!panel || !lines) return;
    std::size_t count = std::min(mLines.size(), VISIBLE_LINES);
    panel->SetActive(count > 0);
    // A line is about 1.25 font sizes tall; the backdrop adds its margins.
    panel->GetRect()->SetSizeDelta({0, count ? std::ceil(count * FONT_SIZE * 1.25f) + 8.0f : 0.0f});
    if (auto* text = lines->Get<engine::Text>()) text->SetText(ShownText());
}

void Util::Log(std::string_view text) {
    if (AppConst::IsLogger) engine::Log::Info(text);
}

void Util::LogWarning(std::string_view text) { engine::Log::Warn(text); }

void Util::LogError(std::string_view text) { engine::Log::Error(text); }

void Util::LogUI(std::string_view text) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Info(text);
        return;
    }
    FindOverlay(*engine)->AddLine(std::string(text));
}

std::string Util::LogFilePath() { return engine::AppFacts::Shared().WritableDataPath() + "/log.txt"; }

void Util::LogFile(std::string_view text) {
    const std::string& folder = engine::AppFacts::Shared().WritableDataPath();
    // Without a writable data folder the path would be "/log.txt" at the file-system root.
    if (folder.empty()) {
        engine::Log::Error("LogFile: no writable data folder is set");
        return;
    }
    std::string path = LogFilePath();
    std::lock_guard<std::mutex> guard(LogFileLock());
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) size = 0;  // a missing log file counts as empty
    std::FILE* file = std::fopen(path.c_str(), size >= LOG_FILE_LIMIT ? "wb" : "ab");
    if (!file) {
        engine::Log::Error("LogFile: cannot open " + Reason(path, errno));
        return;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fputc('\n', file) != EOF;
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) engine::Log::Error("LogFile: cannot write " + Reason(path, error));
}

// Digests and time ---------------------------------------------------------------------------

std::string Util::MD5(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr))
        throw std::runtime_error("md5() fail, error:digest failed");
    return Hex(digest, length);
}

std::string Util::MD5File(const std::string& path) {
    const std::string FAIL = "md5file() fail, error:";
    Fd file(path);
    if (file.fd < 0) throw std::runtime_error(FAIL + Reason(path, errno));
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
        throw std::runtime_error(FAIL + path + ": digest set-up failed");
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[MD5_BLOCK]);
    for (;;) {
        ssize_t got = ReadSome(file.fd, buffer.get(), MD5_BLOCK);
        if (got < 0) throw std::runtime_error(FAIL + Reason(path, errno));
        if (got == 0) break;
        if (!EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(got)))
            throw std::runtime_error(FAIL + path + ": digest failed");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx.get(), digest, &length)) throw std::runtime_error(FAIL + path + ": digest failed");
    return Hex(digest, length);
}

std::int64_t Util::GetTime() { return engine::WallClock::NowMs(); }

double Util::GetTimestamp() { return static_cast<double>(GetTime()); }

// Conversions and strings --------------------------------------------------------------------

void Util::ThrowRange(const char* conversion, const std::string& value) {
    throw std::out_of_range(std::string("Util.") + conversion + ": " + value + " is out of range");
}

std::int32_t Util::Int(double value) {
    if (std::isnan(value)) throw std::invalid_argument("Util.Int: not a number: NaN");
    double rounded = RoundHalfEven(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) ThrowRange("Int", ToText(value));
    return static_cast<std::int32_t>(rounded);
}

std::int32_t Util::Int(std::string_view text) {
    Number n = ParseOrThrow("Int", text);
    return n.isInteger ? Int(n.integer) : Int(n.real);
}

std::int64_t Util::Long(double value) {
    if (std::isnan(value)) throw std::invalid_argument("Util.Long: not a number: NaN");
    double rounded = RoundHalfEven(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) ThrowRange("Long", ToText(value));
    return static_cast<std::int64_t>(rounded);
}

std::int64_t Util::Long(std::string_view text) {
    Number n = ParseOrThrow("Long", text);
    return n.isInteger ? n.integer : Long(n.real);
}

float Util::Float(double value) {
    // Converting a finite double beyond float's range is undefined: refuse it.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        ThrowRange("Float", ToText(value));
    double single = static_cast<float>(value);
    if (!std::isfinite(single)) return static_cast<float>(single);
    return static_cast<float>(RoundHalfEven(single * 100.0) / 100.0);
}

float Util::Float(std::string_view text) {
    Number n = ParseOrThrow("Float", text);
    return Float(n.isInteger ? static_cast<double>(n.integer) : n.real);
}

std::int32_t Util::RandomInt(std::int32_t min, std::int32_t max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<std::int32_t>(min, max - 1)(Rng());
}

void Util::SeedRandom(std::uint64_t seed) { Rng().seed(seed); }

float Util::Random(float min, float max) {
    if (!(max > min)) return min;
    double upper = std::nextafter(static_cast<double>(max), std::numeric_limits<double>::infinity());
    double value = std::uniform_real_distribution<double>(min, upper)(Rng());
    return std::clamp(static_cast<float>(value), min, max);
}

std::string Util::StrInsert(int index, std::string_view value, std::string_view insert) {
    std::size_t at = CharOffset(value, index);
    if (at == std::string_view::npos)
        throw std::out_of_range("Util.StrInsert: index " + std::to_string(index) + " is outside the text");
    std::string out;
    out.reserve(value.size() + insert.size());
    out.append(value.substr(0, at)).append(insert).append(value.substr(at));
    return out;
}

// Scene nodes --------------------------------------------------------------------------------

Node* Util::NodeOf(Transform* transform) { return transform ? transform->GetNode() : nullptr; }

Transform* Util::Find(Transform* transform, std::string_view path) {
    Node* found = Child(transform, path);
    return found ? found->GetTransform() : nullptr;
}

Node* Util::Child(Node* node, std::string_view path) {
    if (!node || node->IsDestroyed()) return nullptr;
    return node->Find(path);
}

Node* Util::Child(Transform* transform, std::string_view path) { return Child(NodeOf(transform), path); }

Node* Util::Peer(Node* node, std::string_view path) {
    if (!node || node->IsDestroyed()) return nullptr;
    return Child(node->GetParent(), path);
}

Node* Util::Peer(Transform* transform, std::string_view path) { return Peer(NodeOf(transform), path); }

engine::Component* Util::Get(Node* node, std::string_view path, std::string_view typeName) {
    Node* at = Child(node, path);
    return at ? at->GetComponentByType(typeName) : nullptr;
}

engine::Component* Util::Add(Node* node, std::string_view typeName) {
    if (!node) return nullptr;
    const auto* info = engine::ComponentRegistry::Find(typeName);
    if (!info || !info->factory) {
        LogError("Util.Add: no component type \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    for (auto& c : node->GetComponents())
        if (c->GetTypeName() == typeName) c->Destroy();
    return node->AddComponent(info->factory());
}

Node* Util::AddChild(Transform* parent, const engine::NodeTemplate* prefab) { return AddChild(NodeOf(parent), prefab); }

Node* Util::AddChild(Node* parent, const engine::NodeTemplate* prefab) {
    if (!prefab) {
        LogError("Util.AddChild: no node template");
        return nullptr;
    }
    return prefab->Instantiate(parent);
}

void Util::ClearChild(Transform* transform) { ClearChild(NodeOf(transform)); }

void Util::ClearChild(Node* node) {
    if (!node) return;
    for (std::size_t i = node->GetChildCount(); i-- > 0;)
        if (Node* child = node->GetChild(i)) child->Destroy();
}

void Util::ClearMemory() {
    Hooks& hooks = GetHooks();
    if (hooks.collect) hooks.collect();
    if (hooks.unloadUnused) hooks.unloadUnused();
}

void Util::SetGarbageCollector(std::function<void()> collect) { GetHooks().collect = std::move(collect); }

void Util::SetUnusedAssetUnloader(std::function<void()> unload) { GetHooks().unloadUnused = std::move(unload); }

// Files --------------------------------------------------------------------------------------

std::int64_t Util::GetFileSize(const std::string& path) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("GetFileSize: " + path + ": " + ec.message());
    return static_cast<std::int64_t>(size);
}

std::string Util::GetFileText(const std::string& path) {
    Fd file(path);
    if (file.fd < 0) throw std::runtime_error("GetFileText: " + Reason(path, errno));
    std::string text;
    unsigned char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ReadSome(file.fd, buffer, sizeof buffer);
        if (got < 0) throw std::runtime_error("GetFileText: " + Reason(path, errno));
        if (got == 0) break;
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    return text;
}

void Util::CreateFolder(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path))
        throw std::runtime_error("CreateFolder: " + path + ": " + (ec ? ec.message() : std::string("not a folder")));
}

// Screen and UI ------------------------------------------------------------------------------

glm::vec2 Util::ScreenPointToLocal(engine::UIRect* rect, glm::vec2 screenPoint) {
    glm::vec3 hit;
    if (!ScreenToRectPlane(rect, screenPoint, hit)) return glm::vec2(0.0f);
    return glm::vec2(rect->InverseTransformPoint(hit));
}

glm::vec2 Util::ScreenPointToLocalPoint(engine::UIRect* rect, glm::vec2 screenPoint) {
    return ScreenPointToLocal(rect, screenPoint);
}

glm::vec2 Util::ScreenPointToWorld(engine::UIRect* rect, glm::vec2 screenPoint) {
    glm::vec3 hit;
    if (!ScreenToRectPlane(rect, screenPoint, hit)) return glm::vec2(0.0f);
    return glm::vec2(hit);
}

// Reachability -------------------------------------------------------------------------------

bool Util::NetAvailable() {
    return engine::AppFacts::Shared().InternetReachability() != engine::Reachability::NotReachable;
}

bool Util::IsWifi() {
    return engine::AppFacts::Shared().InternetReachability() == engine::Reachability::ViaLocalAreaNetwork;
}

// Media --------------------------------------------------------------------------------------

void Util::SetMovieHandler(MovieHandler handler) { GetHooks().movie = std::move(handler); }

void Util::PlayMovie(const std::string& name) {
    if (auto& handler = GetHooks().movie) {
        handler(name);
        return;
    }
    // The packaged file, decoded by the engine's movie player; one that cannot be read or
    // decoded has logged why and ended.
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        LogError("PlayMovie: no engine runs, \"" + name + "\" ends at once");
        return;
    }
    std::optional<std::string> bytes = engine::PackagedData::Shared().ReadBytes(name);
    if (!bytes) {
        LogError("PlayMovie: cannot read \"" + name + "\" from the packaged data, it ends at once");
        return;
    }
    engine->GetService<engine::MoviePlayer>().Play(name, std::move(*bytes));
}

void Util::PlaySkeletonAnimation(Node* node) {
    if (!node) return;
    if (auto* anim = node->Get<engine::SkeletonAnimation>()) anim->Play();
}

void Util::PlaySkeletonAnimation(Node* node, int times, std::function<void()> callback) {
    if (!node) return;
    auto* anim = node->Get<engine::SkeletonAnimation>();
    if (!anim) return;
    int serial = anim->Play(anim->animationName, false, times);
    if (serial == 0) return;  // unknown animation: it never completes, so nothing to wait for
    auto handle = std::make_shared<int>(0);
    *handle = anim->AddCompleteListener(
        [handle, serial, callback = std::move(callback)](engine::SkeletonAnimation& a, int done) {
            a.RemoveCompleteListener(*handle);
            // Only the completion of our own play counts, not that of a later one.
            if (done == serial && callback) callback();
        });
}

void Util::StopSkeletonAnimation(Node* node) {
    if (!node) return;
    if (auto* anim = node->Get<engine::SkeletonAnimation>()) anim->Stop();
}

void Util::RemoveSkeletonAnimation(const std::string& name) { engine::SkeletonRuntime::Remove(name); }

}  // namespace hearth
