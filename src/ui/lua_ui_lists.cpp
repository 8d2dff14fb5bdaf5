// The list layouts, scrolling controls and the reel on a list as Lua sees them (members in their fixed order). The
// four concrete layouts reach Lua as UILayout; UIScrollRect reaches the scroll view's members
// through its base, Engine.ScrollView.
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/PointerEventData.h"
#include "engine/ScrollView.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"
#include "script/LuaRuntime.h"
#include "ui/UIContentSize.h"
#include "ui/UIInfiniteScroller.h"
#include "ui/UILayoutHorizontal.h"
#include "ui/UILayoutHorizontalTiled.h"
#include "ui/UILayoutVertical.h"
#include "ui/UILayoutVerticalTiled.h"
#include "ui/UIScrollPage.h"
#include "ui/UIScrollNumber.h"
#include "ui/UIScrollRect.h"

namespace hearth::lua {

// A layout's item template as Lua gives and reads it: a node template asset or a live node.
struct ItemRendererValue {
    std::shared_ptr<engine::NodeTemplate> asset;
    engine::Node* node = nullptr;
};

template <>
struct Arg<ItemRendererValue> {
    static bool Check(lua_State* L, int idx) {
        return Arg<std::shared_ptr<engine::NodeTemplate>>::Check(L, idx) || Arg<engine::Node*>::Check(L, idx) ||
               Arg<engine::Transform*>::Check(L, idx);
    }
    static ItemRendererValue Get(lua_State* L, int idx) {
        ItemRendererValue v;
        if (Arg<std::shared_ptr<engine::NodeTemplate>>::Check(L, idx))
            v.asset = Arg<std::shared_ptr<engine::NodeTemplate>>::Get(L, idx);
        else if (Arg<engine::Node*>::Check(L, idx))
            v.node = Arg<engine::Node*>::Get(L, idx);
        else if (engine::Transform* t = Arg<engine::Transform*>::Get(L, idx))
            v.node = t->GetNode();
        return v;
    }
    static std::string Label() { return "Engine.NodeTemplate or Engine.Node"; }
};

void Push(lua_State* L, const ItemRendererValue& v) {
    if (v.asset)
        Push(L, v.asset);
    else
        Push(L, v.node);
}

namespace {

using engine::Node;
using engine::PointerEventData;
using engine::UIRect;

// A drag entry point called from Lua with an event record (nil: a fresh one).
template <void (UIScrollPage::*M)(PointerEventData&)>
void Simulate(UIScrollPage* self, std::shared_ptr<PointerEventData> event) {
    if (!event) event = PointerEventData::New();
    (self->*M)(*event);
}

ItemRendererValue GetItemRenderer(UILayout* layout) { return {layout->GetItemTemplate(), layout->GetItemNode()}; }

void SetItemRenderer(UILayout* layout, ItemRendererValue v) {
    if (v.asset)
        layout->SetItemRenderer(std::move(v.asset));
    else
        layout->SetItemRenderer(v.node);
}

std::vector<UIRect*> ChildRects(UIContentSize* c) {
    std::vector<UIRect*> out;
    for (auto& r : c->childRect)
        if (UIRect* rect = r.Get()) out.push_back(rect);
    return out;
}

void SetChildRects(UIContentSize* c, std::vector<UIRect*> rects) {
    c->childRect.clear();
    for (UIRect* r : rects) c->childRect.emplace_back(r);
}

}  // namespace

void RegisterListBindings(Registry& r) {
    using engine::Component;
    r.Class<UILayout, Component>("", "UILayout", ClassKind::Object,
                                 "A virtualized list: a pool of items bound to data entries 1..N by onUpdate.")
        .Method<&UILayout::InvalidateBounds>("InvalidateBounds")
        .Method<&UILayout::InvalidateRender>("InvalidateRender")
        .Method<&UILayout::InvalidateData>("InvalidateData")
        .Method<&UILayout::Refresh>("Refresh")
        .Method<&UILayout::Rebuild>("Rebuild")
        .Method<&UILayout::Clear>("Clear")
        .Method<[](UILayout* l, int count) { l->SetDataCount(count); }>("SetDataCount")
        .Field<&UILayout::onCreate>("onCreate")
        .Field<&UILayout::onUpdate>("onUpdate")
        .Field<&UILayout::padding>("padding")
        .Variable<&UILayout::GetDataCount, &UILayout::StoreDataCount>("DataCount")
        .Variable<&GetItemRenderer, &SetItemRenderer>("ItemRenderer");
    BindAs<UILayoutVertical, UILayout>();
    BindAs<UILayoutHorizontal, UILayout>();
    BindAs<UILayoutVerticalTiled, UILayout>();
    BindAs<UILayoutHorizontalTiled, UILayout>();

    r.Class<UIScrollPage, Component>("", "UIScrollPage", ClassKind::Object,
                                     "Pages a horizontal scroll view: snaps to whole pages after a drag.")
        .Method<&UIScrollPage::MoveToPage>("MoveToPage")
        .Method<&Simulate<&UIScrollPage::OnBeginDrag>>("OnBeginDrag")
        .Method<&Simulate<&UIScrollPage::OnEndDrag>>("OnEndDrag")
        .Field<&UIScrollPage::currentPage>("currentPage")
        .Field<&UIScrollPage::nextPageThreshold>("nextPageThreshold")
        .Field<&UIScrollPage::springStrength>("springStrength")
        .Field<&UIScrollPage::offset>("offset")
        .Field<&UIScrollPage::isAbsolute>("isAbsolute")
        .Field<&UIScrollPage::onBegin>("onBegin")
        .Field<&UIScrollPage::onEnd>("onEnd")
        .Field<&UIScrollPage::onFinish>("onFinish");

    r.Class<UIScrollRect, engine::ScrollView>("", "UIScrollRect", ClassKind::Object,
                                              "The engine's scroll view with a jump to a normalized position.")
        .Method<&UIScrollRect::SetPosition>("SetPosition");

    r.Class<UIInfiniteScroller, Component>("", "UIInfiniteScroller", ClassKind::Object,
                                           "Slides its rect endlessly (x wraps, y does not).")
        .Method<&UIInfiniteScroller::Play>("Play")
        .Method<&UIInfiniteScroller::Stop>("Stop")
        .Field<&UIInfiniteScroller::speed>("speed");

    r.Class<UIContentSize, Component>("", "UIContentSize", ClassKind::Object,
                                      "Sizes a container rect to the summed size of its registered children.")
        .Method<&UIContentSize::AddRect>("AddRect")
        .Method<&UIContentSize::Caculate>("Caculate")
        .Method<&UIContentSize::Resetting>("Resetting")
        .Variable<[](UIContentSize* c) { return c->targetRect.Get(); },
                  [](UIContentSize* c, UIRect* rect) { c->targetRect = rect; }>("targetRect")
        .Variable<&ChildRects, &SetChildRects>("childRect")
        .Field<&UIContentSize::heigthOffset>("heigthOffset")
        .Field<&UIContentSize::widthOffset>("widthOffset")
        .Field<&UIContentSize::elideWidth>("elideWidth")
        .Field<&UIContentSize::firstHight>("firstHight")
        .Field<&UIContentSize::elideFirst>("elideFirst");

    r.Class<UIScrollNumber, Component>(
         "", "UIScrollNumber", ClassKind::Object,
         "A slot-machine reel of random digits on a vertical list that stops on a result.")
        .MethodOverloads<[](UIScrollNumber* n, std::string result) { n->Play(std::move(result)); },
                         [](UIScrollNumber* n, std::string result, std::function<void()> callback) {
                             n->Play(std::move(result), std::move(callback));
                         }>("Play")
        .Method<&UIScrollNumber::Clear>("Clear")
        .Field<&UIScrollNumber::count>("count")
        .Field<&UIScrollNumber::time>("time")
        .Variable<[](UIScrollNumber* n) { return static_cast<int>(n->ease); },
                  [](UIScrollNumber* n, int e) {
                      if (e < 0 || e >= engine::EASE_COUNT)
                          throw BindError("UIScrollNumber.ease: no ease " + std::to_string(e) + " (use Tween.Ease)");
                      n->ease = static_cast<engine::Ease>(e);
                  }>("ease");
}

}  // namespace hearth::lua
