// The event system, masks, layout components and widgets by name, with the fields node
// templates set (docs/formats.md).
#include "engine/WidgetComponents.h"

#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/InputField.h"
#include "engine/ComponentFields.h"
#include "engine/EventSystem.h"
#include "engine/Layout.h"
#include "engine/Mask.h"
#include "engine/NodeTemplate.h"
#include "engine/ScrollView.h"
#include "engine/Scrollbar.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/Toggle.h"

namespace hearth::engine {
namespace {

template <class E>
E ReadEnum(const nlohmann::json& j, const std::vector<std::pair<std::string, E>>& names) {
    std::string value = fields::Read<std::string>(j);
    std::string allowed;
    for (auto& [n, e] : names) {
        if (n == value) return e;
        allowed += (allowed.empty() ? "\"" : ", \"") + n + "\"";
    }
    throw std::runtime_error("expected one of " + allowed);
}

template <class T, class E, class B>
ComponentRegistry::Field Enum(std::string name, void (T::*setter)(E), E (B::*getter)() const,
                              std::vector<std::pair<std::string, E>> names) {
    return {std::move(name),
            [setter, names = std::move(names)](Component& c, const nlohmann::json& j, TemplateContext&) {
                (static_cast<T&>(c).*setter)(ReadEnum(j, names));
            },
            fields::CopyThrough(setter, getter)};
}
template <class T, class E>
ComponentRegistry::Field EnumMember(std::string name, E T::*member, std::vector<std::pair<std::string, E>> names) {
    return {std::move(name),
            [member, names = std::move(names)](Component& c, const nlohmann::json& j, TemplateContext&) {
                static_cast<T&>(c).*member = ReadEnum(j, names);
            },
            [member](const Component& from, Component& to, CloneContext&) {
                static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
            }};
}

// A node of the same template by path, handed to a setter once the tree exists.
template <class T, class B = T>
ComponentRegistry::Field NodeSetter(std::string name, void (T::*setter)(WeakRef<Node>),
                                    Node* (B::*getter)() const = nullptr) {
    return {std::move(name),
            [setter](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = fields::Read<std::string>(j);
                WeakRef<Component> self(&c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(), [self, setter](Node* n) {
                    if (auto* t = dynamic_cast<T*>(self.Get())) (t->*setter)(WeakRef<Node>(n));
                });
            },
            getter ? fields::CopyNodeThrough(setter, getter) : ComponentRegistry::FieldCopier{}};
}

template <class T>
ComponentRegistry::Field SpriteMember(std::string name, std::shared_ptr<Sprite> Selectable::*member) {
    return {std::move(name),
            [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = fields::Read<std::string>(j);
                static_cast<T&>(c).*member = ctx.ResolveAsset(path, AssetTypeOf<Sprite>::value).template As<Sprite>();
            },
            [member](const Component& from, Component& to, CloneContext&) {
                static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
            }};
}

// The fields every Selectable takes.
template <class T>
std::vector<ComponentRegistry::Field> SelectableFields(std::vector<ComponentRegistry::Field> own) {
    std::vector<ComponentRegistry::Field> f = {
        fields::Setter<T, bool>("interactable", &Selectable::SetInteractable, &Selectable::GetInteractable),
        EnumMember<T, Selectable::Transition>("transition", &Selectable::transition,
                                              {{"None", Selectable::Transition::None},
                                               {"ColorTint", Selectable::Transition::ColorTint},
                                               {"SpriteSwap", Selectable::Transition::SpriteSwap}}),
        NodeSetter<T, Selectable>("targetGraphic", &Selectable::SetTargetGraphicNode,
                                  &Selectable::GetTargetGraphicNode),
        fields::Member<T, glm::vec4>("normalColor", &Selectable::normalColor),
        fields::Member<T, glm::vec4>("highlightedColor", &Selectable::highlightedColor),
        fields::Member<T, glm::vec4>("pressedColor", &Selectable::pressedColor),
        fields::Member<T, glm::vec4>("disabledColor", &Selectable::disabledColor),
        fields::Member<T, float>("colorMultiplier", &Selectable::colorMultiplier),
        SpriteMember<T>("highlightedSprite", &Selectable::highlightedSprite),
        SpriteMember<T>("pressedSprite", &Selectable::pressedSprite),
        SpriteMember<T>("disabledSprite", &Selectable::disabledSprite),
    };
    for (auto& o : own) f.push_back(std::move(o));
    return f;
}

std::vector<std::pair<std::string, TextAnchor>> Anchors() {
    std::vector<std::pair<std::string, TextAnchor>> anchors;
    for (int i = 0; i < 9; ++i)
        anchors.emplace_back(TextAnchorName(static_cast<TextAnchor>(i)), static_cast<TextAnchor>(i));
    return anchors;
}

template <class T>
std::vector<ComponentRegistry::Field> RowFields() {
    return {
        fields::Setter<T, glm::vec4>("padding", &LayoutGroup::SetPadding, &LayoutGroup::GetPadding),
        Enum<T, TextAnchor>("childAlignment", &LayoutGroup::SetChildAlignment, &LayoutGroup::GetChildAlignment,
                            Anchors()),
        fields::Setter<T, float>("spacing", &HorizontalOrVerticalLayoutGroup::SetSpacing,
                                 &HorizontalOrVerticalLayoutGroup::GetSpacing),
        fields::SetterOverMember<T, bool>("childControlWidth", &HorizontalOrVerticalLayoutGroup::SetChildControlWidth,
                                          &HorizontalOrVerticalLayoutGroup::childControlWidth),
        fields::SetterOverMember<T, bool>("childControlHeight", &HorizontalOrVerticalLayoutGroup::SetChildControlHeight,
                                          &HorizontalOrVerticalLayoutGroup::childControlHeight),
        fields::SetterOverMember<T, bool>("childForceExpandWidth",
                                          &HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth,
                                          &HorizontalOrVerticalLayoutGroup::childForceExpandWidth),
        fields::SetterOverMember<T, bool>("childForceExpandHeight",
                                          &HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight,
                                          &HorizontalOrVerticalLayoutGroup::childForceExpandHeight),
    };
}

}  // namespace

void RegisterWidgetComponents() {
    static bool done = false;
    if (done) return;
    done = true;

    ComponentRegistry::Register<EventSystem>("EventSystem",
                                             {
                                                 fields::Member("pixelDragThreshold", &EventSystem::pixelDragThreshold),
                                             });
    ComponentRegistry::Register<Mask>(
        "Mask", {fields::Setter("showMaskGraphic", &Mask::SetShowMaskGraphic, &Mask::GetShowMaskGraphic)});
    ComponentRegistry::Register<RectMask2D>("RectMask2D");

    ComponentRegistry::Register<LayoutElement>(
        "LayoutElement",
        {
            fields::SetterOverMember("minWidth", &LayoutElement::SetMinWidth, &LayoutElement::minWidth),
            fields::SetterOverMember("minHeight", &LayoutElement::SetMinHeight, &LayoutElement::minHeight),
            fields::SetterOverMember("preferredWidth", &LayoutElement::SetPreferredWidth,
                                     &LayoutElement::preferredWidth),
            fields::SetterOverMember("preferredHeight", &LayoutElement::SetPreferredHeight,
                                     &LayoutElement::preferredHeight),
            fields::SetterOverMember("flexibleWidth", &LayoutElement::SetFlexibleWidth, &LayoutElement::flexibleWidth),
            fields::SetterOverMember("flexibleHeight", &LayoutElement::SetFlexibleHeight,
                                     &LayoutElement::flexibleHeight),
            fields::SetterOverMember("ignoreLayout", &LayoutElement::SetIgnoreLayout, &LayoutElement::ignoreLayout),
        });
    ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup", RowFields<HorizontalLayoutGroup>());
    ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup", RowFields<VerticalLayoutGroup>());
    using Grid = GridLayoutGroup;
    ComponentRegistry::Register<Grid>(
        "GridLayoutGroup",
        {
            fields::Setter<Grid, glm::vec4>("padding", &LayoutGroup::SetPadding, &LayoutGroup::GetPadding),
            Enum<Grid, TextAnchor>("childAlignment", &LayoutGroup::SetChildAlignment, &LayoutGroup::GetChildAlignment,
                                   Anchors()),
            fields::Setter("cellSize", &Grid::SetCellSize, &Grid::GetCellSize),
            fields::Setter("spacing", &Grid::SetSpacing, &Grid::GetSpacing),
            Enum("startCorner", &Grid::SetStartCorner, &Grid::GetStartCorner,
                 {{"UpperLeft", Grid::Corner::UpperLeft},
                  {"UpperRight", Grid::Corner::UpperRight},
                  {"LowerLeft", Grid::Corner::LowerLeft},
                  {"LowerRight", Grid::Corner::LowerRight}}),
            Enum("startAxis", &Grid::SetStartAxis, &Grid::GetStartAxis,
                 {{"Horizontal", Grid::Axis::Horizontal}, {"Vertical", Grid::Axis::Vertical}}),
            Enum("constraint", &Grid::SetConstraint, &Grid::GetConstraint,
                 {{"Flexible", Grid::Constraint::Flexible},
                  {"FixedColumnCount", Grid::Constraint::FixedColumnCount},
                  {"FixedRowCount", Grid::Constraint::FixedRowCount}}),
            fields::Setter("constraintCount", &Grid::SetConstraintCount, &Grid::GetConstraintCount),
        });
    using Fit = ContentSizeFitter::Fit;
    std::vector<std::pair<std::string, Fit>> fits = {
        {"Unconstrained", Fit::Unconstrained}, {"MinSize", Fit::MinSize}, {"PreferredSize", Fit::PreferredSize}};
    ComponentRegistry::Register<ContentSizeFitter>(
        "ContentSizeFitter",
        {
            Enum("horizontalFit", &ContentSizeFitter::SetHorizontalFit, &ContentSizeFitter::GetHorizontalFit, fits),
            Enum("verticalFit", &ContentSizeFitter::SetVerticalFit, &ContentSizeFitter::GetVerticalFit, fits),
        });

    ComponentRegistry::Register<Button>("Button", SelectableFields<Button>({}));
    ComponentRegistry::Register<Toggle>(
        "Toggle", SelectableFields<Toggle>({
                      {"isOn",
                       [](Component& c, const nlohmann::json& j, TemplateContext&) {
                           static_cast<Toggle&>(c).SetIsOn(fields::Read<bool>(j), false);
                       },
                       [](const Component& from, Component& to, CloneContext&) {
                           static_cast<Toggle&>(to).SetIsOn(static_cast<const Toggle&>(from).GetIsOn(), false);
                       }},
                      NodeSetter<Toggle>("graphic", &Toggle::SetGraphicNode, &Toggle::GetGraphicNode),
                      NodeSetter<Toggle>("group", &Toggle::SetGroupNode, &Toggle::GetGroupNode),
                  }));
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup",
                                             {fields::Member("allowSwitchOff", &ToggleGroup::allowSwitchOff)});
    using Dir = Slider::Direction;
    ComponentRegistry::Register<Slider>(
        "Slider", SelectableFields<Slider>({
                      fields::Setter("minValue", &Slider::SetMinValue, &Slider::GetMinValue),
                      fields::Setter("maxValue", &Slider::SetMaxValue, &Slider::GetMaxValue),
                      fields::Setter("wholeNumbers", &Slider::SetWholeNumbers, &Slider::GetWholeNumbers),
                      {"value",
                       [](Component& c, const nlohmann::json& j, TemplateContext&) {
                           static_cast<Slider&>(c).SetValue(fields::Read<float>(j), false);
                       },
                       [](const Component& from, Component& to, CloneContext&) {
                           static_cast<Slider&>(to).SetValue(static_cast<const Slider&>(from).GetValue(), false);
                       }},
                      Enum("direction", &Slider::SetDirection, &Slider::GetDirection,
                           {{"LeftToRight", Dir::LeftToRight},
                            {"RightToLeft", Dir::RightToLeft},
                            {"BottomToTop", Dir::BottomToTop},
                            {"TopToBottom", Dir::TopToBottom}}),
                      NodeSetter<Slider>("fillRect", &Slider::SetFillRect, &Slider::GetFillRect),
                      NodeSetter<Slider>("handleRect", &Slider::SetHandleRect, &Slider::GetHandleRect),
                  }));
    using BarDir = Scrollbar::Direction;
    ComponentRegistry::Register<Scrollbar>(
        "Scrollbar", SelectableFields<Scrollbar>({
                         {"value",
                          [](Component& c, const nlohmann::json& j, TemplateContext&) {
                              static_cast<Scrollbar&>(c).SetValue(fields::Read<float>(j), false);
                          },
                          [](const Component& from, Component& to, CloneContext&) {
                              static_cast<Scrollbar&>(to).SetValue(static_cast<const Scrollbar&>(from).GetValue(),
                                                                   false);
                          }},
                         fields::Setter("size", &Scrollbar::SetSize, &Scrollbar::GetSize),
                         fields::Setter("numberOfSteps", &Scrollbar::SetNumberOfSteps, &Scrollbar::GetNumberOfSteps),
                         Enum("direction", &Scrollbar::SetDirection, &Scrollbar::GetDirection,
                              {{"LeftToRight", BarDir::LeftToRight},
                               {"RightToLeft", BarDir::RightToLeft},
                               {"BottomToTop", BarDir::BottomToTop},
                               {"TopToBottom", BarDir::TopToBottom}}),
                         NodeSetter<Scrollbar>("handleRect", &Scrollbar::SetHandleRect, &Scrollbar::GetHandleRect),
                     }));
    using Move = ScrollView::MovementType;
    ComponentRegistry::Register<ScrollView>(
        "ScrollView",
        {
            NodeSetter<ScrollView>("content", &ScrollView::SetContent, &ScrollView::GetContent),
            NodeSetter<ScrollView>("viewport", &ScrollView::SetViewport, &ScrollView::GetViewport),
            fields::Member("horizontal", &ScrollView::horizontal),
            fields::Member("vertical", &ScrollView::vertical),
            EnumMember<ScrollView, Move>(
                "movementType", &ScrollView::movementType,
                {{"Unrestricted", Move::Unrestricted}, {"Elastic", Move::Elastic}, {"Clamped", Move::Clamped}}),
            fields::Member("elasticity", &ScrollView::elasticity),
            fields::Member("inertia", &ScrollView::inertia),
            fields::Member("decelerationRate", &ScrollView::decelerationRate),
            fields::Member("scrollSensitivity", &ScrollView::scrollSensitivity),
            NodeSetter<ScrollView>("horizontalScrollbar", &ScrollView::SetHorizontalScrollbar,
                                   &ScrollView::GetHorizontalScrollbar),
            NodeSetter<ScrollView>("verticalScrollbar", &ScrollView::SetVerticalScrollbar,
                                   &ScrollView::GetVerticalScrollbar),
        });
    using Content = InputField::ContentType;
    using Line = InputField::LineType;
    ComponentRegistry::Register<InputField>(
        "InputField",
        SelectableFields<InputField>({
            NodeSetter<InputField>("textComponent", &InputField::SetTextComponent, &InputField::GetTextComponentNode),
            NodeSetter<InputField>("placeholder", &InputField::SetPlaceholder, &InputField::GetPlaceholderNode),
            fields::Member("characterLimit", &InputField::characterLimit),
            EnumMember<InputField, Content>("contentType", &InputField::contentType,
                                            {{"Standard", Content::Standard},
                                             {"IntegerNumber", Content::IntegerNumber},
                                             {"DecimalNumber", Content::DecimalNumber},
                                             {"Alphanumeric", Content::Alphanumeric},
                                             {"Pin", Content::Pin},
                                             {"Password", Content::Password}}),
            EnumMember<InputField, Line>("lineType", &InputField::lineType,
                                         {{"SingleLine", Line::SingleLine},
                                          {"MultiLineSubmit", Line::MultiLineSubmit},
                                          {"MultiLineNewline", Line::MultiLineNewline}}),
            fields::Member("asteriskChar", &InputField::asteriskChar),
            fields::Member("caretColor", &InputField::caretColor),
            fields::Member("selectionColor", &InputField::selectionColor),
            fields::Member("caretWidth", &InputField::caretWidth),
            // Last: the text is filtered by the settings above.
            fields::Setter("text", &InputField::SetText, &InputField::GetText),
        }));
    ComponentRegistry::Register<Dropdown>(
        "Dropdown",
        SelectableFields<Dropdown>({
            NodeSetter<Dropdown>("captionText", &Dropdown::SetCaptionText, &Dropdown::GetCaptionTextNode),
            NodeSetter<Dropdown>("captionImage", &Dropdown::SetCaptionImage, &Dropdown::GetCaptionImageNode),
            fields::AssetRef("template", &Dropdown::SetTemplate, &Dropdown::GetTemplate),
            fields::Member("itemText", &Dropdown::itemText),
            fields::Member("itemImage", &Dropdown::itemImage),
            {"options",
             [](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                 if (!j.is_array()) throw std::runtime_error("expected an array of options");
                 auto& d = static_cast<Dropdown&>(c);
                 d.options.clear();
                 for (auto& o : j) {
                     Dropdown::Option option;
                     if (o.is_string()) {
                         option.text = o.get<std::string>();
                     } else if (o.is_object()) {
                         if (o.contains("text")) option.text = fields::Read<std::string>(o["text"]);
                         if (o.contains("image"))
                             option.image =
                                 ctx.ResolveAsset(fields::Read<std::string>(o["image"]), AssetTypeOf<Sprite>::value)
                                     .template As<Sprite>();
                     } else {
                         throw std::runtime_error("an option is a string or {\"text\", \"image\"}");
                     }
                     d.options.push_back(std::move(option));
                 }
                 d.RefreshShownValue();
             },
             [](const Component& from, Component& to, CloneContext&) {
                 auto& d = static_cast<Dropdown&>(to);
                 d.options = static_cast<const Dropdown&>(from).options;
                 d.RefreshShownValue();
             }},
            {"value",
             [](Component& c, const nlohmann::json& j, TemplateContext&) {
                 static_cast<Dropdown&>(c).SetValue(fields::Read<int>(j), false);
             },
             [](const Component& from, Component& to, CloneContext&) {
                 static_cast<Dropdown&>(to).SetValue(static_cast<const Dropdown&>(from).GetValue(), false);
             }},
        }));
}

}  // namespace hearth::engine
