// The tile-map scene and its characters as Lua sees them. Paths and sprite lists cross as
// 1-based tables; facings as integers (Down 0, Left 1, Right 2, Up 3, None 4).
#include "engine/SpriteRenderer.h"
#include "engine/SpriteSequence.h"
#include "engine/Tilemap.h"
#include "engine/Transform.h"
#include "app/Util.h"
#include "scene/CharacterData.h"
#include "scene/CharacterFollower.h"
#include "scene/MainCharacterAnimation.h"
#include "scene/PlayerCharacterAnimation.h"
#include "scene/SceneController.h"
#include "scene/UICharacter.h"
#include "script/LuaBindings.h"
#include "script/LuaPathTypes.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

using engine::Tilemap;
using engine::Transform;

// onVerify from Lua: a boolean answer; an error or any other value reads as false and is logged
// once for this function (it runs every frame of a free movement).
struct VerifyCallback {
    LuaFunctionPtr function;
    std::shared_ptr<bool> warned = std::make_shared<bool>(false);
    bool operator()(glm::vec3 point) const {
        std::string problem;
        try {
            std::any answer = CallStrict<std::any>(*function, point);
            if (const bool* b = std::any_cast<bool>(&answer)) return *b;
            problem = "returned " + std::string(answer.has_value() ? "a value" : "nothing") + " instead of a boolean";
        } catch (const std::exception& e) {
            problem = std::string("failed: ") + e.what();
        }
        if (!*warned) {
            *warned = true;
            Util::LogError("MainCharacterAnimation.onVerify " + problem + "; the move is refused");
        }
        return false;
    }
};

void SetVerify(MainCharacterAnimation* c, LuaFunctionPtr f) {
    if (f)
        c->onVerify = VerifyCallback{std::move(f)};
    else
        c->onVerify = nullptr;
}

LuaFunctionPtr GetVerify(MainCharacterAnimation* c) {
    auto* v = c->onVerify.target<VerifyCallback>();
    return v ? v->function : nullptr;
}

}  // namespace

void RegisterSceneBindings(Registry& r) {
    r.Class<SceneController, engine::Component>("", "SceneController", ClassKind::Object,
                                                "The tile-map scene: path grid, taps as cells, walks, depth sorting.")
        .Method<&SceneController::AddChr>("AddChr")
        .Method<&SceneController::RemoveChr>("RemoveChr")
        .Method<&SceneController::SortingChr>("SortingChr")
        .Method<&SceneController::BlockCell>("BlockCell")
        .Method<&SceneController::UnblockCell>("UnblockCell")
        .Method<&SceneController::UnblockCell2>("UnblockCell2")
        .Method<&SceneController::SetCellCost>("SetCellCost")
        .Method<&SceneController::CheckBlock>("CheckBlock")
        .Method<&SceneController::FindPathRaw>("FindPathRaw")
        .Method<&SceneController::FindPath>("FindPath")
        .Method<&SceneController::FindPathOther>("FindPathOther")
        .Method<&SceneController::MovePath>("MovePath")
        .Method<&SceneController::MoveTo>("MoveTo")
        .Method<&SceneController::MoveDirect>("MoveDirect")
        .Method<&SceneController::StopDirect>("StopDirect")
        .Method<&SceneController::SetCameraSize>("SetCameraSize")
        .Method<&SceneController::SetCameraFollow>("SetCameraFollow")
        .Field<&SceneController::SortingTime>("SortingTime")
        .Field<&SceneController::size>("size")
        .Variable<[](SceneController* s) { return s->block.Get(); },
                  [](SceneController* s, Tilemap* t) { s->block = t; }>("block")
        .Variable<[](SceneController* s) { return s->mainCharacter.Get(); },
                  [](SceneController* s, MainCharacterAnimation* m) { s->mainCharacter = m; }>("mainCharacter")
        .Field<&SceneController::onReady>("onReady")
        .Field<&SceneController::onClickScene>("onClickScene")
        .Field<&SceneController::speed>("speed");

    r.Class<CharacterAnimation, engine::Component>("", "CharacterAnimation", ClassKind::Object,
                                                   "A character of the scene: straight moves, facing, fades.")
        .Method<&CharacterAnimation::InitData>("InitData")
        .Overloads<[](CharacterAnimation*, glm::vec3 d) { return CharacterAnimation::CalculateStatus(d); },
                   [](glm::vec3 d) { return CharacterAnimation::CalculateStatus(d); }>("CalculateStatus")
        .Method<&CharacterAnimation::SetStatus>("SetStatus")
        .Method<&CharacterAnimation::SetAlpha>("SetAlpha")
        .Method<&CharacterAnimation::Fade>("Fade")
        .Method<&CharacterAnimation::MoveTo>("MoveTo")
        .Method<&CharacterAnimation::Stop>("Stop")
        .Variable<[](CharacterAnimation* c) { return c->anim.Get(); },
                  [](CharacterAnimation* c, engine::SpriteSequence* a) { c->anim = a; }>("anim")
        .Variable<[](CharacterAnimation* c) { return c->shadow.Get(); },
                  [](CharacterAnimation* c, engine::SpriteRenderer* s) { c->shadow = s; }>("shadow")
        .Variable<[](CharacterAnimation* c) { return c->character.Get(); },
                  [](CharacterAnimation* c, CharacterData* d) { c->character = d; }>("character")
        .Field<&CharacterAnimation::status>("status")
        .Field<&CharacterAnimation::onFinish>("onFinish")
        .Variable<&CharacterAnimation::GetPosition, &CharacterAnimation::SetPosition>("Position")
        .ReadOnly<&CharacterAnimation::IsMoving>("IsMoving")
        .Variable<&CharacterAnimation::GetDirection, &CharacterAnimation::SetDirection>("Direction");

    r.Class<MainCharacterAnimation, CharacterAnimation>("", "MainCharacterAnimation", ClassKind::Object,
                                                        "The player's own character: timed walks, reports, zones.")
        .Method<&MainCharacterAnimation::MoveTo>("MoveTo")
        .Method<&MainCharacterAnimation::MoveDirect>("MoveDirect")
        .Method<&MainCharacterAnimation::StopDirect>("StopDirect")
        .Method<&MainCharacterAnimation::Stop>("Stop")
        .Field<&MainCharacterAnimation::onNextStep>("onNextStep")
        .Field<&MainCharacterAnimation::onStopStep>("onStopStep")
        .Field<&MainCharacterAnimation::onEnterTrigger>("onEnterTrigger")
        .Field<&MainCharacterAnimation::onExitTrigger>("onExitTrigger")
        .Variable<&GetVerify, &SetVerify>("onVerify")
        .Field<&MainCharacterAnimation::onUpdate>("onUpdate")
        .Field<&MainCharacterAnimation::Tick>("Tick")
        .Variable<&MainCharacterAnimation::GetPosition, &MainCharacterAnimation::SetPosition>("Position");

    r.Class<PlayerCharacterAnimation, CharacterAnimation>("", "PlayerCharacterAnimation", ClassKind::Object,
                                                          "Another player's character walking a list of points.")
        .Method<&PlayerCharacterAnimation::MovePath>("MovePath");

    r.Class<CharacterData, engine::Component>("", "CharacterData", ClassKind::Object,
                                              "A character's sprite sheet, one row of frames per facing.")
        .Method<[](CharacterData* d, int facing) { return d->GetSprites(facing); }>("GetSprites")
        .Field<&CharacterData::hCount>("hCount")
        .Field<&CharacterData::vCount>("vCount")
        .Field<&CharacterData::sprites>("sprites");

    r.Class<CharacterFollower, engine::Component>("", "CharacterFollower", ClassKind::Object,
                                                  "A companion trailing a leader.")
        .Variable<[](CharacterFollower* f) { return f->leader.Get(); },
                  [](CharacterFollower* f, CharacterAnimation* l) { f->leader = l; }>("leader")
        .Field<&CharacterFollower::distance>("distance")
        .Field<&CharacterFollower::speed>("speed");

    r.Class<UICharacter, engine::Component>("", "UICharacter", ClassKind::Object,
                                            "A character walking inside a UI view.")
        .Method<&UICharacter::InitData>("InitData")
        .Overloads<[](UICharacter*, glm::vec3 d) { return UICharacter::CalculateStatus(d); },
                   [](glm::vec3 d) { return UICharacter::CalculateStatus(d); }>("CalculateStatus")
        .Method<&UICharacter::SetStatus>("SetStatus")
        .Method<&UICharacter::MoveTo>("MoveTo")
        .Method<&UICharacter::Stop>("Stop")
        .Variable<[](UICharacter* c) { return c->anim.Get(); },
                  [](UICharacter* c, engine::SpriteSequence* a) { c->anim = a; }>("anim")
        .Variable<[](UICharacter* c) { return c->character.Get(); },
                  [](UICharacter* c, CharacterData* d) { c->character = d; }>("character")
        .Field<&UICharacter::status>("status")
        .Field<&UICharacter::onFinish>("onFinish")
        .ReadOnly<&UICharacter::IsMoving>("IsMoving")
        .Variable<&UICharacter::GetDirection, &UICharacter::SetDirection>("Direction");
}

}  // namespace hearth::lua
