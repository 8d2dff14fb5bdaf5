#pragma once
// The component on the root node of a tile-map scene. It turns the blocking tile layer into a
// path grid (one cell per unit of the root's local space), reports taps on the scene to Lua as
// cells (not when the pointer is over UI), finds and smooths walking paths, walks the main
// character leg by leg, sorts the characters' depth every SortingTime and points the follow
// camera (the node tagged "VirtualCamera") at the main character inside the root's collider.
// It never starts a walk by itself: Lua decides what a tap means.
//
// Failures: a path request while the grid is missing, a destination outside the grid, walk
// calls without a main character: a log line and an empty result or nothing done.
// Timing: the unscaled frame time. Ownership: a component of the scene root; block,
// mainCharacter and the characters it sorts are weak references. Main thread only.
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/PathGrid.h"

namespace hearth {

namespace engine {
class Tilemap;
class Transform;
class VirtualCamera;
}  // namespace engine
class MainCharacterAnimation;

class SceneController : public engine::Component {
public:
    float SortingTime = 0.5f;
    glm::vec2 size{0.0f};
    engine::WeakRef<engine::Tilemap> block;
    engine::WeakRef<MainCharacterAnimation> mainCharacter;
    std::function<void()> onReady;
    std::function<void(int, int)> onClickScene;
    float speed = 0.0f;

    void AddChr(engine::Transform* chr);
    void RemoveChr(engine::Transform* chr);
    void SortingChr();
    void BlockCell(int x, int y);
    void UnblockCell(int x, int y);
    void UnblockCell2(int x, int y);
    void SetCellCost(int x, int y, float cost);
    bool CheckBlock(int x, int y) const;
    std::vector<engine::paths::Position> FindPathRaw(int endX, int endY);
    std::vector<glm::vec3> FindPath(int endX, int endY);
    std::vector<glm::vec3> FindPathOther(glm::vec2 start, glm::vec3 end);
    void MovePath(std::vector<glm::vec3> points);
    void MoveTo(glm::vec3 point);
    void MoveDirect(glm::vec3 direction);
    void StopDirect();
    void SetCameraSize(float size);
    void SetCameraFollow(engine::Transform* target);

    // The smoothing of FindPath on its own: cells to walking points for a character at `at`.
    static std::vector<glm::vec3> Smooth(const std::vector<engine::paths::Position>& cells, glm::vec3 at,
                                         glm::vec3 end);
    void PrintPath(const std::vector<engine::paths::Position>& path) const;
    void PrintPath2(const std::vector<glm::vec3>& points) const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    const engine::paths::Grid* PathGrid() const { return mAStar.get(); }
    int PathIndex() const { return mIndex; }

private:
    void OnNextMove();
    bool OnVerifyMove(glm::vec3 point);
    void InitCameraRig();
    MainCharacterAnimation* Walker(const char* operation);
    // The path between two cells, or empty with a log line when it cannot be asked for.
    std::vector<engine::paths::Position> Search(engine::paths::Position start, engine::paths::Position end,
                                                const char* operation);

    engine::WeakRef<engine::VirtualCamera> mVirtualCamera;
    std::unique_ptr<engine::paths::Grid> mAStar;
    std::vector<engine::paths::Offset> mPattern;
    int mIndex = 0;
    std::vector<glm::vec3> mPath;
    std::vector<engine::WeakRef<engine::Transform>> mChrs;
    float mDeltaTime = 0;
    bool mWarnedCamera = false;
};

}  // namespace hearth
