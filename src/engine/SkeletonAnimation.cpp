#include "engine/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Time.h"

namespace hearth::engine {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
// A huge frame step over a tiny looping animation passes at most this many plays' events.
constexpr int MAX_EVENT_PASSES = 64;

struct Registry {
    std::map<std::string, std::shared_ptr<SkeletonData>> skeletons;
    std::map<std::string, std::shared_ptr<SkeletonAtlas>> atlases;
};
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// --- reading ----------------------------------------------------------------------------------
using Json = nlohmann::json;

struct BadField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw BadField(path + ": " + what); }

std::string At(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
std::string At(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

float Number(const Json& object, const char* key, float fallback, const std::string& path) {
    const Json* v = Member(object, key);
    if (!v) return fallback;
    if (!v->is_number()) Fail(At(path, key), "not a number");
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e9) Fail(At(path, key), "out of range");
    return static_cast<float>(d);
}

int Integer(const Json& object, const char* key, int fallback, int lo, int hi, const std::string& path) {
    const Json* v = Member(object, key);
    if (!v) return fallback;
    if (!v->is_number_integer()) Fail(At(path, key), "not a whole number");
    const long long n = v->get<long long>();
    if (n < lo || n > hi) Fail(At(path, key), "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(n);
}

std::string Text(const Json& object, const char* key, const std::string& path, bool required) {
    const Json* v = Member(object, key);
    if (!v) {
        if (required) Fail(At(path, key), "missing");
        return {};
    }
    if (!v->is_string()) Fail(At(path, key), "not a string");
    return v->get<std::string>();
}

const Json* Array(const Json& object, const char* key, const std::string& path) {
    const Json* v = Member(object, key);
    if (v && !v->is_array()) Fail(At(path, key), "not a list");
    return v;
}

const Json& AsObject(const Json& v, const std::string& path) {
    if (!v.is_object()) Fail(path, "not an object");
    return v;
}

SkeletonTransform ReadTransform(const Json& owner, const std::string& path) {
    SkeletonTransform t;
    const Json* v = Member(owner, "transform");
    if (!v) return t;
    const std::string p = At(path, "transform");
    AsObject(*v, p);
    t.x = Number(*v, "x", 0, p);
    t.y = Number(*v, "y", 0, p);
    t.skX = Number(*v, "skX", 0, p);
    t.skY = Number(*v, "skY", 0, p);
    t.scX = Number(*v, "scX", 1, p);
    t.scY = Number(*v, "scY", 1, p);
    return t;
}

std::array<float, 8> ReadColor(const Json& c, const std::string& path) {
    AsObject(c, path);
    auto mul = [&](const char* k) { return std::clamp(Number(c, k, 100, path), 0.0f, 100.0f) / 100.0f; };
    auto off = [&](const char* k) { return std::clamp(Number(c, k, 0, path), -255.0f, 255.0f); };
    return {mul("aM"), mul("rM"), mul("gM"), mul("bM"), off("aO"), off("rO"), off("gO"), off("bO")};
}

SkeletonCurve ReadCurve(const Json& frame, const std::string& path) {
    SkeletonCurve curve;
    if (const Json* c = Array(frame, "curve", path)) {
        const std::string p = At(path, "curve");
        // Two control points, then anchor and two control points per further segment.
        if (c->size() < 4 || (c->size() - 4) % 6 != 0) Fail(p, "needs 4 + 6n numbers");
        for (std::size_t i = 0; i < c->size(); i += 2) {
            const Json &x = (*c)[i], &y = (*c)[i + 1];
            if (!x.is_number() || !y.is_number()) Fail(At(p, i), "not a number");
            const float fx = x.get<float>(), fy = y.get<float>();
            if (!std::isfinite(fx) || !std::isfinite(fy)) Fail(At(p, i), "out of range");
            curve.points.push_back({std::clamp(fx, 0.0f, 1.0f), fy});
        }
        curve.kind = SkeletonCurve::Kind::Bezier;
        return curve;
    }
    if (!Member(frame, "tweenEasing")) return curve;  // held until the next key
    const float e = Number(frame, "tweenEasing", 0, path);
    curve.kind = e == 0.0f ? SkeletonCurve::Kind::Linear : SkeletonCurve::Kind::Eased;
    curve.easing = std::clamp(e, -1.0f, 1.0f);
    return curve;
}

// A keyframe list: each frame lasts "duration" frames; `read` fills a key's values.
template <class Read>
SkeletonTimeline ReadTimeline(const Json& owner, const char* key, float frameRate, const std::string& path, Read read) {
    SkeletonTimeline timeline;
    const Json* frames = Array(owner, key, path);
    if (!frames) return timeline;
    const std::string p = At(path, key);
    long long frame = 0;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        const std::string fp = At(p, i);
        const Json& f = AsObject((*frames)[i], fp);
        SkeletonKey k;
        k.time = static_cast<float>(frame) / frameRate;
        k.curve = ReadCurve(f, fp);
        read(f, fp, k);
        timeline.keys.push_back(std::move(k));
        frame += Integer(f, "duration", 1, 0, 1000000, fp);
    }
    return timeline;
}

// A turn from one key to the next takes the shorter way round, unless the key asks for
// "clockwise" N (N > 0: that many turns clockwise, the first one partial) or -N (the other way):
// the keys' angles are rewritten so that blending them linearly turns that way.
void UnwrapRotation(SkeletonTimeline& timeline) {
    float previousRaw = 0;
    for (std::size_t i = 0; i < timeline.keys.size(); ++i) {
        SkeletonKey& k = timeline.keys[i];
        const float raw = k.value[0];
        if (i > 0) {
            const SkeletonKey& from = timeline.keys[i - 1];
            float d = std::remainder(raw - previousRaw, 360.0f);
            if (const int turns = static_cast<int>(from.value[2]); turns > 0) {
                if (d < 0) d += 360.0f;
                d += 360.0f * static_cast<float>(turns - 1);
            } else if (turns < 0) {
                if (d > 0) d -= 360.0f;
                d -= 360.0f * static_cast<float>(-turns - 1);
            }
            k.value[0] = from.value[0] + d;
        }
        previousRaw = raw;
    }
}

std::shared_ptr<SkeletonData> ReadSkeleton(const Json& root) {
    auto data = std::make_shared<SkeletonData>();
    AsObject(root, "(file)");
    data->name = Text(root, "name", "", false);
    float rate = Number(root, "frameRate", 24, "");
    const Json* armatures = Array(root, "armature", "");
    if (!armatures || armatures->empty()) Fail("armature", "missing or empty");
    const std::string ap = "armature[0]";
    const Json& arm = AsObject((*armatures)[0], ap);
    rate = Number(arm, "frameRate", rate, ap);
    if (!(rate > 0.0f)) Fail(At(ap, "frameRate"), "must be above 0");
    data->frameRate = rate;
    if (data->name.empty()) data->name = Text(arm, "name", ap, false);

    std::map<std::string, int> boneIndex, slotIndex;
    if (const Json* bones = Array(arm, "bone", ap)) {
        for (std::size_t i = 0; i < bones->size(); ++i) {
            const std::string bp = At(At(ap, "bone"), i);
            const Json& b = AsObject((*bones)[i], bp);
            SkeletonBoneData bone;
            bone.name = Text(b, "name", bp, true);
            if (boneIndex.count(bone.name)) Fail(At(bp, "name"), "bone \"" + bone.name + "\" named twice");
            if (const std::string parent = Text(b, "parent", bp, false); !parent.empty()) {
                auto it = boneIndex.find(parent);
                if (it == boneIndex.end()) Fail(At(bp, "parent"), "no earlier bone \"" + parent + "\"");
                bone.parent = it->second;
            }
            bone.setup = ReadTransform(b, bp);
            boneIndex[bone.name] = static_cast<int>(data->bones.size());
            data->bones.push_back(std::move(bone));
        }
    }
    if (data->bones.empty()) Fail(At(ap, "bone"), "missing or empty");

    if (const Json* slots = Array(arm, "slot", ap)) {
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const std::string sp = At(At(ap, "slot"), i);
            const Json& s = AsObject((*slots)[i], sp);
            SkeletonSlotData slot;
            slot.name = Text(s, "name", sp, true);
            if (slotIndex.count(slot.name)) Fail(At(sp, "name"), "slot \"" + slot.name + "\" named twice");
            const std::string parent = Text(s, "parent", sp, true);
            auto it = boneIndex.find(parent);
            if (it == boneIndex.end()) Fail(At(sp, "parent"), "no bone \"" + parent + "\"");
            slot.bone = it->second;
            slot.displayIndex = Integer(s, "displayIndex", 0, -1, 1 << 20, sp);
            if (const Json* c = Member(s, "color")) slot.color = ReadColor(*c, At(sp, "color"));
            slotIndex[slot.name] = static_cast<int>(data->slots.size());
            data->slots.push_back(std::move(slot));
        }
    }

    // The first skin (the default one) gives the slots their displays.
    if (const Json* skins = Array(arm, "skin", ap); skins && !skins->empty()) {
        const std::string kp = At(At(ap, "skin"), std::size_t{0});
        const Json& skin = AsObject((*skins)[0], kp);
        if (const Json* slots = Array(skin, "slot", kp)) {
            for (std::size_t i = 0; i < slots->size(); ++i) {
                const std::string sp = At(At(kp, "slot"), i);
                const Json& s = AsObject((*slots)[i], sp);
                const std::string name = Text(s, "name", sp, true);
                auto it = slotIndex.find(name);
                if (it == slotIndex.end()) Fail(At(sp, "name"), "no slot \"" + name + "\"");
                auto& displays = data->slots[static_cast<std::size_t>(it->second)].displays;
                const Json* list = Array(s, "display", sp);
                if (!list) continue;
                for (std::size_t j = 0; j < list->size(); ++j) {
                    const std::string dp = At(At(sp, "display"), j);
                    const Json& d = AsObject((*list)[j], dp);
                    if (const std::string type = Text(d, "type", dp, false); !type.empty() && type != "image")
                        Fail(At(dp, "type"), "\"" + type + "\" displays are not supported (only \"image\")");
                    SkeletonDisplayData display;
                    display.name = Text(d, "name", dp, true);
                    display.transform = ReadTransform(d, dp);
                    if (const Json* pivot = Member(d, "pivot")) {
                        const std::string pp = At(dp, "pivot");
                        AsObject(*pivot, pp);
                        display.pivot = {Number(*pivot, "x", 0.5f, pp), Number(*pivot, "y", 0.5f, pp)};
                    }
                    displays.push_back(std::move(display));
                }
            }
        }
    }

    if (const Json* animations = Array(arm, "animation", ap)) {
        for (std::size_t i = 0; i < animations->size(); ++i) {
            const std::string np = At(At(ap, "animation"), i);
            const Json& a = AsObject((*animations)[i], np);
            SkeletonAnimationData anim;
            anim.name = Text(a, "name", np, true);
            if (data->FindAnimation(anim.name)) Fail(At(np, "name"), "animation \"" + anim.name + "\" named twice");
            anim.exactDuration = Integer(a, "duration", 1, 0, 1000000, np) / static_cast<double>(rate);
            anim.duration = static_cast<float>(anim.exactDuration);
            anim.playTimes = Integer(a, "playTimes", 1, 0, 1000000, np);
            if (const Json* bones = Array(a, "bone", np)) {
                for (std::size_t j = 0; j < bones->size(); ++j) {
                    const std::string bp = At(At(np, "bone"), j);
                    const Json& b = AsObject((*bones)[j], bp);
                    const std::string name = Text(b, "name", bp, true);
                    auto it = boneIndex.find(name);
                    if (it == boneIndex.end()) Fail(At(bp, "name"), "no bone \"" + name + "\"");
                    SkeletonAnimationData::BoneTimelines t;
                    t.bone = it->second;
                    t.translate = ReadTimeline(b, "translateFrame", rate, bp,
                                               [](const Json& f, const std::string& p, SkeletonKey& k) {
                                                   k.value[0] = Number(f, "x", 0, p);
                                                   k.value[1] = Number(f, "y", 0, p);
                                               });
                    t.rotate = ReadTimeline(
                        b, "rotateFrame", rate, bp, [](const Json& f, const std::string& p, SkeletonKey& k) {
                            k.value[0] = Number(f, "rotate", 0, p);
                            k.value[1] = Number(f, "skew", 0, p);
                            k.value[2] = static_cast<float>(Integer(f, "clockwise", 0, -100, 100, p));
                        });
                    UnwrapRotation(t.rotate);
                    t.scale = ReadTimeline(b, "scaleFrame", rate, bp,
                                           [](const Json& f, const std::string& p, SkeletonKey& k) {
                                               k.value[0] = Number(f, "x", 1, p);
                                               k.value[1] = Number(f, "y", 1, p);
                                           });
                    anim.bones.push_back(std::move(t));
                }
            }
            if (const Json* slots = Array(a, "slot", np)) {
                for (std::size_t j = 0; j < slots->size(); ++j) {
                    const std::string sp = At(At(np, "slot"), j);
                    const Json& s = AsObject((*slots)[j], sp);
                    const std::string name = Text(s, "name", sp, true);
                    auto it = slotIndex.find(name);
                    if (it == slotIndex.end()) Fail(At(sp, "name"), "no slot \"" + name + "\"");
                    SkeletonAnimationData::SlotTimelines t;
                    t.slot = it->second;
                    t.display = ReadTimeline(
                        s, "displayFrame", rate, sp, [](const Json& f, const std::string& p, SkeletonKey& k) {
                            k.value[0] = static_cast<float>(Integer(f, "value", 0, -1, 1 << 20, p));
                            k.curve = {};  // a display index never blends
                        });
                    t.color = ReadTimeline(
                        s, "colorFrame", rate, sp, [](const Json& f, const std::string& p, SkeletonKey& k) {
                            const Json* v = Member(f, "value");
                            k.value = v ? ReadColor(*v, At(p, "value")) : std::array<float, 8>{1, 1, 1, 1, 0, 0, 0, 0};
                        });
                    anim.slots.push_back(std::move(t));
                }
            }
            if (const Json* frames = Array(a, "frame", np)) {
                long long frame = 0;
                for (std::size_t j = 0; j < frames->size(); ++j) {
                    const std::string fp = At(At(np, "frame"), j);
                    const Json& f = AsObject((*frames)[j], fp);
                    const float time = static_cast<float>(frame) / rate;
                    if (std::string e = Text(f, "event", fp, false); !e.empty())
                        anim.events.emplace_back(time, std::move(e));
                    if (const Json* events = Array(f, "events", fp))
                        for (std::size_t k = 0; k < events->size(); ++k) {
                            const std::string ep = At(At(fp, "events"), k);
                            anim.events.emplace_back(time, Text(AsObject((*events)[k], ep), "name", ep, true));
                        }
                    frame += Integer(f, "duration", 1, 0, 1000000, fp);
                }
            }
            if (const Json* z = Member(a, "zOrder")) {
                const std::string zp = At(np, "zOrder");
                const int slotCount = static_cast<int>(data->slots.size());
                anim.zOrder =
                    ReadTimeline(AsObject(*z, zp), "frame", rate, zp,
                                 [slotCount](const Json& f, const std::string& p, SkeletonKey& k) {
                                     k.curve = {};
                                     const Json* order = Array(f, "zOrder", p);
                                     if (!order) return;
                                     const std::string op = At(p, "zOrder");
                                     if (order->size() % 2) Fail(op, "needs slot, offset pairs");
                                     for (std::size_t n = 0; n < order->size(); ++n) {
                                         const Json& v = (*order)[n];
                                         if (!v.is_number_integer()) Fail(At(op, n), "not a whole number");
                                         const long long x = v.get<long long>();
                                         const bool isSlot = n % 2 == 0;
                                         if (isSlot ? (x < 0 || x >= slotCount) : (x <= -slotCount || x >= slotCount))
                                             Fail(At(op, n), isSlot ? "no such slot" : "offset out of range");
                                         k.order.push_back(static_cast<int>(x));
                                     }
                                 });
            }
            data->animations.push_back(std::move(anim));
        }
    }
    return data;
}

// --- posing -----------------------------------------------------------------------------------
float CubicAt(float p0, float p1, float p2, float p3, float s) {
    const float r = 1.0f - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

}  // namespace

SkeletonMatrix SkeletonMatrix::operator*(const SkeletonMatrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

SkeletonMatrix SkeletonTransform::ToMatrix() const {
    return {std::cos(skY * DEG) * scX,
            std::sin(skY * DEG) * scX,
            -std::sin(skX * DEG) * scY,
            std::cos(skX * DEG) * scY,
            x,
            y};
}

float SkeletonCurve::Apply(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (kind) {
    case Kind::Stepped: return 0.0f;
    case Kind::Linear: return t;
    case Kind::Eased: return t + easing * t * (1.0f - t);
    case Kind::Bezier: break;
    }
    // Segments from (0, 0) to (1, 1) through the listed anchors; x grows along each segment.
    glm::vec2 start{0.0f, 0.0f};
    for (std::size_t i = 0; i + 1 < points.size(); i += 3) {
        const glm::vec2 c1 = points[i], c2 = points[i + 1];
        const glm::vec2 end = i + 2 < points.size() ? points[i + 2] : glm::vec2{1.0f, 1.0f};
        if (t <= end.x || i + 2 >= points.size()) {
            float lo = 0.0f, hi = 1.0f;
            for (int n = 0; n < 24; ++n) {
                const float mid = 0.5f * (lo + hi);
                (CubicAt(start.x, c1.x, c2.x, end.x, mid) < t ? lo : hi) = mid;
            }
            return CubicAt(start.y, c1.y, c2.y, end.y, 0.5f * (lo + hi));
        }
        start = end;
    }
    return t;
}

const SkeletonKey* SkeletonTimeline::KeyAt(float time) const {
    if (keys.empty()) return nullptr;
    auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const SkeletonKey& k) { return t < k.time; });
    return it == keys.begin() ? &keys.front() : &*std::prev(it);
}

bool SkeletonTimeline::Sample(float time, int count, float* out) const {
    const SkeletonKey* k = KeyAt(time);
    if (!k) return false;
    const SkeletonKey* next = k + 1 < keys.data() + keys.size() ? k + 1 : nullptr;
    float share = 0.0f;
    if (next && next->time > k->time && time > k->time)
        share = k->curve.Apply((time - k->time) / (next->time - k->time));
    for (int i = 0; i < count; ++i) out[i] = next ? k->value[i] + (next->value[i] - k->value[i]) * share : k->value[i];
    return true;
}

std::shared_ptr<SkeletonData> SkeletonData::Parse(const std::string& text, std::string* error) {
    try {
        return ReadSkeleton(Json::parse(text));
    } catch (const BadField& e) {
        if (error) *error = e.what();
    } catch (const Json::exception& e) {
        if (error) *error = std::string("(file): not JSON: ") + e.what();
    }
    return nullptr;
}

std::shared_ptr<SkeletonAtlas> SkeletonAtlas::Parse(const std::string& text, std::shared_ptr<Texture> texture,
                                                    std::string* error) {
    try {
        const Json root = Json::parse(text);
        AsObject(root, "(file)");
        auto atlas = std::make_shared<SkeletonAtlas>();
        atlas->name = Text(root, "name", "", false);
        if (std::string image = Text(root, "imagePath", "", false); !image.empty())
            atlas->pages.push_back(std::move(image));
        atlas->width = Number(root, "width", texture ? static_cast<float>(texture->Width()) : 0.0f, "");
        atlas->height = Number(root, "height", texture ? static_cast<float>(texture->Height()) : 0.0f, "");
        if (!(atlas->width > 0.0f)) Fail("width", "missing or not above 0");
        if (!(atlas->height > 0.0f)) Fail("height", "missing or not above 0");
        const Json* list = Array(root, "SubTexture", "");
        if (!list) Fail("SubTexture", "missing");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string p = At(std::string("SubTexture"), i);
            const Json& s = AsObject((*list)[i], p);
            if (const Json* r = Member(s, "rotated"); r && (!r->is_boolean() || r->get<bool>()))
                Fail(At(p, "rotated"), "rotated regions are not supported");
            SkeletonRegion r;
            r.x = Number(s, "x", 0, p);
            r.y = Number(s, "y", 0, p);
            r.width = Number(s, "width", 0, p);
            r.height = Number(s, "height", 0, p);
            if (r.x < 0 || r.width < 0 || r.x + r.width > atlas->width) Fail(At(p, "width"), "outside the image");
            if (r.y < 0 || r.height < 0 || r.y + r.height > atlas->height) Fail(At(p, "height"), "outside the image");
            r.frameX = Number(s, "frameX", 0, p);
            r.frameY = Number(s, "frameY", 0, p);
            r.frameWidth = Number(s, "frameWidth", r.width, p);
            r.frameHeight = Number(s, "frameHeight", r.height, p);
            atlas->regions[Text(s, "name", p, true)] = r;
        }
        atlas->texture = std::move(texture);
        return atlas;
    } catch (const BadField& e) {
        if (error) *error = e.what();
    } catch (const Json::exception& e) {
        if (error) *error = std::string("(file): not JSON: ") + e.what();
    }
    return nullptr;
}

void SkeletonAtlas::Dispose() {
    pages.clear();
    regions.clear();
    texture.reset();
    disposed = true;
}

const SkeletonAnimationData* SkeletonData::FindAnimation(const std::string& animation) const {
    for (const auto& a : animations)
        if (a.name == animation) return &a;
    return nullptr;
}

float SkeletonData::Duration(const std::string& animation) const {
    if (disposed) return -1.0f;
    const SkeletonAnimationData* a = FindAnimation(animation);
    return a ? a->duration : -1.0f;
}

void SkeletonData::PoseBones(const SkeletonAnimationData* animation, float time,
                             std::vector<SkeletonMatrix>& world) const {
    thread_local std::vector<SkeletonTransform> local;
    local.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) local[i] = bones[i].setup;
    if (animation)
        for (const auto& t : animation->bones) {
            SkeletonTransform& l = local[static_cast<std::size_t>(t.bone)];
            float v[2];
            if (t.translate.Sample(time, 2, v)) l.x += v[0], l.y += v[1];
            if (t.rotate.Sample(time, 2, v)) l.skY += v[0], l.skX += v[0] + v[1];
            if (t.scale.Sample(time, 2, v)) l.scX *= v[0], l.scY *= v[1];
        }
    world.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const SkeletonMatrix m = local[i].ToMatrix();
        world[i] = bones[i].parent >= 0 ? world[static_cast<std::size_t>(bones[i].parent)] * m : m;
    }
}

void SkeletonData::DrawOrder(const SkeletonAnimationData* animation, float time, std::vector<int>& order) const {
    const int n = static_cast<int>(slots.size());
    order.resize(slots.size());
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    const SkeletonKey* key = animation ? animation->zOrder.KeyAt(time) : nullptr;
    if (!key || key->order.empty()) return;
    // Each listed slot moves by its offset; the others keep their order in the places left.
    std::vector<int> placed(slots.size(), -1);
    std::vector<bool> moved(slots.size(), false);
    for (std::size_t i = 0; i + 1 < key->order.size(); i += 2) {
        const int slot = key->order[i], at = slot + key->order[i + 1];
        if (at < 0 || at >= n || placed[static_cast<std::size_t>(at)] >= 0 || moved[static_cast<std::size_t>(slot)])
            continue;
        placed[static_cast<std::size_t>(at)] = slot;
        moved[static_cast<std::size_t>(slot)] = true;
    }
    int next = 0;
    for (int& p : placed) {
        if (p >= 0) continue;
        while (moved[static_cast<std::size_t>(next)]) ++next;
        p = next++;
    }
    order = std::move(placed);
}

void SkeletonData::Pose(const SkeletonAnimationData* animation, float time, const SkeletonAtlas* atlas,
                        std::vector<SkeletonQuad>& out) const {
    out.clear();
    if (disposed || !atlas || atlas->disposed) return;
    thread_local std::vector<SkeletonMatrix> world;
    thread_local std::vector<int> order;
    thread_local std::vector<int> display;
    thread_local std::vector<std::array<float, 8>> color;
    PoseBones(animation, time, world);
    DrawOrder(animation, time, order);
    display.resize(slots.size());
    color.resize(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) display[i] = slots[i].displayIndex, color[i] = slots[i].color;
    if (animation)
        for (const auto& t : animation->slots) {
            const auto s = static_cast<std::size_t>(t.slot);
            float v[8];
            if (t.display.Sample(time, 1, v)) display[s] = static_cast<int>(v[0]);
            if (t.color.Sample(time, 8, v)) std::copy(v, v + 8, color[s].begin());
        }
    for (int index : order) {
        const auto s = static_cast<std::size_t>(index);
        const SkeletonSlotData& slot = slots[s];
        const int d = display[s];
        if (d < 0 || d >= static_cast<int>(slot.displays.size())) continue;
        const SkeletonDisplayData& shown = slot.displays[static_cast<std::size_t>(d)];
        auto it = atlas->regions.find(shown.name);
        if (it == atlas->regions.end()) continue;
        const SkeletonRegion& r = it->second;
        // The trimmed rect sits -frameX, -frameY into the untrimmed frame, which centres on its pivot.
        const float x0 = -shown.pivot.x * r.frameWidth - r.frameX, y0 = -shown.pivot.y * r.frameHeight - r.frameY;
        const float x1 = x0 + r.width, y1 = y0 + r.height;
        const SkeletonMatrix m = world[static_cast<std::size_t>(slot.bone)] * shown.transform.ToMatrix();
        const float u0 = r.x / atlas->width, u1 = (r.x + r.width) / atlas->width;
        const float vTop = 1.0f - r.y / atlas->height, vBottom = 1.0f - (r.y + r.height) / atlas->height;
        SkeletonQuad q;
        q.corners = {m.Apply({x0, y1}), m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1})};
        q.uv = {glm::vec2{u0, vBottom}, {u0, vTop}, {u1, vTop}, {u1, vBottom}};
        const auto& c = color[s];
        auto channel = [&](int i) {
            return std::clamp(c[static_cast<std::size_t>(i)] + c[static_cast<std::size_t>(i) + 4] / 255.0f, 0.0f, 1.0f);
        };
        q.color = {channel(1), channel(2), channel(3), channel(0)};
        out.push_back(q);
    }
}

void SkeletonData::Dispose() {
    animations.clear();
    slots.clear();
    disposed = true;
}

void SkeletonRuntime::RegisterSkeletonData(const std::string& name, std::shared_ptr<SkeletonData> data) {
    GetRegistry().skeletons[name] = std::move(data);
}

void SkeletonRuntime::RegisterAtlas(const std::string& name, std::shared_ptr<SkeletonAtlas> atlas) {
    GetRegistry().atlases[name] = std::move(atlas);
}

bool SkeletonRuntime::Load(const std::string& name, const std::string& skeletonText, const std::string& atlasText,
                           std::shared_ptr<Texture> texture, std::string* error) {
    std::string why;
    auto data = SkeletonData::Parse(skeletonText, &why);
    if (!data) {
        if (error) *error = "skeleton \"" + name + "\": " + why;
        return false;
    }
    auto atlas = SkeletonAtlas::Parse(atlasText, std::move(texture), &why);
    if (!atlas) {
        if (error) *error = "skeleton atlas \"" + name + "\": " + why;
        return false;
    }
    RegisterSkeletonData(name, std::move(data));
    RegisterAtlas(name, std::move(atlas));
    return true;
}

std::shared_ptr<SkeletonData> SkeletonRuntime::FindSkeletonData(const std::string& name) {
    auto& map = GetRegistry().skeletons;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

std::shared_ptr<SkeletonAtlas> SkeletonRuntime::FindAtlas(const std::string& name) {
    auto& map = GetRegistry().atlases;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

bool SkeletonRuntime::Remove(const std::string& name) {
    Registry& r = GetRegistry();
    bool found = false;
    if (auto it = r.skeletons.find(name); it != r.skeletons.end()) {
        if (it->second) it->second->Dispose();
        r.skeletons.erase(it);
        found = true;
    }
    if (auto it = r.atlases.find(name); it != r.atlases.end()) {
        if (it->second) it->second->Dispose();
        r.atlases.erase(it);
        found = true;
    }
    return found;
}

void SkeletonRuntime::Clear() {
    Registry& r = GetRegistry();
    r.skeletons.clear();
    r.atlases.clear();
}

int SkeletonAnimation::Play(const std::string& name, bool loopPlay, int times) {
    auto data = SkeletonRuntime::FindSkeletonData(skeletonDataName);
    const SkeletonAnimationData* anim = data && !data->disposed ? data->FindAnimation(name) : nullptr;
    const double duration = anim ? anim->exactDuration : -1.0;
    if (duration < 0) {
        Log::Warn("SkeletonAnimation: no animation \"" + name + "\" in skeleton data \"" + skeletonDataName + "\"");
        return 0;
    }
    mPlaying = true;
    mLooping = loopPlay;
    mCurrent = name;
    mElapsed = 0;
    mDuration = duration;
    mLength = duration * std::max(times, 1);
    mDirty = true;
    return ++mSerial;
}

int SkeletonAnimation::Play() {
    auto data = SkeletonRuntime::FindSkeletonData(skeletonDataName);
    const SkeletonAnimationData* a = data && !data->disposed ? data->FindAnimation(animationName) : nullptr;
    const int plays = a ? a->playTimes : 1;
    return Play(animationName, loop || plays == 0, plays);
}

void SkeletonAnimation::Stop() {
    mPlaying = false;
    mCurrent.clear();
    mElapsed = 0;
    mDirty = true;
}

int SkeletonAnimation::AddCompleteListener(CompleteListener listener) {
    int handle = mNextHandle++;
    mListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void SkeletonAnimation::RemoveCompleteListener(int handle) {
    std::erase_if(mListeners, [handle](auto& e) { return e.first == handle; });
}

int SkeletonAnimation::AddEventListener(EventListener listener) {
    int handle = mNextHandle++;
    mEventListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void SkeletonAnimation::RemoveEventListener(int handle) {
    std::erase_if(mEventListeners, [handle](auto& e) { return e.first == handle; });
}

std::shared_ptr<Texture> SkeletonAnimation::GetTexture() const {
    auto atlas = SkeletonRuntime::FindAtlas(skeletonDataName);
    return atlas ? atlas->texture : nullptr;
}

const std::vector<SkeletonQuad>& SkeletonAnimation::GetQuads() {
    if (!mDirty) return mQuads;
    mDirty = false;
    auto data = SkeletonRuntime::FindSkeletonData(skeletonDataName);
    auto atlas = SkeletonRuntime::FindAtlas(skeletonDataName);
    if (!data) {
        mQuads.clear();
        return mQuads;
    }
    const SkeletonAnimationData* anim = mCurrent.empty() ? nullptr : data->FindAnimation(mCurrent);
    double t = 0;
    if (anim && mDuration > 0) {
        if (!mLooping && mElapsed >= mLength)
            t = mDuration;  // ended: its last pose
        else
            t = std::fmod(mElapsed, mDuration);
    }
    data->Pose(anim, static_cast<float>(t), atlas.get(), mQuads);
    return mQuads;
}

// Events whose play time k × duration + at lies in [from, to) (to included when the play ends).
void SkeletonAnimation::FireEvents(double from, double to) {
    if (mEventListeners.empty()) return;
    auto data = SkeletonRuntime::FindSkeletonData(skeletonDataName);
    const SkeletonAnimationData* anim = data ? data->FindAnimation(mCurrent) : nullptr;
    if (!anim || anim->events.empty()) return;
    const bool ends = !mLooping && to >= mLength;
    const int serial = mSerial;
    const double d = mDuration;
    long long first = d > 0 ? static_cast<long long>(std::floor(from / d)) : 0;
    for (long long k = first, passes = 0; passes < MAX_EVENT_PASSES; ++k, ++passes) {
        if (d > 0 && k * d > to) break;
        if (!mLooping && d > 0 && k * d >= mLength) break;
        for (const auto& [at, name] : anim->events) {
            const double t = k * d + at;
            if (t < from || t > to || (t == to && !ends)) continue;
            auto listeners = mEventListeners;
            for (auto& [handle, fn] : listeners) {
                if (fn) fn(*this, name);
                if (mSerial != serial) return;  // a listener started another play
            }
        }
        if (d <= 0) break;
    }
}

void SkeletonAnimation::OnUpdate() {
    mDirty = true;
    if (!mPlaying) return;
    const double from = mElapsed;
    mElapsed += Time::DeltaTime() * timeScale;
    const int serial = mSerial;
    // Frame steps summed in floating point may fall a hair short of the length they add up to.
    if (!mLooping && mElapsed < mLength && mLength - mElapsed < 1e-9) mElapsed = mLength;
    FireEvents(from, mLooping ? mElapsed : std::min(mElapsed, mLength));
    if (mSerial != serial || !mPlaying) return;
    if (mLooping || mElapsed < mLength) return;
    mPlaying = false;
    // A copy: listeners remove themselves (or start a new play) while we call them.
    auto listeners = mListeners;
    for (auto& [handle, fn] : listeners) {
        bool stillSubscribed =
            std::any_of(mListeners.begin(), mListeners.end(), [h = handle](auto& e) { return e.first == h; });
        if (stillSubscribed && fn) fn(*this, serial);
    }
}

}  // namespace hearth::engine
