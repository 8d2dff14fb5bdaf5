#include "boot/PreloadMediator.h"

#include "app/NotiConst.h"

namespace hearth {

PreloadMediator::PreloadMediator(PreloadView* view) : Mediator(NAME, view), mView(view) {}

std::vector<std::string> PreloadMediator::ListNotificationInterests() const {
    return {NotiConst::UPDATE_PROGRESS, NotiConst::UPDATE_FINISH};
}

void PreloadMediator::HandleNotification(const engine::mvc::Notification& notification) {
    const std::string& name = notification.GetName();
    if (name != NotiConst::UPDATE_PROGRESS && name != NotiConst::UPDATE_FINISH) return;
    if (PreloadView* view = View()) view->SetData(notification.GetBody());
}

PreloadView* PreloadMediator::View() const {
    // The framework holds a plain pointer; the weak reference says whether it is still alive.
    PreloadView* held = GetViewComponentAs<PreloadView>();
    return held && held == mView.Get() ? held : nullptr;
}

}  // namespace hearth
