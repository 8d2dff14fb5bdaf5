/*
 * Registers seven component types with the engine's component registry, each under a string name
 * with the list of fields that can be filled in by name. The three walking character types share
 * one field list built by a template, and the main character adds its own field to it. Nothing is
 * created here; the lists only tie names to member pointers.
 */
#include "scene/SceneComponents.h"

#include "engine/ComponentFields.h"
#include "engine/SpriteRenderer.h"
#include "engine/SpriteSequence.h"
#include "engine/Tilemap.h"
#include "scene/CharacterData.h"
#include "scene/CharacterFollower.h"
#include "scene/MainCharacterAnimation.h"
#include "scene/PlayerCharacterAnimation.h"
#include "scene/SceneController.h"
#include "scene/UICharacter.h"

namespace hearth {
namespace {

using engine::ComponentRegistry;
namespace fields = engine::fields;

// Builds the list anew for each T, because the field entries are typed by the component they
// belong to. The derived classes inherit these members, and for an inherited member &T::anim has
// the base class in its type, so T is spelled out in the template arguments instead of being
// deduced.
template <class T>
std::vector<ComponentRegistry::Field> CharacterFields() {
    return {fields::ComponentRef<T, engine::SpriteSequence>("anim", &T::anim),
            fields::ComponentRef<T, engine::SpriteRenderer>("shadow", &T::shadow),
            fields::ComponentRef<T, CharacterData>("character", &T::character)};
}

}  // namespace

void RegisterSceneComponents() {
    // The scene's mainCharacter, onReady and onClickScene are not in the list, so code has to set
    // them; mainCharacter must be there before OnStart, which hooks the walk callbacks to it.
    ComponentRegistry::Register<SceneController>(
        "SceneController", {
                               fields::Member("SortingTime", &SceneController::SortingTime),
                               fields::Member("size", &SceneController::size),
                               fields::ComponentRef<SceneController, engine::Tilemap>("block", &SceneController::block),
                               fields::Member("speed", &SceneController::speed),
                           });
    ComponentRegistry::Register<CharacterAnimation>("CharacterAnimation", CharacterFields<CharacterAnimation>());
    // Held in a local so that Tick can be appended to the three shared fields before the list is
    // registered.
    auto main = CharacterFields<MainCharacterAnimation>();
    main.push_back(fields::Member("Tick", &MainCharacterAnimation::Tick));
    ComponentRegistry::Register<MainCharacterAnimation>("MainCharacterAnimation", main);
    ComponentRegistry::Register<PlayerCharacterAnimation>("PlayerCharacterAnimation",
                                                          CharacterFields<PlayerCharacterAnimation>());
    ComponentRegistry::Register<CharacterData>("CharacterData",
                                               {
                                                   fields::Member("hCount", &CharacterData::hCount),
                                                   fields::Member("vCount", &CharacterData::vCount),
                                                   fields::AssetList("sprites", &CharacterData::sprites),
                                               });
    ComponentRegistry::Register<CharacterFollower>(
        "CharacterFollower",
        {
            fields::ComponentRef<CharacterFollower, CharacterAnimation>("leader", &CharacterFollower::leader),
            fields::Member("distance", &CharacterFollower::distance),
            fields::Member("speed", &CharacterFollower::speed),
        });
    ComponentRegistry::Register<UICharacter>(
        "UICharacter", {
                           fields::ComponentRef<UICharacter, engine::SpriteSequence>("anim", &UICharacter::anim),
                           fields::ComponentRef<UICharacter, CharacterData>("character", &UICharacter::character),
                       });
}

}  // namespace hearth
