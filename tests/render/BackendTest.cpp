// The GL backend itself: the window path (on SDL's offscreen video driver, so no display is
// needed) drawing and turning SDL's events into input events, and the headless path refusing
// bad sizes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>

#include "RenderFixture.h"

namespace hearth::render_test {

using engine::InputEvent;
using engine::InputEventType;
using engine::KeyCode;

class WindowBackend : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::RenderBackendOptions options;
        options.width = 64;
        options.height = 48;
        std::string error;
        backend = engine::GlRenderBackend::Create(options, error);
        ASSERT_TRUE(backend) << error;
        std::vector<InputEvent> startup;
        backend->PollEvents(startup);  // the window's own shown / focus events
    }
    std::unique_ptr<engine::GlRenderBackend> backend;
};

TEST_F(WindowBackend, DrawsAndReadsBack) {
    EXPECT_EQ(backend->Describe().rfind("window (GL vendor ", 0), 0u) << backend->Describe();
    EXPECT_FALSE(backend->IsHeadless());
    EXPECT_FALSE(backend->Version().empty());
    engine::DrawList list;
    list.clear = {0, 0, 255, 255};
    engine::RenderVertex tri[3];
    tri[0].x = 0, tri[0].y = 0;
    tri[1].x = 64, tri[1].y = 0;
    tri[2].x = 0, tri[2].y = 48;
    for (auto& v : tri) v.color = {255, 0, 0, 255};
    list.vertices.assign(tri, tri + 3);
    list.batches.push_back({0, 3});
    backend->Draw(list);
    backend->Present();
    PixelImage image;  // still the frame drawn, after it was shown
    ASSERT_TRUE(backend->ReadPixels(0, image));
    EXPECT_EQ(image.At(1, 1), (Color32{255, 0, 0, 255}));    // top-left: the triangle
    EXPECT_EQ(image.At(62, 46), (Color32{0, 0, 255, 255}));  // bottom-right: cleared
}

// A window swaps on the refreshes the quality settings ask for: the GL swap interval follows.
TEST_F(WindowBackend, SwapIntervalFollowsTheVSyncCount) {
    for (int count : {0, 1, 0}) {
        backend->SetSwapInterval(count);
        EXPECT_EQ(SDL_GL_GetSwapInterval(), count);
    }
}

struct EventCase {
    const char* name;
    std::function<std::vector<SDL_Event>()> make;
    std::vector<InputEvent> expected;  // position compared when the type is a pointer event
};

class SdlEvents : public WindowBackend, public ::testing::WithParamInterface<EventCase> {};

TEST_P(SdlEvents, BecomeInputEvents) {
    for (SDL_Event e : GetParam().make()) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<InputEvent> got;
    backend->PollEvents(got);
    const auto& want = GetParam().expected;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << i;
        EXPECT_EQ(got[i].key, want[i].key) << i;
        EXPECT_EQ(got[i].button, want[i].button) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_EQ(got[i].pointerId, want[i].pointerId) << i;
        if (want[i].type <= InputEventType::PointerUp) {
            EXPECT_FLOAT_EQ(got[i].position.x, want[i].position.x) << i;
            EXPECT_FLOAT_EQ(got[i].position.y, want[i].position.y) << i;
        }
    }
}

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}
SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
InputEvent Pointer(InputEventType t, float x, float y, int button = 0) {
    return InputEvent::Pointer(t, {x, y}, button);
}
InputEvent KeyEv(InputEventType t, KeyCode k) { return InputEvent::Key(t, k); }

INSTANTIATE_TEST_SUITE_P(
    Table, SdlEvents,
    ::testing::Values(
        // Window pixels from the top-left become pixel centres from the lower-left (48 rows).
        EventCase{"MouseButtons",
                  [] {
                      return std::vector{Mouse(SDL_MOUSEBUTTONDOWN, 10, 0, SDL_BUTTON_LEFT),
                                         Mouse(SDL_MOUSEMOTION, 20, 47, 0),
                                         Mouse(SDL_MOUSEBUTTONUP, 20, 47, SDL_BUTTON_RIGHT)};
                  },
                  {Pointer(InputEventType::PointerDown, 10.5f, 47.5f),
                   Pointer(InputEventType::PointerMove, 20.5f, 0.5f),
                   Pointer(InputEventType::PointerUp, 20.5f, 0.5f, 1)}},
        EventCase{"EveryFingerIsAPointerOfItsOwnAndSdlsMouseCopyIsDropped",
                  [] {
                      return std::vector{Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
                                         Mouse(SDL_MOUSEBUTTONDOWN, 32, 12, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                                         Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),  // a second finger
                                         Finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f),
                                         Finger(SDL_FINGERUP, 7, 0.75f, 0.5f),
                                         Finger(SDL_FINGERUP, 8, 0.1f, 0.1f)};
                  },
                  {InputEvent::Touch(InputEventType::PointerDown, {32, 36}, 0),
                   InputEvent::Touch(InputEventType::PointerDown, {6.4f, 43.2f}, 1),
                   InputEvent::Touch(InputEventType::PointerMove, {48, 24}, 0),
                   InputEvent::Touch(InputEventType::PointerUp, {48, 24}, 0),
                   InputEvent::Touch(InputEventType::PointerUp, {6.4f, 43.2f}, 1)}},
        EventCase{"SdlsFingerCopyOfTheMouseIsDropped",
                  [] {
                      return std::vector{Mouse(SDL_MOUSEBUTTONDOWN, 10, 0, SDL_BUTTON_LEFT),
                                         Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)};
                  },
                  {Pointer(InputEventType::PointerDown, 10.5f, 47.5f)}},
        EventCase{"KeysWithoutRepeatsAndBackAsEscape",
                  [] {
                      return std::vector{Key(SDL_KEYDOWN, SDLK_a),      Key(SDL_KEYDOWN, SDLK_a, 1),
                                         Key(SDL_KEYUP, SDLK_a),        Key(SDL_KEYDOWN, SDLK_AC_BACK),
                                         Key(SDL_KEYDOWN, SDLK_ESCAPE), Key(SDL_KEYDOWN, SDLK_F5),
                                         Key(SDL_KEYDOWN, SDLK_UP)};
                  },
                  {KeyEv(InputEventType::KeyDown, static_cast<KeyCode>('a')),
                   KeyEv(InputEventType::KeyUp, static_cast<KeyCode>('a')),
                   KeyEv(InputEventType::KeyDown, KeyCode::Escape), KeyEv(InputEventType::KeyDown, KeyCode::Escape),
                   KeyEv(InputEventType::KeyDown, static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + 4)),
                   KeyEv(InputEventType::KeyDown, KeyCode::UpArrow)}},
        EventCase{"TextInput",
                  [] {
                      SDL_Event e{};
                      e.type = SDL_TEXTINPUT;
                      SDL_strlcpy(e.text.text, "\xC3\xA9t\xC3\xA9", sizeof e.text.text);
                      return std::vector{e};
                  },
                  {[] {
                      InputEvent e = InputEvent::Of(InputEventType::Text);
                      e.text = "\xC3\xA9t\xC3\xA9";
                      return e;
                  }()}},
        EventCase{"WindowLifeCycle",
                  [] {
                      SDL_Event quit{};
                      quit.type = SDL_QUIT;
                      return std::vector{Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
                                         Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_FOCUS_GAINED), quit};
                  },
                  {InputEvent::Of(InputEventType::FocusLost), InputEvent::Of(InputEventType::Minimized),
                   InputEvent::Of(InputEventType::Restored), InputEvent::Of(InputEventType::FocusGained),
                   InputEvent::Of(InputEventType::Quit)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessBackend, RefusesAnEmptySurfaceAndPollsNothing) {
    engine::RenderBackendOptions options;
    options.headless = true;
    options.width = 0;
    std::string error;
    EXPECT_FALSE(engine::GlRenderBackend::Create(options, error));
    EXPECT_NE(error.find("size"), std::string::npos) << error;

    options.width = 8;
    options.height = 8;
    auto backend = engine::GlRenderBackend::Create(options, error);
    ASSERT_TRUE(backend) << error;
    EXPECT_EQ(backend->Describe().rfind("headless (GL vendor ", 0), 0u) << backend->Describe();
    EXPECT_NE(backend->Describe().find("8x8 offscreen"), std::string::npos) << backend->Describe();
    std::vector<InputEvent> events;
    backend->PollEvents(events);
    EXPECT_TRUE(events.empty());
}

}  // namespace hearth::render_test
