// The small UI utilities Lua reaches: delayed call, follower, drop-down.
#include <utility>

#include "engine/Dropdown.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "script/LuaRuntime.h"
#include "ui/UIDelayCall.h"
#include "ui/UIDropdown.h"
#include "ui/UIFollower.h"

namespace hearth {

void UIDelayCall::OnUpdate() {
    delayTime -= static_cast<float>(engine::Time::UnscaledDeltaTime());
    if (delayTime > 0) return;
    SetEnabled(false);
    if (lua::LuaFunctionPtr fn = onFinish) lua::Call(*fn, data);
}

void UIDelayCall::OnDestroy() {
    onFinish = nullptr;
    data.reset();
}

void UIFollower::OnLateUpdate() {
    engine::Transform* target = mFollow.Get();
    engine::Transform* self = GetTransform();
    if (!target || !self) return;
    glm::vec3 goal = target->GetPosition() + offset;
    glm::vec3 now = self->GetPosition();
    self->SetPosition({goal.x, goal.y, now.z});
}

namespace {
engine::Dropdown* WidgetOf(const engine::Component* c) {
    return c->GetNode() ? c->GetNode()->Get<engine::Dropdown>() : nullptr;
}
}  // namespace

void UIDropdown::AddOption(const std::string& text) {
    if (auto* d = WidgetOf(this)) d->AddOption({text, nullptr});
}

void UIDropdown::RemoveOption(int index) {
    auto* d = WidgetOf(this);
    if (!d || index < 0 || index >= static_cast<int>(d->options.size())) return;
    d->options.erase(d->options.begin() + index);
    d->SetValue(d->GetValue(), false);
}

void UIDropdown::Clear() {
    if (auto* d = WidgetOf(this)) d->ClearOptions();
}

void UIDropdown::Refresh() {
    if (auto* d = WidgetOf(this)) d->RefreshShownValue();
}

void UIDropdown::AddEvent(lua::LuaFunctionPtr func) {
    auto* d = WidgetOf(this);
    if (!d || !func) return;
    int h = d->onValueChanged.AddListener([func](int index) { lua::Call(*func, index); });
    mHandlers.push_back({func, {}, false, h});
}

void UIDropdown::AddEvent(lua::LuaFunctionPtr func, std::any data) {
    auto* d = WidgetOf(this);
    if (!d || !func) return;
    int h = d->onValueChanged.AddListener([func, data](int index) { lua::Call(*func, index, data); });
    mHandlers.push_back({func, data, true, h});
}

void UIDropdown::ShowDropItem() {
    if (auto* d = WidgetOf(this)) d->Show();
}

void UIDropdown::OnDestroy() {
    if (auto* d = WidgetOf(this))
        for (auto& h : mHandlers) d->onValueChanged.RemoveListener(h.handle);
    mHandlers.clear();
}

}  // namespace hearth
