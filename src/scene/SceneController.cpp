/*
 * Builds a path grid from a tile layer, then answers path queries on it and drives the main
 * character along the results. A tap leaves through onClickScene; the caller asks for a path and
 * hands its points to MovePath. From there the character's onFinish callback pulls the next point
 * through OnNextMove, using mPath and mIndex as the shared state. OnCreate must have built the
 * grid before cells or paths are of use, and OnStart connects the character and the camera.
 */
#include "scene/SceneController.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <sstream>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Physics2D.h"
#include "engine/SpriteSequence.h"
#include "engine/Tilemap.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "app/Util.h"
#include "scene/MainCharacterAnimation.h"
#include "scene/PointerOverUI.h"

namespace hearth {

using engine::paths::Grid;
using engine::paths::Position;

namespace {

// Cells are whole units of the root's local space; truncation and floors as the callers need.
int Floor(float v) { return static_cast<int>(std::floor(v)); }
int Truncate(float v) { return static_cast<int>(v); }

}  // namespace

// Building ------------------------------------------------------------------------------------

void SceneController::OnCreate() {
    mPattern = engine::paths::LateralMoves();
    // The grid takes whole cells, so a size of 10.5 gives 10 columns. It is sized once here;
    // changing size later does not resize it.
    mAStar = std::make_unique<Grid>(Truncate(size.x), Truncate(size.y), 1.0f);
    engine::Tilemap* layer = block.Get();
    if (!layer) {
        Util::LogWarning("SceneController: no blocking layer; every cell of the grid is free");
        return;
    }
    const engine::CellBounds b = layer->GetCellBounds();
    const std::vector<const engine::Tile*> tiles = layer->GetTilesBlock(b);
    // The tile block is row by row, so the index is column plus row times width. Bounds may start
    // away from zero, hence b.x + i: with b.x = -2, column 3 of the block is cell 1 of the grid.
    for (int i = 0; i < b.width; ++i)
        for (int j = 0; j < b.height; ++j)
            if (tiles[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * b.width])
                mAStar->BlockCell({b.x + i, b.y + j});  // outside the grid: logged, skipped
    // The layer only says where the walls are; it keeps answering tile queries while hidden.
    if (layer->GetNode() != GetNode()) layer->GetNode()->SetActive(false);
}

// The callbacks are stored in the character and hold only a weak reference to the scene, so a call
// after the scene is gone finishes nothing and refuses the step. onReady comes last, when the
// callbacks and the camera are already in place.
void SceneController::OnStart() {
    MainCharacterAnimation* main = mainCharacter.Get();
    if (!main) {
        Util::LogError("SceneController: no mainCharacter when the scene starts; taps are reported, walks do nothing");
    } else {
        engine::WeakRef<SceneController> self(this);
        main->onFinish = [self] {
            if (SceneController* s = self.Get()) s->OnNextMove();
        };
        main->onVerify = [self](glm::vec3 p) {
            SceneController* s = self.Get();
            return s && s->OnVerifyMove(p);
        };
        InitCameraRig();
    }
    if (onReady) onReady();
}

// Relies on mainCharacter being set, which OnStart has checked. The camera follows the transform
// of the character's sprite sequence if there is one, else the character's own. A confiner already
// on the node is destroyed and a new one takes the root's collider as its shape.
void SceneController::InitCameraRig() {
    engine::Node* node = engine::Node::FindWithTag("VirtualCamera");
    engine::VirtualCamera* camera = node ? node->Get<engine::VirtualCamera>() : nullptr;
    if (!camera) {
        Util::LogWarning("SceneController: no node tagged \"VirtualCamera\" with a VirtualCamera; the camera stays");
        return;
    }
    mVirtualCamera = camera;
    MainCharacterAnimation* main = mainCharacter.Get();
    engine::SpriteSequence* body = main->anim.Get();
    camera->SetFollow(body ? body->GetTransform() : main->GetTransform());
    if (auto* old = node->Get<engine::CameraConfiner>()) old->Destroy();
    node->Add<engine::CameraConfiner>()->SetBoundingShape(GetNode()->Get<engine::Collider2D>());
}

// Every frame ---------------------------------------------------------------------------------

void SceneController::OnUpdate() {
    engine::Engine* engine = engine::Engine::Current();
    if (engine) {
        engine::Input& input = engine->GetService<engine::Input>();
        if (input.GetMouseButtonDown(0)) {
            glm::vec2 screen = input.GetPointerPosition();
            if (IsPointerOverUI(screen)) return;  // not even the sorting step
            engine::Camera* camera = engine::Camera::Main();
            if (camera) {
                const auto& facts = engine::AppFacts::Shared();
                glm::vec2 screenSize(static_cast<float>(facts.ScreenWidth()), static_cast<float>(facts.ScreenHeight()));
                glm::vec3 world = camera->ScreenToWorldPoint(screen, screenSize);
                glm::vec3 local = GetTransform()->InverseTransformPoint(world);
                // Floor and not truncation: a tap at x = -0.3 is reported as cell -1, where
                // truncation would make it cell 0. Cells outside the grid are reported too.
                if (onClickScene) onClickScene(Floor(local.x), Floor(local.y));
            } else if (!mWarnedCamera) {
                mWarnedCamera = true;
                Util::LogWarning("SceneController: no main camera to place taps with");
            }
        }
    }
    mDeltaTime += static_cast<float>(engine::Time::UnscaledDeltaTime());
    // The counter restarts from zero and drops the excess, so there is at most one sort per frame.
    // With SortingTime 0.5 and frames of 0.2 s, the sort runs at 0.6 and counting starts over.
    if (mDeltaTime >= SortingTime) {
        mDeltaTime = 0;
        SortingChr();
    }
}

// Characters and depth ------------------------------------------------------------------------

void SceneController::AddChr(engine::Transform* chr) {
    if (!chr) return;
    for (auto& t : mChrs)
        if (t.Id() == chr->GetInstanceID()) return;
    mChrs.emplace_back(chr);
}

void SceneController::RemoveChr(engine::Transform* chr) {
    if (!chr) return;
    std::erase_if(mChrs, [chr](const auto& t) { return t.Id() == chr->GetInstanceID(); });
}

// Depth follows height in the scene: a character at y = 20 gets z = 0.02, one at y = 5 gets 0.005.
// References whose transform is gone are skipped but stay in the list.
void SceneController::SortingChr() {
    for (auto& ref : mChrs)
        if (engine::Transform* t = ref.Get()) {
            glm::vec3 p = t->GetLocalPosition();
            t->SetLocalPosition({p.x, p.y, p.y * 0.001f});
        }
}

// Cells ---------------------------------------------------------------------------------------

void SceneController::BlockCell(int x, int y) {
    if (mAStar) mAStar->BlockCell({x, y});
}

// Lifts only blocks added at run time; UnblockCell2 skips the tile test and so opens painted cells
// as well.
void SceneController::UnblockCell(int x, int y) {
    engine::Tilemap* layer = block.Get();
    if (layer && layer->HasTile(x, y, 0)) return;  // painted walls stay
    if (mAStar) mAStar->UnblockCell({x, y});
}

void SceneController::UnblockCell2(int x, int y) {
    if (mAStar) mAStar->UnblockCell({x, y});
}

void SceneController::SetCellCost(int x, int y, float cost) {
    if (mAStar) mAStar->SetCellCost({x, y}, cost);
}

// Everything outside counts as blocked. Both tests matter when size has a fraction: with size.x =
// 10.5, cell 10 passes the first test but the grid has only columns 0 to 9, so Contains catches it
// before the cost is read.
bool SceneController::CheckBlock(int x, int y) const {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx < 0 || fy < 0 || fx >= size.x || fy >= size.y) return true;
    if (!mAStar || !mAStar->Contains({x, y})) return true;
    return mAStar->GetCellCost({x, y}) == Grid::BLOCKED;
}

// Paths ---------------------------------------------------------------------------------------

std::vector<Position> SceneController::Search(Position start, Position end, const char* operation) {
    if (!mAStar || mAStar->Width() == 0 || mAStar->Height() == 0) {
        Util::LogError(std::string("SceneController.") + operation + ": the path grid is not built (size is " +
                       std::to_string(Truncate(size.x)) + " x " + std::to_string(Truncate(size.y)) + ")");
        return {};
    }
    // The end is tested first, so when both cells lie outside, the log names the destination.
    for (Position cell : {end, start})
        if (!mAStar->Contains(cell)) {
            Util::LogError(std::string("SceneController.") + operation + ": " + mAStar->RangeMessage(cell));
            return {};
        }
    return mAStar->GetPath(start, end, mPattern);
}

MainCharacterAnimation* SceneController::Walker(const char* operation) {
    MainCharacterAnimation* main = mainCharacter.Get();
    if (!main) Util::LogError(std::string("SceneController.") + operation + ": no mainCharacter");
    return main;
}

std::vector<Position> SceneController::FindPathRaw(int endX, int endY) {
    MainCharacterAnimation* main = Walker("FindPathRaw");
    if (!main) return {};
    glm::vec3 at = main->GetPosition();
    return Search({Floor(at.x), Floor(at.y)}, {endX, endY}, "FindPathRaw");
}

// The search starts from the floored cell, while smoothing gets the exact position, so the walk
// need not first snap to the cell's corner.
std::vector<glm::vec3> SceneController::FindPath(int endX, int endY) {
    MainCharacterAnimation* main = Walker("FindPath");
    if (!main) return {};
    glm::vec3 at = main->GetPosition();
    auto cells = Search({Floor(at.x), Floor(at.y)}, {endX, endY}, "FindPath");
    return Smooth(cells, at, glm::vec3(static_cast<float>(endX), static_cast<float>(endY), 0.0f));
}

// Points in the character's own column or row keep its exact x or y. For s = (2.3, 1.6), end = (2,
// 4) and cells (2,1) to (2,4), the points are (2.3,1) to (2.3,4); the middle two are dropped and,
// as the last one differs from the end, (2,4) is appended. No cells means no points, not even the
// end.
std::vector<glm::vec3> SceneController::Smooth(const std::vector<Position>& cells, glm::vec3 s, glm::vec3 end) {
    std::vector<glm::vec3> points;
    if (cells.empty()) return points;
    const int cx = Floor(s.x), cy = Floor(s.y);
    for (const Position& c : cells) {
        if (c.X == cx)
            points.push_back({s.x, static_cast<float>(c.Y), 0.0f});
        else if (c.Y == cy)
            points.push_back({static_cast<float>(c.X), s.y, 0.0f});
        else
            points.push_back({static_cast<float>(c.X), static_cast<float>(c.Y), 0.0f});
    }
    // Keep only the turns (and the two ends): a point whose two legs run the same way goes.
    if (points.size() > 2) {
        glm::vec3 d = points[points.size() - 1] - points[points.size() - 2];
        // Runs backwards so that erasing point k + 1 leaves the lower indices valid. d is the
        // direction of the leg after that point; a zero cross product means both legs lie on one
        // line, so the point is no turn.
        for (int k = static_cast<int>(points.size()) - 3; k >= 0; --k) {
            glm::vec3 step = points[static_cast<std::size_t>(k) + 1] - points[static_cast<std::size_t>(k)];
            if (glm::cross(d, step).z != 0.0f)
                d = step;
            else
                points.erase(points.begin() + k + 1);
        }
    }
    if (points.back() != end) points.push_back(end);
    return points;
}

// Needs no main character and does no smoothing: the result has every cell of the path, with both
// ends truncated to cells.
std::vector<glm::vec3> SceneController::FindPathOther(glm::vec2 start, glm::vec3 end) {
    auto cells = Search({Truncate(start.x), Truncate(start.y)}, {Truncate(end.x), Truncate(end.y)}, "FindPathOther");
    std::vector<glm::vec3> points;
    points.reserve(cells.size());
    for (const Position& c : cells) points.push_back({static_cast<float>(c.X), static_cast<float>(c.Y), 0.0f});
    return points;
}

// Walking -------------------------------------------------------------------------------------

void SceneController::MovePath(std::vector<glm::vec3> points) {
    if (points.empty()) return;
    MainCharacterAnimation* main = Walker("MovePath");
    if (!main) return;
    // Index and path are set before the walk starts, because OnNextMove reads them when a leg
    // ends. With three points the legs go to 1 and then 2, and the next finish raises the index to
    // 3 and stops. A single point is walked to directly.
    mIndex = 1;
    mPath = std::move(points);
    // Point 0 is the character's own cell.
    main->MoveTo(mPath.size() > 1 ? mPath[1] : mPath[0], speed);
}

void SceneController::OnNextMove() {
    MainCharacterAnimation* main = mainCharacter.Get();
    if (!main) return;
    ++mIndex;
    if (mIndex >= static_cast<int>(mPath.size())) {
        main->Stop();
        return;
    }
    main->MoveTo(mPath[static_cast<std::size_t>(mIndex)], speed);
}

void SceneController::MoveTo(glm::vec3 point) {
    MainCharacterAnimation* main = Walker("MoveTo");
    if (!main) return;
    // With the path emptied, the finish of this walk finds no further point and OnNextMove stops
    // the character.
    mPath.clear();
    mIndex = 0;
    main->MoveTo(point, speed);
}

void SceneController::MoveDirect(glm::vec3 direction) {
    if (MainCharacterAnimation* main = Walker("MoveDirect")) main->MoveDirect(direction, speed);
}

void SceneController::StopDirect() {
    if (MainCharacterAnimation* main = Walker("StopDirect")) main->StopDirect();
}

bool SceneController::OnVerifyMove(glm::vec3 p) {
    // Must come before truncation, which would turn -0.5 into 0 and let the character step off the
    // left or lower edge.
    if (p.x < 0 || p.y < 0) return false;
    return !CheckBlock(Truncate(p.x), Truncate(p.y));
}

// Camera --------------------------------------------------------------------------------------

void SceneController::SetCameraSize(float orthographicSize) {
    // Does nothing until InitCameraRig has found a camera, and nothing again once that camera is
    // gone.
    if (engine::VirtualCamera* c = mVirtualCamera.Get()) c->orthographicSize = orthographicSize;
}

void SceneController::SetCameraFollow(engine::Transform* target) {
    if (engine::VirtualCamera* c = mVirtualCamera.Get()) c->SetFollow(target);
}

// Debugging -----------------------------------------------------------------------------------

void SceneController::PrintPath(const std::vector<Position>& path) const {
    std::string s = "PATH:";
    for (const Position& p : path) s += p.ToString() + ",";
    Util::Log(s);
}

void SceneController::PrintPath2(const std::vector<glm::vec3>& points) const {
    std::ostringstream s;
    s << "PATH2:";
    for (const glm::vec3& p : points) s << "(" << p.x << ", " << p.y << "), ";
    Util::Log(s.str());
}

}  // namespace hearth
