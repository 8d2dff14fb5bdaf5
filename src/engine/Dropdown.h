#pragma once
// A drop-down: a list of options (text and an optional image), the selected one (value, from
// 0) shown by the caption text and caption image. Clicking it opens the list: the node template
// `template` is instantiated under the drop-down, on a canvas of its own above everything, and
// its node named "Item" is repeated once per option, each copy below the previous one; in each
// copy the descendant named by itemText ("Item Label") shows the option's text and the one
// named by itemImage ("Item Image") its image. A tap on an item selects it and closes the list;
// a tap anywhere outside closes it without a change (a full-screen blocker under the list
// catches it). onValueChanged(index) fires on every change of the value. Owned by its node; the
// list and blocker nodes are its own and go with it. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class NodeTemplate;
class Sprite;

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    static constexpr int LIST_SORTING_ORDER = 30000;

    struct Option {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    Signal<int> onValueChanged;

    std::vector<Option> options;
    std::string itemText = "Item Label";
    std::string itemImage = "Item Image";

    int GetValue() const { return mValue; }
    // Clamped to the options (-1 when there are none); fires onValueChanged when it moved.
    void SetValue(int value, bool notify = true);
    void AddOption(Option option);
    void ClearOptions();
    // Shows the selected option on the caption.
    void RefreshShownValue();

    void SetCaptionText(WeakRef<Node> node) {
        mCaptionText = node;
        RefreshShownValue();
    }
    void SetCaptionImage(WeakRef<Node> node) {
        mCaptionImage = node;
        RefreshShownValue();
    }
    void SetTemplate(std::shared_ptr<NodeTemplate> list) { mTemplate = std::move(list); }
    const std::shared_ptr<NodeTemplate>& GetTemplate() const { return mTemplate; }
    Node* GetCaptionTextNode() const { return mCaptionText.Get(); }
    Node* GetCaptionImageNode() const { return mCaptionImage.Get(); }

    void Show();
    void Hide();
    bool IsShown() const { return mList.Get() != nullptr; }
    Node* GetList() const { return mList.Get(); }

    void OnPointerClick(PointerEventData& event) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { Hide(); }

private:
    friend class DropdownItem;
    void Choose(int index);

    int mValue = 0;
    WeakRef<Node> mCaptionText, mCaptionImage;
    std::shared_ptr<NodeTemplate> mTemplate;
    WeakRef<Node> mList, mBlocker;
};

// An opened list's item: a click selects option `index` of its drop-down.
class DropdownItem : public Component, public IPointerClickHandler {
public:
    WeakRef<Component> dropdown;
    int index = 0;
    void OnPointerClick(PointerEventData& event) override;
};

// The full-screen catcher under an opened list: any tap on it closes the list.
class DropdownBlocker : public Component, public IPointerClickHandler {
public:
    WeakRef<Component> dropdown;
    void OnPointerClick(PointerEventData& event) override;
};

}  // namespace hearth::engine
