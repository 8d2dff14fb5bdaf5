#include "engine/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/CanvasGroup.h"
#include "engine/ComponentFields.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth::engine {

namespace {

// Passes whose events one update fires at most: a clip far shorter than a frame would otherwise
// fire without bound.
constexpr long long MAX_PASSES_PER_UPDATE = 64;

}  // namespace

glm::vec4 AnimationCurve::Sample(float time) const {
    if (keys.empty()) return glm::vec4(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    float span = b.time - a.time;
    float f = span > 0 ? (time - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * f;
}

const std::shared_ptr<Sprite>& AnimationCurve::SpriteAt(float time) const {
    static const std::shared_ptr<Sprite> none;
    if (keys.empty()) return none;
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    return next == keys.begin() ? keys.front().sprite : (next - 1)->sprite;
}

float WrapTime(double time, float length, WrapMode mode) {
    if (length <= 0) return 0.0f;
    const double l = length;
    switch (mode) {
    case WrapMode::Loop: {
        double m = std::fmod(time, l);
        return static_cast<float>(m < 0 ? m + l : m);
    }
    case WrapMode::PingPong: {
        double m = std::fmod(time, 2 * l);
        if (m < 0) m += 2 * l;
        return static_cast<float>(m <= l ? m : 2 * l - m);
    }
    default: return static_cast<float>(std::clamp(time, 0.0, l));
    }
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> added) {
    if (!added) return;
    for (auto& c : mClips)
        if (c->name == added->name) {
            c = std::move(added);
            return;
        }
    mClips.push_back(std::move(added));
}

const AnimationClip* Animation::FindClip(const std::string& name) const {
    for (const auto& c : mClips)
        if (c->name == name) return c.get();
    return nullptr;
}

bool Animation::Play() {
    if (clip.empty() && !mClips.empty()) return Play(mClips.front()->name);
    return Play(clip);
}

bool Animation::Play(const std::string& name) {
    std::shared_ptr<const AnimationClip> found;
    for (const auto& c : mClips)
        if (c->name == name) found = c;
    if (!found) {
        Log::Warn("Animation on \"" + (GetNode() ? GetNode()->GetName() : std::string()) + "\": no clip \"" + name +
                  "\"");
        return false;
    }
    mCurrent = std::move(found);
    mTargets.clear();
    Node* self = GetNode();
    for (const AnimationCurve& curve : mCurrent->curves) {
        Node* target = self ? self->Find(curve.path) : nullptr;
        if (!target && self)
            Log::Warn("Animation \"" + mCurrent->name + "\" on \"" + self->GetName() + "\": no node \"" + curve.path +
                      "\"");
        mTargets.emplace_back(target);
    }
    mTime = 0;
    mPlaying = true;
    mFresh = true;
    ++mSerial;
    Pose();
    return true;
}

void Animation::Stop() {
    mPlaying = false;
    mFresh = false;
    ++mSerial;
}

bool Animation::IsPlaying(const std::string& name) const { return mPlaying && mCurrent && mCurrent->name == name; }

std::string Animation::CurrentClip() const { return mCurrent ? mCurrent->name : std::string(); }

void Animation::SetTime(double seconds) {
    if (!std::isfinite(seconds)) return;
    mTime = seconds;
    mFresh = false;
    if (mCurrent) Pose();
}

WrapMode Animation::WrapOf(const AnimationClip& c) const {
    WrapMode mode = c.wrapMode != WrapMode::Default ? c.wrapMode : wrapMode;
    return mode == WrapMode::Default ? WrapMode::Once : mode;
}

void Animation::OnStart() {
    if (playAutomatically && !mPlaying && !mClips.empty()) Play();
}

void Animation::OnUpdate() { Advance(Time::DeltaTime()); }

void Animation::OnDestroy() {
    mPlaying = false;
    ++mSerial;
    onEvent = nullptr;  // releases a Lua callback with its holder
}

void Animation::Advance(double dt) {
    if (!mPlaying || !mCurrent || IsDestroyed()) return;
    std::shared_ptr<const AnimationClip> current = mCurrent;  // a callback may replace it
    const WrapMode mode = WrapOf(*current);
    const double from = mTime;
    const double to = mTime + dt * speed;
    if (!std::isfinite(to)) return;  // an infinite or undefined speed moves nothing
    mTime = to;
    const bool finished = mode == WrapMode::Once && (speed >= 0 ? mTime >= current->length : mTime <= 0);
    Pose();
    if (finished) mPlaying = false;
    const bool fresh = mFresh;
    mFresh = false;
    FireEvents(from, mTime, fresh);
}

void Animation::Pose() {
    const AnimationClip& c = *mCurrent;
    const float t = WrapTime(mTime, c.length, WrapOf(c));
    for (std::size_t i = 0; i < c.curves.size() && i < mTargets.size(); ++i) {
        Node* n = mTargets[i].Get();
        if (!n || n->IsDestroyed()) continue;
        const AnimationCurve& curve = c.curves[i];
        switch (curve.property) {
        case AnimationCurve::Property::Position: {
            glm::vec4 v = curve.Sample(t);
            if (UIRect* rect = n->GetRect()) {
                rect->SetAnchoredPosition({v.x, v.y});
            } else {
                glm::vec3 p = n->GetTransform()->GetLocalPosition();
                p.x = v.x;
                p.y = v.y;
                if (curve.keys.front().value.w != 0) p.z = v.z;  // w marks keys that give z
                n->GetTransform()->SetLocalPosition(p);
            }
            break;
        }
        case AnimationCurve::Property::Scale: n->GetTransform()->SetLocalScale(glm::vec3(curve.Sample(t))); break;
        case AnimationCurve::Property::Rotation:
            n->GetTransform()->SetLocalEulerAngles({0.0f, 0.0f, curve.Sample(t).x});
            break;
        case AnimationCurve::Property::Color: {
            glm::vec4 v = curve.Sample(t);
            if (auto* g = n->Get<Graphic>())
                g->SetColor(v);
            else if (auto* s = n->Get<SpriteRenderer>())
                s->SetColor(v);
            break;
        }
        case AnimationCurve::Property::Alpha: {
            float a = curve.Sample(t).x;
            if (auto* group = n->Get<CanvasGroup>()) {
                group->SetAlpha(a);
            } else if (auto* g = n->Get<Graphic>()) {
                glm::vec4 col = g->GetColor();
                col.a = a;
                g->SetColor(col);
            } else if (auto* s = n->Get<SpriteRenderer>()) {
                glm::vec4 col = s->GetColor();
                col.a = a;
                s->SetColor(col);
            }
            break;
        }
        case AnimationCurve::Property::Sprite:
            if (auto* image = n->Get<Image>())
                image->SetSprite(curve.SpriteAt(t));
            else if (auto* s = n->Get<SpriteRenderer>())
                s->SetSprite(curve.SpriteAt(t));
            break;
        }
    }
}

bool Animation::FireEvents(double from, double to, bool includeFrom) {
    std::shared_ptr<const AnimationClip> current = mCurrent;
    if (!current || current->events.empty() || (from == to && !includeFrom)) return true;
    const WrapMode mode = WrapOf(*current);
    const double length = current->length;
    const bool forward = to >= from;
    struct Occurrence {
        double at;
        std::size_t index;
    };
    std::vector<Occurrence> found;
    auto consider = [&](double at, std::size_t i) {
        bool inside = forward ? (at > from || (includeFrom && at == from)) && at <= to
                              : (at < from || (includeFrom && at == from)) && at >= to;
        if (inside) found.push_back({at, i});
    };
    const auto& events = current->events;
    if (mode == WrapMode::Once || mode == WrapMode::ClampForever || length <= 0) {
        for (std::size_t i = 0; i < events.size(); ++i) consider(events[i].time, i);  // one pass only
    } else {
        const double firstPass = std::floor(std::min(from, to) / length);
        const double lastPass = std::floor(std::max(from, to) / length);
        if (!(std::abs(firstPass) < 1e15 && std::abs(lastPass) < 1e15)) return true;  // beyond any real play
        long long first = static_cast<long long>(firstPass);
        long long last = static_cast<long long>(lastPass);
        if (last - first > MAX_PASSES_PER_UPDATE) {
            if (forward)
                first = last - MAX_PASSES_PER_UPDATE;
            else
                last = first + MAX_PASSES_PER_UPDATE;
        }
        for (long long k = first; k <= last; ++k) {
            const bool back = mode == WrapMode::PingPong && (k % 2 != 0);
            for (std::size_t i = 0; i < events.size(); ++i) {
                const double e = events[i].time;
                // A ping-pong turn belongs to the pass that reaches it.
                if (mode == WrapMode::PingPong && ((back && e >= length) || (!back && k != 0 && e <= 0))) continue;
                consider(static_cast<double>(k) * length + (back ? length - e : e), i);
            }
        }
    }
    // Backwards, the later pass is left first: ties between passes go the other way.
    if (!forward) std::reverse(found.begin(), found.end());
    std::stable_sort(found.begin(), found.end(), [forward](const Occurrence& a, const Occurrence& b) {
        return forward ? a.at < b.at : a.at > b.at;
    });
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const Occurrence& a, const Occurrence& b) { return a.at == b.at && a.index == b.index; }),
        found.end());
    const int serial = mSerial;
    for (const Occurrence& o : found) {
        if (!onEvent) break;
        auto callback = onEvent;  // the callback may replace itself
        callback(events[o.index].name, current->name);
        if (IsDestroyed() || mSerial != serial) return false;
    }
    return true;
}

// Template fields ---------------------------------------------------------------------------------

namespace {

WrapMode ReadWrapMode(const nlohmann::json& j) {
    std::string s = fields::Read<std::string>(j);
    const std::pair<const char*, WrapMode> names[] = {{"Default", WrapMode::Default},
                                                      {"Once", WrapMode::Once},
                                                      {"Loop", WrapMode::Loop},
                                                      {"PingPong", WrapMode::PingPong},
                                                      {"ClampForever", WrapMode::ClampForever}};
    for (const auto& [name, mode] : names)
        if (s == name) return mode;
    throw std::runtime_error("expected \"Default\", \"Once\", \"Loop\", \"PingPong\" or \"ClampForever\"");
}

AnimationCurve::Property ReadProperty(const std::string& s) {
    using P = AnimationCurve::Property;
    const std::pair<const char*, P> names[] = {{"position", P::Position}, {"scale", P::Scale},
                                               {"rotation", P::Rotation}, {"color", P::Color},
                                               {"alpha", P::Alpha},       {"sprite", P::Sprite}};
    for (const auto& [name, p] : names)
        if (s == name) return p;
    throw std::runtime_error("property: expected \"position\", \"scale\", \"rotation\", \"color\", \"alpha\" or "
                             "\"sprite\", got \"" +
                             s + "\"");
}

void CheckKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": expected an object");
    for (const auto& item : j.items()) {
        // The key by name, not a structured binding: clang before 16 cannot capture one in a lambda.
        const std::string& key = item.key();
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) == allowed.end())
            throw std::runtime_error(where + ": unknown key \"" + key + "\"");
    }
}

// One key's value; w of a position is 1 when the key gives z.
glm::vec4 ReadValue(AnimationCurve::Property p, const nlohmann::json& j) {
    using P = AnimationCurve::Property;
    switch (p) {
    case P::Position:
        if (j.is_array() && j.size() == 2) return glm::vec4(fields::ReadVec<2>(j), 0.0f, 0.0f);
        return glm::vec4(fields::ReadVec<3>(j), 1.0f);
    case P::Scale:
        if (j.is_number()) return glm::vec4(glm::vec3(j.get<float>()), 0.0f);
        if (j.is_array() && j.size() == 2) return glm::vec4(fields::ReadVec<2>(j), 1.0f, 0.0f);
        return glm::vec4(fields::ReadVec<3>(j), 0.0f);
    case P::Rotation:
    case P::Alpha: return glm::vec4(fields::Read<float>(j), 0.0f, 0.0f, 0.0f);
    case P::Color: return fields::Read<glm::vec4>(j);
    case P::Sprite: break;
    }
    return glm::vec4(0.0f);
}

std::shared_ptr<const AnimationClip> ReadClip(const nlohmann::json& j, TemplateContext& ctx, const std::string& at) {
    CheckKeys(j, {"name", "length", "wrapMode", "curves", "events"}, at);
    auto clip = std::make_shared<AnimationClip>();
    if (!j.contains("name")) throw std::runtime_error(at + ": a clip needs a name");
    clip->name = fields::Read<std::string>(j["name"]);
    if (auto w = j.find("wrapMode"); w != j.end()) clip->wrapMode = ReadWrapMode(*w);
    float end = 0;
    if (auto cs = j.find("curves"); cs != j.end()) {
        if (!cs->is_array()) throw std::runtime_error(at + "/curves: expected an array");
        for (std::size_t ci = 0; ci < cs->size(); ++ci) {
            const auto& cj = (*cs)[ci];
            const std::string where = at + "/curves/" + std::to_string(ci);
            CheckKeys(cj, {"path", "property", "keys"}, where);
            AnimationCurve curve;
            if (auto p = cj.find("path"); p != cj.end()) curve.path = fields::Read<std::string>(*p);
            if (!cj.contains("property")) throw std::runtime_error(where + ": a curve needs a property");
            curve.property = ReadProperty(fields::Read<std::string>(cj["property"]));
            auto ks = cj.find("keys");
            if (ks == cj.end() || !ks->is_array() || ks->empty())
                throw std::runtime_error(where + "/keys: expected an array of at least one key");
            for (std::size_t ki = 0; ki < ks->size(); ++ki) {
                const auto& kj = (*ks)[ki];
                const std::string kw = where + "/keys/" + std::to_string(ki);
                CheckKeys(kj, {"time", "value"}, kw);
                if (!kj.contains("time") || !kj.contains("value"))
                    throw std::runtime_error(kw + ": a key is {\"time\": seconds, \"value\": ...}");
                AnimationCurve::Key key;
                key.time = fields::Read<float>(kj["time"]);
                if (key.time < 0 || (!curve.keys.empty() && key.time < curve.keys.back().time))
                    throw std::runtime_error(kw + "/time: key times start at 0 or later and do not go back");
                try {
                    if (curve.property == AnimationCurve::Property::Sprite) {
                        if (!kj["value"].is_null())
                            key.sprite = ctx.ResolveAsset(fields::Read<std::string>(kj["value"]), AssetType::Sprite)
                                             .As<Sprite>();
                    } else {
                        key.value = ReadValue(curve.property, kj["value"]);
                    }
                } catch (const std::runtime_error& e) {
                    throw std::runtime_error(kw + "/value: " + e.what());
                }
                if (!curve.keys.empty() && curve.property == AnimationCurve::Property::Position &&
                    key.value.w != curve.keys.front().value.w)
                    throw std::runtime_error(kw + "/value: every key of a position gives z, or none does");
                curve.keys.push_back(std::move(key));
            }
            end = std::max(end, curve.keys.back().time);
            clip->curves.push_back(std::move(curve));
        }
    }
    if (auto es = j.find("events"); es != j.end()) {
        if (!es->is_array()) throw std::runtime_error(at + "/events: expected an array");
        for (std::size_t ei = 0; ei < es->size(); ++ei) {
            const auto& ej = (*es)[ei];
            const std::string where = at + "/events/" + std::to_string(ei);
            CheckKeys(ej, {"time", "name"}, where);
            if (!ej.contains("time") || !ej.contains("name"))
                throw std::runtime_error(where + ": an event is {\"time\": seconds, \"name\": text}");
            AnimationEvent e{fields::Read<float>(ej["time"]), fields::Read<std::string>(ej["name"])};
            if (e.time < 0) throw std::runtime_error(where + "/time: expected 0 or later");
            end = std::max(end, e.time);
            clip->events.push_back(std::move(e));
        }
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    clip->length = end;
    if (auto l = j.find("length"); l != j.end()) {
        clip->length = fields::Read<float>(*l);
        if (clip->length < end)
            throw std::runtime_error(at + "/length: shorter than the clip's last key or event (" + std::to_string(end) +
                                     " s)");
    }
    return clip;
}

ComponentRegistry::Field ClipsField() {
    return {"clips",
            [](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                if (!j.is_array()) throw std::runtime_error("expected an array of clips");
                auto& anim = static_cast<Animation&>(c);
                std::vector<std::shared_ptr<const AnimationClip>> clips;
                for (std::size_t i = 0; i < j.size(); ++i) {
                    auto clip = ReadClip(j[i], ctx, std::to_string(i));
                    for (const auto& other : clips)
                        if (other->name == clip->name)
                            throw std::runtime_error(std::to_string(i) + ": a second clip named \"" + clip->name +
                                                     "\"");
                    clips.push_back(std::move(clip));
                }
                for (auto& clip : clips) anim.AddClip(std::move(clip));
            },
            [](const Component& from, Component& to, CloneContext&) {
                for (const auto& clip : static_cast<const Animation&>(from).GetClips())
                    static_cast<Animation&>(to).AddClip(clip);
            }};
}

}  // namespace

void RegisterAnimationComponents() {
    ComponentRegistry::Register<Animation>(
        "Animation", {
                         ClipsField(),
                         fields::Member("clip", &Animation::clip),
                         fields::Member("playAutomatically", &Animation::playAutomatically),
                         {"wrapMode",
                          [](Component& c, const nlohmann::json& j, TemplateContext&) {
                              static_cast<Animation&>(c).wrapMode = ReadWrapMode(j);
                          },
                          [](const Component& from, Component& to, CloneContext&) {
                              static_cast<Animation&>(to).wrapMode = static_cast<const Animation&>(from).wrapMode;
                          }},
                         fields::Member("speed", &Animation::speed),
                     });
}

}  // namespace hearth::engine
