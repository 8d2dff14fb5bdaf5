// The engine's input side of the UI as Lua sees it, under `Engine`: the pointer event record
// and raycast result, the event system, masks, layout components and widgets. A widget's event
// takes Lua functions through Add…Listener (returning a handle for Remove…Listener); each is
// kept until removed or until the widget goes.
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Dropdown.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/InputField.h"
#include "engine/Layout.h"
#include "engine/Mask.h"
#include "engine/Node.h"
#include "engine/PointerEventData.h"
#include "engine/ScrollView.h"
#include "engine/Scrollbar.h"
#include "engine/Selectable.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

using Event = PointerEventData;
using EventPtr = std::shared_ptr<PointerEventData>;

// Passes the result on unchanged, so the `current` property below has to cope with there being no
// event system.
EventSystem* Current() { return EventSystem::Current(); }

}  // namespace

// Each base that is registered here comes before the classes that name it: Mask before RectMask2D,
// LayoutGroup before the rows and grids, Selectable before the widgets. Keep that order when
// adding a class. Enumerations cross to Lua as plain integers, and the writable ones are clamped
// before the cast, so a number out of range lands on the nearest end and never becomes an
// enumerator that does not exist.
void RegisterEngineUIBindings(Registry& r) {
    const std::string E = "Engine";

    // Read-only throughout, since it reports what a raycast found. The node is looked up through
    // its reference at each read instead of being handed out as a stored pointer, so a script
    // should read it when needed and be ready for it to be gone.
    r.Class<RaycastResult>(E, "RaycastResult", ClassKind::Shared, "The top-most raycast target under a pointer.")
        .ReadOnly<[](RaycastResult* h) { return h->node.Get(); }>("node")
        .ReadOnly<[](RaycastResult* h) { return h->screenPosition; }>("screenPosition")
        .ReadOnly<[](RaycastResult* h) { return h->sortingOrder; }>("sortingOrder")
        .ReadOnly<[](RaycastResult* h) { return h->depth; }>("depth")
        .ReadOnly<[](RaycastResult* h) { return h->IsValid(); }>("isValid");

    // A script can build an event of its own through New and fill in position, pressPosition,
    // delta and button; the rest of the pointer's state, apart from used, can only be read. Both
    // raycast properties copy the result into a new shared object at each read, so two reads give
    // two objects, and one that was kept does not follow later changes to the event. Assigning
    // used stores the flag as given, so a script can clear it as well as set it.
    r.Class<Event>(E, "PointerEventData", ClassKind::Shared,
                   "One pointer's event as delivered (screen pixels from the lower-left).")
        .Constructors<[] { return PointerEventData::New(); }>()
        .Field<&Event::position>("position")
        .Field<&Event::pressPosition>("pressPosition")
        .Field<&Event::delta>("delta")
        .Field<&Event::button>("button")
        .ReadOnly<[](Event* e) { return e->scrollDelta; }>("scrollDelta")
        .ReadOnly<[](Event* e) { return e->clickCount; }>("clickCount")
        .ReadOnly<[](Event* e) { return e->clickTime; }>("clickTime")
        .ReadOnly<[](Event* e) { return e->pointerId; }>("pointerId")
        .ReadOnly<[](Event* e) { return e->dragging; }>("dragging")
        .ReadOnly<[](Event* e) { return e->eligibleForClick; }>("eligibleForClick")
        .ReadOnly<[](Event* e) { return e->pointerEnter.Get(); }>("pointerEnter")
        .ReadOnly<[](Event* e) { return e->pointerPress.Get(); }>("pointerPress")
        .ReadOnly<[](Event* e) { return e->rawPointerPress.Get(); }>("rawPointerPress")
        .ReadOnly<[](Event* e) { return e->pointerDrag.Get(); }>("pointerDrag")
        .ReadOnly<[](Event* e) { return std::make_shared<RaycastResult>(e->pointerCurrentRaycast); }>(
            "pointerCurrentRaycast")
        .ReadOnly<[](Event* e) { return std::make_shared<RaycastResult>(e->pointerPressRaycast); }>(
            "pointerPressRaycast")
        .ReadOnly<[](Event* e) { return e->enterEventCamera.Get(); }>("enterEventCamera")
        .ReadOnly<[](Event* e) { return e->pressEventCamera.Get(); }>("pressEventCamera")
        .ReadOnly<[](Event* e) { return e->IsPointerMoving(); }>("isPointerMoving")
        .Variable<[](Event* e) { return e->used; }, [](Event* e, bool v) { e->used = v; }>("used")
        .Method<[](Event* e) { e->Use(); }>("Use");

    // `current` takes no instance, as its getter has no parameter. IsPointerOverUI is chosen by
    // its arguments: with an id it asks about that pointer, without one it leaves the choice to
    // the engine's own overload. RaycastNode keeps just the node of the result and drops its
    // sorting order and depth.
    r.Class<EventSystem, Component>(E, "EventSystem", ClassKind::Object, "Turns pointer input into UI events.")
        .ReadOnly<[] { return Current(); }>("current")
        .Field<&EventSystem::pixelDragThreshold>("pixelDragThreshold")
        .ReadOnly<&EventSystem::GetDragThreshold>("dragThreshold")
        .MethodOverloads<[](EventSystem* s) { return s->IsPointerOverUI(); },
                         [](EventSystem* s, int id) { return s->IsPointerOverUI(id); }>("IsPointerOverUI")
        .Variable<&EventSystem::GetSelected, &EventSystem::SetSelected>("selectedNode")
        .Method<[](EventSystem* s, glm::vec2 p) { return s->Raycast(p).node.Get(); }>("RaycastNode");

    // The flag goes through its getter and setter, not the data member, so a write from Lua takes
    // the same path as one from C++.
    r.Class<Mask, Component>(E, "Mask", ClassKind::Object, "A rectangular clip of the UI below its node.")
        .Variable<&Mask::GetShowMaskGraphic, &Mask::SetShowMaskGraphic>("showMaskGraphic");
    // Adds no members of its own and builds on the Mask entry just above.
    r.Class<RectMask2D, Mask>(E, "RectMask2D", ClassKind::Object, "A rectangular clip without a graphic.");

    // Reads take the data member directly, but writes go through the setter, so whatever a setter
    // does besides storing the number is not skipped. Binding one of these as a plain Field would
    // lose that step.
    r.Class<LayoutElement, Component>(E, "LayoutElement", ClassKind::Object,
                                      "Sizes a node reports to its layout group.")
        .Variable<[](LayoutElement* e) { return e->minWidth; }, &LayoutElement::SetMinWidth>("minWidth")
        .Variable<[](LayoutElement* e) { return e->minHeight; }, &LayoutElement::SetMinHeight>("minHeight")
        .Variable<[](LayoutElement* e) { return e->preferredWidth; }, &LayoutElement::SetPreferredWidth>(
            "preferredWidth")
        .Variable<[](LayoutElement* e) { return e->preferredHeight; }, &LayoutElement::SetPreferredHeight>(
            "preferredHeight")
        .Variable<[](LayoutElement* e) { return e->flexibleWidth; }, &LayoutElement::SetFlexibleWidth>("flexibleWidth")
        .Variable<[](LayoutElement* e) { return e->flexibleHeight; }, &LayoutElement::SetFlexibleHeight>(
            "flexibleHeight")
        .Variable<[](LayoutElement* e) { return e->ignoreLayout; }, &LayoutElement::SetIgnoreLayout>("ignoreLayout");
    // Padding is a value and is copied on reading, so group.padding.left = 5 changes a copy and
    // leaves the group as it was. A script reads the padding, edits it and assigns it back, which
    // runs SetPadding. The alignment is clamped to 0..8: 12 becomes 8 and -1 becomes 0.
    r.Class<LayoutGroup, Component>(E, "LayoutGroup", ClassKind::Object, "Base of the layout groups.")
        .Variable<&LayoutGroup::GetPadding, &LayoutGroup::SetPadding>("padding")
        .Variable<[](LayoutGroup* g) { return static_cast<int>(g->GetChildAlignment()); },
                  [](LayoutGroup* g, int a) { g->SetChildAlignment(static_cast<TextAnchor>(std::clamp(a, 0, 8))); }>(
            "childAlignment");
    using Row = HorizontalOrVerticalLayoutGroup;
    // Holds the settings common to rows and columns, so they are bound once for both. As in
    // LayoutElement, the four child flags are read from the members and written through setters.
    r.Class<Row, LayoutGroup>(E, "HorizontalOrVerticalLayoutGroup", ClassKind::Object, "A row or a column.")
        .Variable<&Row::GetSpacing, &Row::SetSpacing>("spacing")
        .Variable<[](Row* g) { return g->childControlWidth; }, &Row::SetChildControlWidth>("childControlWidth")
        .Variable<[](Row* g) { return g->childControlHeight; }, &Row::SetChildControlHeight>("childControlHeight")
        .Variable<[](Row* g) { return g->childForceExpandWidth; }, &Row::SetChildForceExpandWidth>(
            "childForceExpandWidth")
        .Variable<[](Row* g) { return g->childForceExpandHeight; }, &Row::SetChildForceExpandHeight>(
            "childForceExpandHeight");
    // Neither this class nor the vertical one adds a member; the settings of both come from Row
    // and LayoutGroup.
    r.Class<HorizontalLayoutGroup, Row>(E, "HorizontalLayoutGroup", ClassKind::Object, "Children in a row.");
    r.Class<VerticalLayoutGroup, Row>(E, "VerticalLayoutGroup", ClassKind::Object, "Children in a column.");
    // Derives from LayoutGroup and not from Row, so the child control and force-expand flags do
    // not exist here, and spacing is bound again with the grid's own accessors.
    r.Class<GridLayoutGroup, LayoutGroup>(E, "GridLayoutGroup", ClassKind::Object, "Children in cells.")
        .Variable<&GridLayoutGroup::GetCellSize, &GridLayoutGroup::SetCellSize>("cellSize")
        .Variable<&GridLayoutGroup::GetSpacing, &GridLayoutGroup::SetSpacing>("spacing")
        .Variable<&GridLayoutGroup::GetConstraintCount, &GridLayoutGroup::SetConstraintCount>("constraintCount");
    // The two axes are independent, each with its own fit, so a text can for instance keep its
    // width and grow only in height.
    r.Class<ContentSizeFitter, Component>(E, "ContentSizeFitter", ClassKind::Object,
                                          "Sizes its rect to its content; fits 0 none, 1 min, 2 preferred.")
        .Variable<[](ContentSizeFitter* f) { return static_cast<int>(f->GetHorizontalFit()); },
                  [](ContentSizeFitter* f, int v) {
                      // Clamped before the cast: 5 is stored as 2, preferred, and -1 as 0, none.
                      f->SetHorizontalFit(static_cast<ContentSizeFitter::Fit>(std::clamp(v, 0, 2)));
                  }>("horizontalFit")
        .Variable<[](ContentSizeFitter* f) { return static_cast<int>(f->GetVerticalFit()); },
                  [](ContentSizeFitter* f, int v) {
                      f->SetVerticalFit(static_cast<ContentSizeFitter::Fit>(std::clamp(v, 0, 2)));
                  }>("verticalFit");
    // Meant for a script that changes a layout and needs the new sizes before the next draw.
    // ForceRebuildLayoutImmediate works from one node, while Flush takes no argument and handles
    // what is already marked.
    r.Library(E, "LayoutRebuilder", "Lays out marked layouts now (they are laid out before drawing anyway).")
        .Function<[](Node* n) { LayoutRebuilder::ForceRebuild(n); }>("ForceRebuildLayoutImmediate")
        .Function<[] { LayoutRebuilder::Flush(); }>("Flush");

    // interactable is the setting a script may change, while isInteractable asks a separate method
    // and cannot be assigned. state is an integer without a setter, so scripts can watch the
    // widget's state but not force it.
    r.Class<Selectable, Component>(E, "Selectable", ClassKind::Object, "Base of the widgets that take input.")
        .Variable<&Selectable::GetInteractable, &Selectable::SetInteractable>("interactable")
        .ReadOnly<&Selectable::IsInteractable>("isInteractable")
        .Variable<&Selectable::GetTargetGraphic, &Selectable::SetTargetGraphic>("targetGraphic")
        .ReadOnly<[](Selectable* s) { return static_cast<int>(s->GetState()); }>("state");
    // AddClickListener hands back the integer from AddListener, and that handle is the only key
    // RemoveClickListener accepts. A script that drops it cannot remove that function later, as
    // the function itself is no use for removal. The other widgets' listener pairs work the same
    // way.
    r.Class<Button, Selectable>(E, "Button", ClassKind::Object, "Fires onClick on a click.")
        .Method<[](Button* b, std::function<void()> fn) { return b->onClick.AddListener(std::move(fn)); }>(
            "AddClickListener")
        .Method<[](Button* b, int h) { b->onClick.RemoveListener(h); }>("RemoveClickListener")
        .Method<&Button::Press>("Press");
    // Assigning isOn uses the one-argument SetIsOn, while SetIsOnWithoutNotify passes false as the
    // second argument. The second form suits a script that copies its own state into the toggle
    // and does not want its listener called in reply.
    r.Class<Toggle, Selectable>(E, "Toggle", ClassKind::Object, "On or off; flips when clicked.")
        .Variable<&Toggle::GetIsOn, [](Toggle* t, bool on) { t->SetIsOn(on); }>("isOn")
        .Method<[](Toggle* t, bool on) { t->SetIsOn(on, false); }>("SetIsOnWithoutNotify")
        .Variable<&Toggle::GetGroup, &Toggle::SetGroup>("group")
        .Method<[](Toggle* t, std::function<void(bool)> fn) { return t->onValueChanged.AddListener(std::move(fn)); }>(
            "AddValueChangedListener")
        .Method<[](Toggle* t, int h) { t->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener");
    // No method here adds a toggle; a toggle joins by having its group property assigned.
    // allowSwitchOff is a plain field, so changing it runs no code on the toggles already in the
    // group.
    r.Class<ToggleGroup, Component>(E, "ToggleGroup", ClassKind::Object, "At most one of its toggles is on.")
        .Field<&ToggleGroup::allowSwitchOff>("allowSwitchOff")
        .Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff")
        .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn");
    // As with Toggle, value takes the ordinary SetValue and SetValueWithoutNotify passes false.
    // The lambda around the setter is needed because a property setter takes one value, while
    // SetValue also accepts a second argument. A direction of 7 is clamped to 3.
    r.Class<Slider, Selectable>(E, "Slider", ClassKind::Object, "A value in a range; direction 0..3.")
        .Variable<&Slider::GetMinValue, &Slider::SetMinValue>("minValue")
        .Variable<&Slider::GetMaxValue, &Slider::SetMaxValue>("maxValue")
        .Variable<&Slider::GetWholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers")
        .Variable<&Slider::GetValue, [](Slider* s, float v) { s->SetValue(v); }>("value")
        .Variable<&Slider::GetNormalizedValue, &Slider::SetNormalizedValue>("normalizedValue")
        .Method<[](Slider* s, float v) { s->SetValue(v, false); }>("SetValueWithoutNotify")
        .Variable<[](Slider* s) { return static_cast<int>(s->GetDirection()); },
                  [](Slider* s, int d) { s->SetDirection(static_cast<Slider::Direction>(std::clamp(d, 0, 3))); }>(
            "direction")
        .Method<[](Slider* s, std::function<void(float)> fn) { return s->onValueChanged.AddListener(std::move(fn)); }>(
            "AddValueChangedListener")
        .Method<[](Slider* s, int h) { s->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener");
    // Unlike Slider and Toggle, no quiet setter is bound, so a listener that writes value back to
    // the same bar has to guard against answering itself.
    r.Class<Scrollbar, Selectable>(E, "Scrollbar", ClassKind::Object, "A handle along a bar; value and size 0..1.")
        .Variable<&Scrollbar::GetValue, [](Scrollbar* s, float v) { s->SetValue(v); }>("value")
        .Variable<&Scrollbar::GetSize, &Scrollbar::SetSize>("size")
        .Variable<&Scrollbar::GetNumberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps")
        .Method<[](Scrollbar* s, std::function<void(float)> fn) {
            // The callback receives the value as a float; the returned handle belongs to this
            // bar's onValueChanged only.
            return s->onValueChanged.AddListener(std::move(fn));
        }>("AddValueChangedListener")
        .Method<[](Scrollbar* s, int h) { s->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener");
    // content and viewport are wrapped in weak references on assignment, so the view does not keep
    // those nodes alive; something else must own them. The movement settings are plain fields,
    // whereas velocity and the normalized positions go through accessors.
    r.Class<ScrollView, Component>(E, "ScrollView", ClassKind::Object, "Drags and flings its content in its viewport.")
        .Variable<&ScrollView::GetContent, [](ScrollView* s, Node* n) { s->SetContent(WeakRef<Node>(n)); }>("content")
        .Variable<&ScrollView::GetViewport, [](ScrollView* s, Node* n) { s->SetViewport(WeakRef<Node>(n)); }>(
            "viewport")
        .Field<&ScrollView::horizontal>("horizontal")
        .Field<&ScrollView::vertical>("vertical")
        .Variable<[](ScrollView* s) { return static_cast<int>(s->movementType); },
                  [](ScrollView* s, int t) {
                      // movementType has no setter, so the clamped number is stored straight into
                      // the member: 4 becomes 2.
                      s->movementType = static_cast<ScrollView::MovementType>(std::clamp(t, 0, 2));
                  }>("movementType")
        .Field<&ScrollView::elasticity>("elasticity")
        .Field<&ScrollView::inertia>("inertia")
        .Field<&ScrollView::decelerationRate>("decelerationRate")
        .Field<&ScrollView::scrollSensitivity>("scrollSensitivity")
        .Variable<&ScrollView::GetVelocity, &ScrollView::SetVelocity>("velocity")
        .Variable<&ScrollView::GetNormalizedPosition, &ScrollView::SetNormalizedPosition>("normalizedPosition")
        .Variable<&ScrollView::GetHorizontalNormalizedPosition, &ScrollView::SetHorizontalNormalizedPosition>(
            "horizontalNormalizedPosition")
        .Variable<&ScrollView::GetVerticalNormalizedPosition, &ScrollView::SetVerticalNormalizedPosition>(
            "verticalNormalizedPosition")
        .Method<&ScrollView::StopMovement>("StopMovement")
        .Method<[](ScrollView* s, std::function<void(glm::vec2)> fn) {
            // One callback covers both axes and gets them together as a vector, so a script that
            // cares about one axis picks that component.
            return s->onValueChanged.AddListener(std::move(fn));
        }>("AddValueChangedListener")
        .Method<[](ScrollView* s, int h) { s->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener");
    // Two separate events are bound, one for changes of the text and one for the end of editing.
    // Their handles are not interchangeable: a handle from AddEndEditListener must go to
    // RemoveEndEditListener, or it may match nothing or the wrong function.
    r.Class<InputField, Selectable>(
         E, "InputField", ClassKind::Object,
         "Edits a text; contentType 0 standard, 1 integer, 2 decimal, 3 alphanumeric, 4 pin, 5 password.")
        .Variable<&InputField::GetText, &InputField::SetText>("text")
        .Field<&InputField::characterLimit>("characterLimit")
        .Variable<[](InputField* f) { return static_cast<int>(f->contentType); },
                  [](InputField* f, int t) {
                      // The number is clamped, so 9 becomes 5, password, and -1 becomes 0,
                      // standard. The assignment only stores the type; nothing in this binding
                      // looks again at text already entered, so set it before filling the field.
                      f->contentType = static_cast<InputField::ContentType>(std::clamp(t, 0, 5));
                  }>("contentType")
        .Variable<[](InputField* f) { return static_cast<int>(f->lineType); },
                  [](InputField* f, int t) { f->lineType = static_cast<InputField::LineType>(std::clamp(t, 0, 2)); }>(
            "lineType")
        .ReadOnly<&InputField::IsFocused>("isFocused")
        .Variable<&InputField::GetCaretPosition, &InputField::SetCaretPosition>("caretPosition")
        .ReadOnly<&InputField::GetSelectionAnchor>("selectionAnchorPosition")
        .ReadOnly<&InputField::GetSelectionFocus>("selectionFocusPosition")
        .Method<&InputField::ActivateInputField>("ActivateInputField")
        .Method<&InputField::DeactivateInputField>("DeactivateInputField")
        .Method<[](InputField* f, std::function<void(std::string)> fn) {
            // The text is passed by value, so the script's function gets its own string and not a
            // view into the field.
            return f->onValueChanged.AddListener(std::move(fn));
        }>("AddValueChangedListener")
        .Method<[](InputField* f, int h) { f->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener")
        .Method<[](InputField* f, std::function<void(std::string)> fn) {
            // Kept in a list apart from the value listeners, so a function wanted for both events
            // has to be added twice and gives two handles.
            return f->onEndEdit.AddListener(std::move(fn));
        }>("AddEndEditListener")
        .Method<[](InputField* f, int h) { f->onEndEdit.RemoveListener(h); }>("RemoveEndEditListener");
    // Scripts can add options, clear them and count them, but not read their texts back. The count
    // is cast from size_t to int to match the other integers Lua sees here.
    r.Class<Dropdown, Selectable>(E, "Dropdown", ClassKind::Object, "Picks one of its options from a list it opens.")
        .Variable<&Dropdown::GetValue, [](Dropdown* d, int v) { d->SetValue(v); }>("value")
        .ReadOnly<[](Dropdown* d) { return static_cast<int>(d->options.size()); }>("optionCount")
        .Method<[](Dropdown* d, std::string text) {
            // The second member of the option is left null, so options added from Lua carry text
            // alone.
            d->AddOption({std::move(text), nullptr});
        }>("AddOption")
        .Method<&Dropdown::ClearOptions>("ClearOptions")
        .Method<&Dropdown::RefreshShownValue>("RefreshShownValue")
        .Method<&Dropdown::Show>("Show")
        .Method<&Dropdown::Hide>("Hide")
        .Method<[](Dropdown* d, std::function<void(int)> fn) { return d->onValueChanged.AddListener(std::move(fn)); }>(
            "AddValueChangedListener")
        .Method<[](Dropdown* d, int h) { d->onValueChanged.RemoveListener(h); }>("RemoveValueChangedListener");
}

}  // namespace hearth::lua
