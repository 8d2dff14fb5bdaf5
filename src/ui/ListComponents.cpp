#include "ui/ListComponents.h"

#include "engine/ComponentFields.h"
#include "engine/UIRect.h"
#include "ui/UIContentSize.h"
#include "ui/UIInfiniteScroller.h"
#include "ui/UILayoutHorizontal.h"
#include "ui/UILayoutHorizontalTiled.h"
#include "ui/UILayoutVertical.h"
#include "ui/UILayoutVerticalTiled.h"
#include "ui/UIScrollPage.h"
#include "ui/UIScrollNumber.h"
#include "ui/UIScrollRect.h"

namespace hearth {
namespace {

using engine::CloneContext;
using engine::Component;
using engine::ComponentRegistry;
using engine::TemplateContext;
namespace fields = engine::fields;

// "padding": [left, right, top, bottom], whole canvas units.
template <class T>
ComponentRegistry::Field PaddingField() {
    return {"padding",
            [](Component& c, const nlohmann::json& j, TemplateContext&) {
                if (!j.is_array() || j.size() != 4) throw std::runtime_error("expected [left, right, top, bottom]");
                engine::Padding p{fields::Read<int>(j[0]), fields::Read<int>(j[1]), fields::Read<int>(j[2]),
                                  fields::Read<int>(j[3])};
                static_cast<T&>(c).padding = p;
            },
            [](const Component& from, Component& to, CloneContext&) {
                static_cast<T&>(to).padding = static_cast<const T&>(from).padding;
            }};
}

// The rect of another node of the same template, by path.
ComponentRegistry::Field TargetRectField() {
    return {"targetRect",
            [](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = fields::Read<std::string>(j);
                engine::WeakRef<Component> self(&c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(), [self](engine::Node* n) {
                    if (auto* t = dynamic_cast<UIContentSize*>(self.Get())) t->targetRect = n ? n->GetRect() : nullptr;
                });
            },
            [](const Component& from, Component& to, CloneContext& ctx) {
                engine::UIRect* rect = static_cast<const UIContentSize&>(from).targetRect.Get();
                engine::Node* mapped = rect ? ctx.Map(rect->GetNode()) : nullptr;
                static_cast<UIContentSize&>(to).targetRect = mapped ? mapped->GetRect() : nullptr;
            }};
}

}  // namespace

void RegisterListComponents() {
    engine::RegisterEngineComponents();  // UIScrollRect takes the scroll view's fields
    using V = UILayoutVertical;
    ComponentRegistry::Register<V>("UILayoutVertical", {
                                                           PaddingField<V>(),
                                                           fields::Member("spacing", &V::spacing),
                                                           fields::Member("cellHeight", &V::cellHeight),
                                                       });
    using H = UILayoutHorizontal;
    ComponentRegistry::Register<H>("UILayoutHorizontal", {
                                                             PaddingField<H>(),
                                                             fields::Member("spacing", &H::spacing),
                                                             fields::Member("cellWidth", &H::cellWidth),
                                                         });
    using VT = UILayoutVerticalTiled;
    ComponentRegistry::Register<VT>("UILayoutVerticalTiled", {
                                                                 PaddingField<VT>(),
                                                                 fields::Member("spacing", &VT::spacing),
                                                                 fields::Member("cellWidth", &VT::cellWidth),
                                                                 fields::Member("cellHeight", &VT::cellHeight),
                                                                 fields::Member("columnLimit", &VT::columnLimit),
                                                             });
    using HT = UILayoutHorizontalTiled;
    ComponentRegistry::Register<HT>("UILayoutHorizontalTiled", {
                                                                   PaddingField<HT>(),
                                                                   fields::Member("spacing", &HT::spacing),
                                                                   fields::Member("cellWidth", &HT::cellWidth),
                                                                   fields::Member("cellHeight", &HT::cellHeight),
                                                                   fields::Member("rowLimit", &HT::rowLimit),
                                                               });

    ComponentRegistry::Register<UIScrollPage>("UIScrollPage",
                                              {
                                                  fields::Member("currentPage", &UIScrollPage::currentPage),
                                                  fields::Member("nextPageThreshold", &UIScrollPage::nextPageThreshold),
                                                  fields::Member("springStrength", &UIScrollPage::springStrength),
                                                  fields::Member("offset", &UIScrollPage::offset),
                                                  fields::Member("isAbsolute", &UIScrollPage::isAbsolute),
                                              });
    // The scroll view's own fields: their setters reach the scroll view inside.
    const ComponentRegistry::TypeInfo* scroll = ComponentRegistry::Find("ScrollView");
    ComponentRegistry::Register<UIScrollRect>("UIScrollRect",
                                              scroll ? scroll->fields : std::vector<ComponentRegistry::Field>{});
    ComponentRegistry::Register<UIInfiniteScroller>("UIInfiniteScroller",
                                                    {
                                                        fields::Member("speed", &UIInfiniteScroller::speed),
                                                    });
    ComponentRegistry::Register<UIContentSize>("UIContentSize",
                                               {
                                                   TargetRectField(),
                                                   fields::Member("heigthOffset", &UIContentSize::heigthOffset),
                                                   fields::Member("widthOffset", &UIContentSize::widthOffset),
                                                   fields::Member("elideWidth", &UIContentSize::elideWidth),
                                                   fields::Member("firstHight", &UIContentSize::firstHight),
                                                   fields::Member("elideFirst", &UIContentSize::elideFirst),
                                               });
    ComponentRegistry::Register<UIScrollNumber>(
        "UIScrollNumber",
        {fields::Member("count", &UIScrollNumber::count),
         fields::Member("time", &UIScrollNumber::time),
         {"ease",
          [](Component& c, const nlohmann::json& j, TemplateContext&) {
              auto ease = engine::EaseFromName(fields::Read<std::string>(j));
              if (!ease) throw std::runtime_error("no ease \"" + j.get<std::string>() + "\" (OutSine, Linear, ...)");
              static_cast<UIScrollNumber&>(c).ease = *ease;
          },
          [](const Component& from, Component& to, CloneContext&) {
              static_cast<UIScrollNumber&>(to).ease = static_cast<const UIScrollNumber&>(from).ease;
          }}});
}

}  // namespace hearth
