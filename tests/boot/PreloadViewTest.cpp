// What the preload view shows for the update controller's progress reports, through the facade.
#include <gtest/gtest.h>

#include "BootFixture.h"
#include "app/NotiConst.h"
#include "boot/PreloadMediator.h"
#include "boot/PreloadView.h"
#include "app/PreloadViewData.h"
#include "engine/Image.h"
#include "engine/NodeTemplate.h"
#include "engine/Text.h"

namespace hearth::boot_test {

struct ShowCase {
    const char* notification;
    float progress;
    const char* text;
    float fill;
};

class PreloadViewShows : public BootTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(PreloadViewShows, LabelPercentAndBar) {
    engine.Step(DT);  // boot: the view is made
    engine.Step(DT);  // the view starts
    auto mediator = std::dynamic_pointer_cast<PreloadMediator>(Facade().RetrieveMediator(PreloadMediator::NAME));
    ASSERT_NE(mediator, nullptr);
    PreloadView* view = mediator->View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsStarted());

    const ShowCase& c = GetParam();
    Facade().SendNotification(c.notification, PreloadViewData("Loading", c.progress));

    auto* text = view->GetNode()->Find("Progress/Text")->Get<engine::Text>();
    auto* bar = view->GetNode()->Find("Progress/Slider")->Get<engine::Image>();
    EXPECT_EQ(text->GetText(), c.text);
    EXPECT_FLOAT_EQ(bar->GetFillAmount(), c.fill);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreloadViewShows,
    ::testing::Values(ShowCase{NotiConst::UPDATE_PROGRESS, -1.0f, "Loading", 0.0f},
                      ShowCase{NotiConst::UPDATE_PROGRESS, 0.0f, "Loading... 0%", 0.0f},
                      ShowCase{NotiConst::UPDATE_PROGRESS, 0.456f, "Loading... 46%", 0.456f},
                      // Halves go away from zero on the value as written, not on its binary neighbour below.
                      ShowCase{NotiConst::UPDATE_PROGRESS, 0.005f, "Loading... 1%", 0.005f},
                      ShowCase{NotiConst::UPDATE_PROGRESS, 0.995f, "Loading... 100%", 0.995f},
                      ShowCase{NotiConst::UPDATE_PROGRESS, 0.265f, "Loading... 27%", 0.265f},
                      ShowCase{NotiConst::UPDATE_FINISH, 1.0f, "Loading... 100%", 1.0f}));

TEST_F(BootTest, ProgressSentBeforeTheViewStartsShowsWhenItStarts) {
    // A view made between frames, as a restart makes one, with its mediator registered.
    engine.Clear();
    auto tpl = engine::NodeTemplate::LoadBuiltin("PreloadView");
    ASSERT_NE(tpl, nullptr);
    auto* view = tpl->Instantiate()->Get<PreloadView>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Facade().RegisterMediator(std::make_shared<PreloadMediator>(view)));
    Facade().SendNotification(NotiConst::UPDATE_PROGRESS, PreloadViewData("Checking", 0.1f));
    Facade().SendNotification(NotiConst::UPDATE_PROGRESS, PreloadViewData("Downloading", 0.25f));
    auto* text = view->GetNode()->Find("Progress/Text")->Get<engine::Text>();
    EXPECT_EQ(text->GetText(), "Loading");  // the template's own text: nothing committed before start

    engine.Step(DT);
    EXPECT_EQ(text->GetText(), "Downloading... 25%");
}

TEST_F(BootTest, MediatorOfADestroyedViewIgnoresProgress) {
    engine.Step(DT);
    auto mediator = std::dynamic_pointer_cast<PreloadMediator>(Facade().RetrieveMediator(PreloadMediator::NAME));
    mediator->View()->GetNode()->Destroy();
    engine.Step(DT);
    EXPECT_EQ(mediator->View(), nullptr);
    Facade().SendNotification(NotiConst::UPDATE_PROGRESS, PreloadViewData("Loading", 0.5f));  // no crash
}

}  // namespace hearth::boot_test
