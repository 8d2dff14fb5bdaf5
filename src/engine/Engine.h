#pragma once
// The frame loop and the owner of the current scene. One engine is current at a time
// (Engine::Current); it owns the root nodes of the current scene and of the keep-across-scenes
// set, the task scheduler and the per-frame stage hooks of the subsystems (input, pointer
// events, tweens, contacts, rendering). Main thread only.
//
// One frame (Step): input → pointer events → pending OnStarts → OnUpdate → task waits (frames,
// seconds) → tweens → OnLateUpdate → contacts → layout (only what was marked dirty) → render →
// end-of-frame tasks → deferred destroys → pending scene load.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/TaskScheduler.h"

namespace hearth::engine {

enum class Stage { Input, PointerEvents, Tweens, Contacts, Render, Count };

// A per-engine object of a subsystem the frame loop does not know about (the tween manager, ...).
// The engine owns it and destroys it after tearing down its scene, in reverse order of creation.
class EngineService {
public:
    virtual ~EngineService() = default;
};

struct RunOptions {
    long long maxFrames = 0;  // 0: until quit is requested
    double fixedDt = 0;       // > 0: every frame advances by exactly this much
    bool pace = true;         // sleep out FrameInterval() after each frame; unpaced runs
                              // use the time between frames with WaitBetweenFrames instead
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Between two frames of an unpaced loop, for up to `seconds`: moves the HTTP client's
    // transfers as the network is ready (returning when one ends), or waits for work under way on
    // other threads (BackgroundWork). Returns at once when nothing is in flight, so a frame count
    // stands for about as much network and worker time as game time. Never inside a frame.
    void WaitBetweenFrames(double seconds);
    // While held, a paced loop does not sleep out a frame in which work is under way (transfers,
    // background jobs): the next frame starts as soon as some of it ends, and paces as usual when
    // nothing is in flight. Boot holds it until the game's main has run, so start-up steps that
    // wait on the network or a worker do not each cost a frame period.
    void HoldPacing(bool held) { mPacingHeld = held; }
    bool IsPacingHeld() const { return mPacingHeld; }

    // One frame of dt unscaled seconds.
    void Step(double dt);
    // Steps frames until quit is requested or maxFrames have run; returns the frames run.
    long long Run(const RunOptions& options = {});
    void RequestQuit() { mQuit = true; }
    bool IsQuitRequested() const { return mQuit; }
    bool IsStepping() const { return mStepping; }

    void SetClock(std::shared_ptr<IClock> clock);
    IClock& GetClock() { return *mClock; }
    // The application facts' target frame rate.
    int GetTargetFrameRate() const;
    // Seconds a paced frame lasts: 1 / target frame rate, and at least vSyncCount refreshes of the
    // display when the quality settings sync frames to it (QualitySettings.h); 0 is unpaced.
    double FrameInterval() const;

    TaskScheduler& Tasks() { return mTasks; }

    // Application pause and resume: OnPause on every live component.
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }

    // Per-frame hooks of the subsystems; the handle removes one.
    int AddStageHook(Stage stage, std::function<void()> hook);
    void RemoveStageHook(int handle);

    // The service of type T (derived from EngineService), made on first use as T(Engine&).
    template <class T>
    T& GetService() {
        if (EngineService* s = FindService(typeid(T))) return static_cast<T&>(*s);
        return static_cast<T&>(AddService(typeid(T), std::make_unique<T>(*this)));
    }

    // Root nodes.
    const std::vector<std::unique_ptr<Node>>& GetRoots() const { return mRoots; }
    const std::vector<std::unique_ptr<Node>>& GetKeptRoots() const { return mKept; }
    // Attaches a detached tree under `parent` (or as a root) and starts its lifecycle.
    Node* Adopt(std::unique_ptr<Node> node, Node* parent = nullptr);

    // Scenes: builtin resource names by index. LoadScene replaces the current scene's roots
    // (kept nodes stay) at the end of the frame, or at once when called between frames.
    using SceneLoader = std::function<bool(Engine&, int index)>;
    void SetSceneLoader(SceneLoader loader) { mSceneLoader = std::move(loader); }
    bool LoadScene(int index);
    int GetActiveSceneIndex() const { return mSceneIndex; }
    int AddSceneLoadedListener(std::function<void(int index)> listener);
    void RemoveSceneLoadedListener(int handle);

    // Destroys a node or a component right away (not deferred). Use between frames only.
    void DestroyImmediate(Object* object);
    // Destroys every root node: the kept set as well.
    void Clear();

private:
    // A held frame's rest: up to `seconds` for work under way to move (see HoldPacing); false
    // (at once) when none is.
    bool WaitForWork(double seconds);
    friend class Node;
    friend class Component;

    // Runs one lifecycle hook; an exception from it is logged and the frame goes on.
    template <class Fn>
    void CallHook(Component* c, const char* hook, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportHookError(c, hook, e.what());
        }
    }
    void ReportHookError(Component* c, const char* hook, const char* what);
    void RunHooks(Stage stage);
    void RegisterComponent(Component* c);
    void QueueStart(Component* c);
    void QueueDestroy(Object* object);
    void ProcessStarts();
    void ProcessDestroys();
    bool DoLoadScene(int index);
    void TearDown(Node* node);
    static void SettleActive(Node* node, bool parentActive);
    void TearDownComponent(Component* c);
    // Puts a component in, or takes it out of, the per-frame lists to match its flags.
    void SyncRunLists(Component* c);
    static void CompactRunList(std::vector<Component*>& list, std::size_t& holes, bool late);
    EngineService* FindService(const std::type_info& type) const;
    EngineService& AddService(const std::type_info& type, std::unique_ptr<EngineService> service);

    std::shared_ptr<IClock> mClock;
    TaskScheduler mTasks;
    bool mQuit = false;
    bool mPacingHeld = false;
    bool mStepping = false;
    bool mPaused = false;
    int mSceneIndex = -1;
    int mPendingScene = -1;
    SceneLoader mSceneLoader;

    std::vector<std::unique_ptr<Node>> mRoots;
    std::vector<std::unique_ptr<Node>> mKept;
    // Components whose OnUpdate / OnLateUpdate run this frame, in the order they became ready;
    // leaving ones are nulled at once and the holes compacted at the end of the frame.
    std::vector<Component*> mUpdateList;
    std::vector<Component*> mLateList;
    std::size_t mUpdateHoles = 0;
    std::size_t mLateHoles = 0;
    std::vector<WeakRef<Component>> mStartQueue;
    std::vector<InstanceId> mDestroyQueue;

    struct Hook {
        int handle;
        std::function<void()> fn;
    };
    std::vector<Hook> mHooks[static_cast<int>(Stage::Count)];
    std::vector<std::pair<int, std::function<void(int)>>> mSceneListeners;
    int mNextHandle = 1;
    std::vector<std::pair<const std::type_info*, std::unique_ptr<EngineService>>> mServices;
};

}  // namespace hearth::engine
