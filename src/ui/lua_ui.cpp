// The UI framework's classes as Lua sees them: LayerManager, the item view's script slots, the
// input listeners and the small UI utilities (members in their fixed order).
#include "engine/Node.h"
#include "engine/Transform.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"
#include "ui/DragListener.h"
#include "ui/LayerManager.h"
#include "ui/LuaListener.h"
#include "ui/PointerListener.h"
#include "ui/UIDelayCall.h"
#include "ui/UIDropdown.h"
#include "ui/UIFollower.h"
#include "ui/UIItemRenderer.h"
#include "ui/UIListener.h"

namespace hearth::lua {

namespace {

using engine::Component;
using engine::Node;
using engine::PointerEventData;
using engine::Transform;

// Get(node), Get(transform), Get(component) and, where the class keeps data, the same with data.
template <class T>
constexpr auto GET_NODE = [](Node* n) { return T::Get(n); };
template <class T>
constexpr auto GET_TRANSFORM = [](Transform* t) { return T::Get(t); };
template <class T>
constexpr auto GET_COMPONENT = [](Component* c) { return T::Get(c); };
template <class T>
constexpr auto GET_NODE_DATA = [](Node* n, std::any d) { return T::Get(n, std::move(d)); };
template <class T>
constexpr auto GET_TRANSFORM_DATA = [](Transform* t, std::any d) { return T::Get(t, std::move(d)); };
template <class T>
constexpr auto GET_COMPONENT_DATA = [](Component* c, std::any d) { return T::Get(c, std::move(d)); };

// A listener entry point called from Lua with an event record (nil: a fresh one).
template <class T, void (T::*M)(PointerEventData&)>
void Simulate(T* self, std::shared_ptr<PointerEventData> event) {
    if (!event) event = PointerEventData::New();
    (self->*M)(*event);
}

}  // namespace

void RegisterUIBindings(Registry& r) {
    r.Class<LayerManager, Manager>("", "LayerManager", ClassKind::Object, "The UI root and its five layers.")
        .Method<&LayerManager::Initialize>("Initialize")
        .Method<&LayerManager::Adjust>("Adjust")
        .ReadOnly<&LayerManager::ScreenSize>("ScreenSize")
        .ReadOnly<&LayerManager::ScreenScale>("ScreenScale")
        .ReadOnly<&LayerManager::Native>("Native")
        .ReadOnly<&LayerManager::UIRoot>("UIRoot")
        .ReadOnly<&LayerManager::UIBackground>("UIBackground")
        .ReadOnly<&LayerManager::UIModule>("UIModule")
        .ReadOnly<&LayerManager::UIWindow>("UIWindow")
        .ReadOnly<&LayerManager::UIPopup>("UIPopup")
        .ReadOnly<&LayerManager::UIEffect>("UIEffect");

    // The item view's four script references, read and written by the script side; each holds
    // the Lua function until it is replaced or the component is destroyed.
    r.Class<UIItemRenderer, engine::Component>("", "UIItemRenderer", ClassKind::Object,
                                               "An item view of a list, driven by Lua callbacks.")
        .Field<&UIItemRenderer::eventHandler>("eventHandler")
        .Field<&UIItemRenderer::onStart>("onStart")
        .Field<&UIItemRenderer::onCommit>("onCommit")
        .Field<&UIItemRenderer::onDestroy>("onDestroy");

    r.Class<UIListener, Component>("", "UIListener", ClassKind::Object, "Widget value changes to Lua.")
        .Overloads<GET_NODE<UIListener>, GET_TRANSFORM<UIListener>, GET_COMPONENT<UIListener>,
                   GET_NODE_DATA<UIListener>, GET_TRANSFORM_DATA<UIListener>, GET_COMPONENT_DATA<UIListener>>("Get")
        .Field<&UIListener::onChange>("onChange")
        .Field<&UIListener::onSubmit>("onSubmit")
        .Field<&UIListener::data>("data");

    r.Class<LuaListener, Component>("", "LuaListener", ClassKind::Object, "Clicks, start and destruction to Lua.")
        .Method<&Simulate<LuaListener, &LuaListener::OnPointerClick>>("OnPointerClick")
        .Overloads<GET_NODE<LuaListener>, GET_TRANSFORM<LuaListener>, GET_COMPONENT<LuaListener>,
                   GET_NODE_DATA<LuaListener>, GET_TRANSFORM_DATA<LuaListener>, GET_COMPONENT_DATA<LuaListener>>("Get")
        .Field<&LuaListener::onStart>("onStart")
        .Field<&LuaListener::onDestroy>("onDestroy")
        .Field<&LuaListener::onClick>("onClick")
        .Field<&LuaListener::data>("data");

    r.Class<PointerListener, Component>("", "PointerListener", ClassKind::Object, "Presses and releases to Lua.")
        .Method<&Simulate<PointerListener, &PointerListener::OnPointerDown>>("OnPointerDown")
        .Method<&Simulate<PointerListener, &PointerListener::OnPointerUp>>("OnPointerUp")
        .Overloads<GET_NODE<PointerListener>, GET_TRANSFORM<PointerListener>, GET_COMPONENT<PointerListener>,
                   GET_NODE_DATA<PointerListener>, GET_TRANSFORM_DATA<PointerListener>,
                   GET_COMPONENT_DATA<PointerListener>>("Get")
        .Field<&PointerListener::PointerDown>("PointerDown")
        .Field<&PointerListener::PointerUp>("PointerUp")
        .Field<&PointerListener::data>("data");

    r.Class<DragListener, Component>("", "DragListener", ClassKind::Object, "Drags and drops to Lua.")
        .Method<&Simulate<DragListener, &DragListener::OnBeginDrag>>("OnBeginDrag")
        .Method<&Simulate<DragListener, &DragListener::OnDrag>>("OnDrag")
        .Method<&Simulate<DragListener, &DragListener::OnEndDrag>>("OnEndDrag")
        .Method<&Simulate<DragListener, &DragListener::OnDrop>>("OnDrop")
        .Overloads<GET_NODE<DragListener>, GET_TRANSFORM<DragListener>, GET_COMPONENT<DragListener>>("Get")
        .Field<&DragListener::onBeginDrag>("onBeginDrag")
        .Field<&DragListener::onDrag>("onDrag")
        .Field<&DragListener::onEndDrag>("onEndDrag")
        .Field<&DragListener::onDrop>("onDrop");

    r.Class<UIFollower, Component>("", "UIFollower", ClassKind::Object, "Keeps its node over another (world x, y).")
        .Variable<&UIFollower::GetFollow, &UIFollower::SetFollow>("follow")
        .Field<&UIFollower::offset>("offset");

    r.Class<UIDelayCall, Component>("", "UIDelayCall", ClassKind::Object,
                                    "Calls onFinish(data) after delayTime seconds.")
        .Overloads<GET_NODE<UIDelayCall>, GET_TRANSFORM<UIDelayCall>, GET_COMPONENT<UIDelayCall>>("Get")
        .Field<&UIDelayCall::onFinish>("onFinish")
        .Field<&UIDelayCall::delayTime>("delayTime")
        .Field<&UIDelayCall::data>("data");

    r.Class<UIDropdown, Component>("", "UIDropdown", ClassKind::Object, "Option texts of the drop-down on its node.")
        .Method<&UIDropdown::AddOption>("AddOption")
        .Method<&UIDropdown::RemoveOption>("RemoveOption")
        .Method<&UIDropdown::Clear>("Clear")
        .Method<&UIDropdown::Refresh>("Refresh")
        .MethodOverloads<[](UIDropdown* d, LuaFunctionPtr f) { d->AddEvent(std::move(f)); },
                         [](UIDropdown* d, LuaFunctionPtr f, std::any data) {
                             d->AddEvent(std::move(f), std::move(data));
                         }>("AddEvent")
        .Method<&UIDropdown::ShowDropItem>("ShowDropItem");
}

}  // namespace hearth::lua
