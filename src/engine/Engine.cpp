#include "engine/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/AppFacts.h"
#include "engine/BackgroundWork.h"
#include "engine/HttpClient.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/QualitySettings.h"
#include "engine/SceneRevision.h"
#include "engine/Time.h"
#include "engine/WallClock.h"

namespace hearth::engine {
namespace {
Engine* gCurrent = nullptr;
constexpr double MAX_DELTA_TIME = 1.0 / 3.0;  // a long stall must not teleport everything
}  // namespace

Engine::Engine() : mClock(std::make_shared<SteadyClock>()) {
    Time::Reset();
    gCurrent = this;
}

Engine::~Engine() {
    Clear();
    mTasks.StopAll();
    while (!mServices.empty()) mServices.pop_back();  // after the scene: OnDestroy may use them
    if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

int Engine::GetTargetFrameRate() const { return AppFacts::Shared().TargetFrameRate(); }

double Engine::FrameInterval() const {
    return QualitySettings::Shared().FrameInterval(AppFacts::Shared().RefreshRate(), GetTargetFrameRate());
}

void Engine::SetClock(std::shared_ptr<IClock> clock) {
    if (clock) mClock = std::move(clock);
}

void Engine::ReportHookError(Component* c, const char* hook, const char* what) {
    std::string where = c->GetTypeName() + "." + hook;
    if (Node* n = c->GetNode()) where += " on \"" + n->GetName() + "\"";
    Log::Error(where + " failed: " + what);
}

int Engine::AddStageHook(Stage stage, std::function<void()> hook) {
    int handle = mNextHandle++;
    mHooks[static_cast<int>(stage)].push_back({handle, std::move(hook)});
    return handle;
}

void Engine::RemoveStageHook(int handle) {
    for (auto& list : mHooks) std::erase_if(list, [handle](const Hook& h) { return h.handle == handle; });
}

void Engine::RunHooks(Stage stage) {
    auto& list = mHooks[static_cast<int>(stage)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto fn = list[i].fn;  // a hook may remove itself
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("frame stage hook failed: ") + e.what());
        }
    }
}

EngineService* Engine::FindService(const std::type_info& type) const {
    for (auto& [t, service] : mServices)
        if (*t == type) return service.get();
    return nullptr;
}

EngineService& Engine::AddService(const std::type_info& type, std::unique_ptr<EngineService> service) {
    mServices.emplace_back(&type, std::move(service));
    return *mServices.back().second;
}

void Engine::RegisterComponent(Component* c) {
#if defined(__GNUC__) && !defined(__clang__)
    // Components that keep the base (empty) per-frame hooks are skipped by the frame loops:
    // GCC resolves a bound virtual member to its function address.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Hook = void (*)(Component*);
    static const Hook BASE_UPDATE = (Hook)(&Component::OnUpdate);
    static const Hook BASE_LATE = (Hook)(&Component::OnLateUpdate);
    if ((Hook)(c->*(&Component::OnUpdate)) == BASE_UPDATE) c->mFlags |= Component::NO_UPDATE;
    if ((Hook)(c->*(&Component::OnLateUpdate)) == BASE_LATE) c->mFlags |= Component::NO_LATE;
#pragma GCC diagnostic pop
#endif
}

void Engine::SyncRunLists(Component* c) {
    const std::uint8_t f = c->mFlags;
    bool ready = (f & (Component::LIVE | Component::STARTED | Component::DESTROYING | Component::DESTROYED)) ==
                 (Component::LIVE | Component::STARTED);
    bool wantUpdate = ready && !(f & Component::NO_UPDATE);
    bool wantLate = ready && !(f & Component::NO_LATE);
    if (wantUpdate && c->mUpdateSlot < 0) {
        c->mUpdateSlot = static_cast<std::int32_t>(mUpdateList.size());
        mUpdateList.push_back(c);
    } else if (!wantUpdate && c->mUpdateSlot >= 0) {
        mUpdateList[c->mUpdateSlot] = nullptr;
        c->mUpdateSlot = -1;
        ++mUpdateHoles;
    }
    if (wantLate && c->mLateSlot < 0) {
        c->mLateSlot = static_cast<std::int32_t>(mLateList.size());
        mLateList.push_back(c);
    } else if (!wantLate && c->mLateSlot >= 0) {
        mLateList[c->mLateSlot] = nullptr;
        c->mLateSlot = -1;
        ++mLateHoles;
    }
}

void Engine::CompactRunList(std::vector<Component*>& list, std::size_t& holes, bool late) {
    if (holes == 0) return;
    std::erase(list, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i)
        (late ? list[i]->mLateSlot : list[i]->mUpdateSlot) = static_cast<std::int32_t>(i);
    holes = 0;
}

void Engine::QueueStart(Component* c) {
    c->mFlags |= Component::START_QUEUED;
    mStartQueue.emplace_back(c);
}

void Engine::QueueDestroy(Object* object) { mDestroyQueue.push_back(object->GetInstanceID()); }

void Engine::ProcessStarts() {
    for (std::size_t i = 0; i < mStartQueue.size(); ++i) {
        Component* c = mStartQueue[i].Get();
        if (!c) continue;
        c->mFlags &= ~Component::START_QUEUED;
        if (!(c->mFlags & Component::LIVE) || (c->mFlags & (Component::STARTED | Component::DESTROYING))) continue;
        c->mFlags |= Component::STARTED;
        CallHook(c, "OnStart", [c] { c->OnStart(); });
        SyncRunLists(c);
    }
    mStartQueue.clear();
}

void Engine::Step(double dt) {
    if (mStepping) throw std::logic_error("Engine::Step called from inside a frame");
    mStepping = true;
    Time::Advance(dt);
    mTasks.BeginFrame();
    RunHooks(Stage::Input);
    RunHooks(Stage::PointerEvents);
    ProcessStarts();

    // The list holds exactly the components due an update; one that leaves it mid-loop is
    // nulled, one that joins (re-enabled) is appended and still runs this frame.
    for (std::size_t i = 0; i < mUpdateList.size(); ++i) {
        if (Component* c = mUpdateList[i]) {
            try {
                c->OnUpdate();
            } catch (const std::exception& e) {
                ReportHookError(c, "OnUpdate", e.what());
            }
        }
    }

    mTasks.StepWaits(Time::Elapsed(), Time::UnscaledElapsed());
    RunHooks(Stage::Tweens);

    for (std::size_t i = 0; i < mLateList.size(); ++i) {
        if (Component* c = mLateList[i]) {
            try {
                c->OnLateUpdate();
            } catch (const std::exception& e) {
                ReportHookError(c, "OnLateUpdate", e.what());
            }
        }
    }

    RunHooks(Stage::Contacts);
    LayoutRebuilder::Flush();
    RunHooks(Stage::Render);
    mTasks.StepEndOfFrame();
    ProcessDestroys();
    if (mPendingScene >= 0) {
        int index = std::exchange(mPendingScene, -1);
        DoLoadScene(index);
        ProcessDestroys();
    }
    CompactRunList(mUpdateList, mUpdateHoles, false);
    CompactRunList(mLateList, mLateHoles, true);
    mStepping = false;
}

void Engine::WaitBetweenFrames(double seconds) {
    auto* http = static_cast<HttpClient*>(FindService(typeid(HttpClient)));
    if (http && http->ActiveCount())
        http->PumpBetweenFrames(seconds);
    else
        BackgroundWork::Wait(seconds);
}

bool Engine::WaitForWork(double seconds) {
    if (seconds <= 0) return true;
    auto* http = static_cast<HttpClient*>(FindService(typeid(HttpClient)));
    if (http && http->ActiveCount()) {
        http->PumpBetweenFrames(seconds);
        return true;
    }
    return BackgroundWork::Wait(seconds);
}

long long Engine::Run(const RunOptions& options) {
    mQuit = false;
    long long frames = 0;
    // A fixed frame time makes the game's wall clock follow the frames too, so runs repeat.
    if (options.fixedDt > 0 && !WallClock::IsFrameTime()) WallClock::UseFrameTime();
    double last = mClock->Now();
    while (!mQuit && (options.maxFrames <= 0 || frames < options.maxFrames)) {
        double frameStart = mClock->Now();
        double dt = options.fixedDt > 0 ? options.fixedDt : std::min(frameStart - last, MAX_DELTA_TIME);
        last = frameStart;
        Step(dt);
        ++frames;
        const double interval = FrameInterval();
        if (options.pace && interval > 0 && !mQuit) {
            const double deadline = frameStart + interval;
            if (!mPacingHeld || !WaitForWork(deadline - mClock->Now())) mClock->SleepUntil(deadline);
        } else if (!options.pace && !mQuit)
            WaitBetweenFrames(dt);
    }
    return frames;
}

void Engine::SetPaused(bool paused) {
    mPaused = paused;
    // Rare: walk the trees rather than keep a list of every component.
    std::vector<Component*> live;
    std::vector<Node*> stack;
    for (auto* roots : {&mRoots, &mKept})
        for (auto& r : *roots) stack.push_back(r.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (auto& c : n->mComponents)
            if (c->IsActiveAndEnabled() && (c->mFlags & Component::BORN)) live.push_back(c.get());
        for (auto& child : n->mChildren) stack.push_back(child.get());
    }
    std::vector<WeakRef<Component>> refs(live.begin(), live.end());
    for (auto& ref : refs)
        if (Component* c = ref.Get()) CallHook(c, "OnPause", [c, paused] { c->OnPause(paused); });
}

void Engine::SettleActive(Node* node, bool parentActive) {
    node->mActiveInHierarchy = parentActive && node->mActiveSelf;
    for (auto& child : node->mChildren) SettleActive(child.get(), node->mActiveInHierarchy);
}

Node* Engine::Adopt(std::unique_ptr<Node> node, Node* parent) {
    if (!node) return nullptr;
    Node* raw = node.get();
    std::vector<Node*> stack{raw};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->mEngine = this;
        for (auto& child : n->mChildren) stack.push_back(child.get());
    }
    if (parent) {
        raw->mParent = parent;
        parent->mChildren.push_back(std::move(node));
    } else {
        mRoots.push_back(std::move(node));
    }
    SceneRevision::Bump();
    if (parent) LayoutRebuilder::MarkChildrenChanged(parent);
    // Settle the active flags silently, then begin the lifecycle of the whole subtree.
    SettleActive(raw, parent ? parent->mActiveInHierarchy : true);
    if (!parent || parent->mBorn) raw->StartLifecycle();
    return raw;
}

void Engine::TearDownComponent(Component* c) {
    if (c->mFlags & Component::DESTROYED) return;
    c->mFlags |= Component::DESTROYING;
    c->MarkDestroyRequested();
    if (c->mFlags & Component::LIVE) {
        c->mFlags &= ~Component::LIVE;
        CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
    c->StopAllTasks();
    if (c->mFlags & Component::BORN) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
    c->StopAllTasks();  // OnDestroy may have started one
    c->mFlags |= Component::DESTROYED;
    SyncRunLists(c);
}

void Engine::TearDown(Node* node) {
    node->MarkDestroying();
    for (std::size_t i = 0; i < node->mComponents.size(); ++i) TearDownComponent(node->mComponents[i].get());
    for (std::size_t i = 0; i < node->mChildren.size(); ++i) TearDown(node->mChildren[i].get());
}

void Engine::ProcessDestroys() {
    while (!mDestroyQueue.empty()) {
        std::vector<InstanceId> queue;
        queue.swap(mDestroyQueue);
        for (InstanceId id : queue) {
            Object* obj = Object::FindIncludingDestroyed(id);
            if (!obj) continue;  // gone with an ancestor already
            if (auto* node = dynamic_cast<Node*>(obj)) {
                TearDown(node);
                std::unique_ptr<Node> owned = node->DetachFromParent();
                owned.reset();
            } else if (auto* c = dynamic_cast<Component*>(obj)) {
                TearDownComponent(c);
                if (Node* n = c->mNode) {
                    auto& list = n->mComponents;
                    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
                    if (it != list.end()) list.erase(it);
                }
            }
        }
    }
}

void Engine::DestroyImmediate(Object* object) {
    if (!object) return;
    if (mStepping) throw std::logic_error("DestroyImmediate inside a frame; use Destroy");
    Destroy(object);
    ProcessDestroys();
}

void Engine::Clear() {
    for (auto* list : {&mRoots, &mKept}) {
        while (!list->empty()) {
            Node* n = list->back().get();
            TearDown(n);
            // TearDown hooks may have moved nodes around: find it again.
            auto it = std::find_if(list->begin(), list->end(), [n](auto& p) { return p.get() == n; });
            if (it != list->end()) list->erase(it);
        }
    }
    mDestroyQueue.clear();
    mStartQueue.clear();
}

bool Engine::LoadScene(int index) {
    if (mStepping) {
        mPendingScene = index;
        return true;
    }
    return DoLoadScene(index);
}

bool Engine::DoLoadScene(int index) {
    if (!mSceneLoader) {
        Log::Error("cannot load scene " + std::to_string(index) + ": no scene loader is set");
        return false;
    }
    // The current scene's roots go; the kept set stays.
    while (!mRoots.empty()) {
        Node* n = mRoots.back().get();
        TearDown(n);
        auto it = std::find_if(mRoots.begin(), mRoots.end(), [n](auto& p) { return p.get() == n; });
        if (it != mRoots.end()) mRoots.erase(it);
    }
    if (!mSceneLoader(*this, index)) {
        Log::Error("scene " + std::to_string(index) + " failed to load");
        return false;
    }
    mSceneIndex = index;
    auto listeners = mSceneListeners;
    for (auto& [handle, fn] : listeners) fn(index);
    return true;
}

int Engine::AddSceneLoadedListener(std::function<void(int)> listener) {
    int handle = mNextHandle++;
    mSceneListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void Engine::RemoveSceneLoadedListener(int handle) {
    std::erase_if(mSceneListeners, [handle](auto& e) { return e.first == handle; });
}

}  // namespace hearth::engine
