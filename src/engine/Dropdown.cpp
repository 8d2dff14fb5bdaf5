#include "engine/Dropdown.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/PointerEventData.h"
#include "engine/Text.h"
#include "engine/UIRect.h"

namespace hearth::engine {

void Dropdown::SetValue(int value, bool notify) {
    int v = options.empty() ? -1 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    if (v == mValue) {
        RefreshShownValue();
        return;
    }
    mValue = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(mValue);
}

void Dropdown::AddOption(Option option) {
    options.push_back(std::move(option));
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    mValue = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const Option* shown = mValue >= 0 && mValue < static_cast<int>(options.size()) ? &options[mValue] : nullptr;
    if (Node* n = mCaptionText.Get())
        if (auto* t = n->Get<Text>()) t->SetText(shown ? shown->text : "");
    if (Node* n = mCaptionImage.Get())
        if (auto* i = n->Get<Image>()) {
            i->SetSprite(shown ? shown->image : nullptr);
            i->SetEnabled(shown && shown->image);
        }
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

void Dropdown::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    Show();
}

void Dropdown::Show() {
    if (IsShown() || !IsActiveAndEnabled() || !GetNode()) return;
    if (!mTemplate) {
        Log::Warn("Dropdown \"" + GetNode()->GetName() + "\" has no list template to open");
        return;
    }
    Node* self = GetNode();
    Canvas* rootCanvas = Canvas::Of(self) ? Canvas::Of(self)->GetRootCanvas() : nullptr;
    WeakRef<Component> me(this);

    // The blocker: a transparent full-screen target just below the list.
    if (rootCanvas) {
        Node* blocker = Node::Create("Blocker", rootCanvas->GetNode(), Node::Kind::UI);
        UIRect* r = blocker->GetRect();
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetSizeDelta({0, 0});
        auto* canvas = blocker->Add<Canvas>();
        canvas->overrideSorting = true;
        canvas->sortingOrder = LIST_SORTING_ORDER - 1;
        blocker->Add<GraphicRaycaster>();
        blocker->Add<Image>()->SetColor({0, 0, 0, 0});
        blocker->Add<DropdownBlocker>()->dropdown = me;
        mBlocker = WeakRef<Node>(blocker);
    }

    Node* list = mTemplate->Instantiate(self);
    if (!list) {
        Hide();
        return;
    }
    list->SetActive(true);
    mList = WeakRef<Node>(list);
    auto* canvas = list->Add<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = LIST_SORTING_ORDER;
    list->Add<GraphicRaycaster>();

    Node* item = list->FindDescendant("Item");
    if (!item || !item->GetRect()) {
        Log::Warn("Dropdown \"" + self->GetName() + "\": its list template has no UI node \"Item\"");
        return;
    }
    Node* itemParent = item->GetParent();
    glm::vec2 first = item->GetRect()->GetAnchoredPosition();
    float height = item->GetRect()->GetRect().height;
    for (std::size_t i = 0; i < options.size(); ++i) {
        Node* copy = item;
        if (i > 0) {
            Node* again = mTemplate->Instantiate(self);
            Node* extra = again ? again->FindDescendant("Item") : nullptr;
            if (!extra) {
                if (again) again->Destroy();
                break;
            }
            extra->SetParent(itemParent, false);
            again->Destroy();
            copy = extra;
        }
        copy->SetName("Item " + std::to_string(i) + ": " + options[i].text);
        copy->SetActive(true);
        copy->GetRect()->SetAnchoredPosition(first - glm::vec2(0.0f, height * static_cast<float>(i)));
        auto* handler = copy->Add<DropdownItem>();
        handler->dropdown = me;
        handler->index = static_cast<int>(i);
        if (Node* label = copy->FindDescendant(itemText))
            if (auto* t = label->Get<Text>()) t->SetText(options[i].text);
        if (Node* picture = copy->FindDescendant(itemImage))
            if (auto* img = picture->Get<Image>()) {
                img->SetSprite(options[i].image);
                img->SetEnabled(options[i].image != nullptr);
            }
    }
    if (options.empty()) item->SetActive(false);
}

void Dropdown::Hide() {
    if (Node* list = mList.Get()) list->Destroy();
    if (Node* blocker = mBlocker.Get()) blocker->Destroy();
    mList.Reset();
    mBlocker.Reset();
}

void Dropdown::Choose(int index) {
    Hide();
    SetValue(index);
}

void DropdownItem::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT) return;
    if (auto* d = dynamic_cast<Dropdown*>(dropdown.Get())) d->Choose(index);
}

void DropdownBlocker::OnPointerClick(PointerEventData&) {
    if (auto* d = dynamic_cast<Dropdown*>(dropdown.Get())) d->Hide();
}

}  // namespace hearth::engine
