#include "ui/UIScrollNumber.h"

#include <algorithm>

#include "app/Util.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "engine/TweenManager.h"
#include "engine/UIRect.h"
#include "ui/UILayoutVertical.h"

namespace hearth {

void UIScrollNumber::Start() {
    if (mIsStart) return;
    mIsStart = true;
    engine::Node* self = GetNode();
    mScroll = self->Get<engine::ScrollView>();
    engine::Node* content = self->Find("Viewport/Content");
    UILayoutVertical* layout = content ? content->Get<UILayoutVertical>() : nullptr;
    engine::Node* render = content ? content->Find("Render") : nullptr;
    if (!mScroll) Util::LogError("UIScrollNumber on " + self->GetName() + ": no ScrollView on the node");
    if (!layout || !render) {
        Util::LogError("UIScrollNumber on " + self->GetName() +
                       ": expects Viewport/Content with a UILayoutVertical and Viewport/Content/Render holding a "
                       "Text; the reel stays empty");
        return;
    }
    mLayout = layout;
    // The live template only gives its copies their look: the copies are the rows.
    render->SetActive(false);
    layout->SetItemRenderer(render);
    engine::WeakRef<UIScrollNumber> me(this);
    layout->onCreate = [me](engine::Node* item) {
        UIScrollNumber* reel = me.Get();
        if (reel && item) reel->mRenders[item->GetInstanceID()] = item->GetInChildren<engine::Text>(true);
    };
    layout->onUpdate = [me](engine::Node* item, int index) {
        UIScrollNumber* reel = me.Get();
        if (!reel || !item) return;
        auto it = reel->mRenders.find(item->GetInstanceID());
        engine::Text* text = it == reel->mRenders.end() ? nullptr : it->second.Get();
        // The layout's indices are 1-based.
        if (text && index >= 1 && index <= static_cast<int>(reel->mList.size()))
            text->SetText(reel->mList[static_cast<std::size_t>(index - 1)]);
    };
    mList = {"-"};
    layout->StoreDataCount(1);
    layout->InvalidateData();
}

void UIScrollNumber::Play(std::string result, std::function<void()> callback) {
    Start();
    UILayoutVertical* layout = mLayout.Get();
    engine::UIRect* content = layout ? layout->GetNode()->GetRect() : nullptr;
    if (!layout || !content) {
        Util::LogError("UIScrollNumber.Play on " + GetNode()->GetName() + ": no reel to roll");
        return;
    }
    int rows = count;
    if (rows < 1) {
        Util::LogWarning("UIScrollNumber.Play on " + GetNode()->GetName() + ": count " + std::to_string(count) +
                         " is below 1; rolling one row");
        rows = 1;
    }
    mTween.Kill();
    mList.assign(1, "-");
    for (int i = 1; i < rows; ++i) mList.push_back(std::to_string(Util::RandomInt(0, 10)));
    mList.push_back(std::move(result));
    layout->StoreDataCount(static_cast<int>(mList.size()));
    layout->InvalidateData();  // back to the start
    glm::vec2 start = content->GetAnchoredPosition();
    content->SetAnchoredPosition({start.x, 0.0f});
    // One row is a cell and its spacing, so the result lands exactly on the first row.
    const float distance = (layout->cellHeight + layout->spacing) * static_cast<float>(rows);
    engine::Tween& tween = engine::TweenManager::Current()
                               .DoAnchorPos(*content, {start.x, distance}, std::max(0.0f, time))
                               .SetEase(ease)
                               .SetTarget(this);
    if (callback) tween.OnComplete(std::move(callback));
    mTween = tween.Handle();
}

void UIScrollNumber::Clear() {
    if (!mIsStart) return;
    mTween.Kill();
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->vertical = false;
    mList = {"-"};
    if (UILayoutVertical* layout = mLayout.Get()) {
        layout->StoreDataCount(1);
        layout->InvalidateData();
    }
}

void UIScrollNumber::OnDestroy() {
    mTween.Kill();
    if (UILayoutVertical* layout = mLayout.Get()) {
        layout->onCreate = nullptr;
        layout->onUpdate = nullptr;
    }
}

}  // namespace hearth
