/*
 * Drives the button, text skin and toggle widgets through pointer events, the back key and a
 * drawing to a PNG, on a screen of 800 by 400 pixels. The fixtures install hooks that give the
 * widgets the app object and the back-button list, and they register skins as engine resources.
 * Widgets are built on inactive objects and activated last, so they wake with their fields set.
 * The tests then send input, step frames by chosen times where an animation matters, and read the
 * resulting scale, colour, recorder entries or pixels.
 */
#include "client/foundation/flexible_ui.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "client/foundation/flexible_ui_toggle.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "platform/engine/canvas.h"
#include "platform/engine/canvas_drawing.h"
#include "platform/engine/recorder.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui_layout.h"

namespace ht::test {
namespace {

using UITools::FlexibleUIButton;
using UITools::FlexibleUIText;

class WidgetKitTest : public ClientTest {
 protected:
  WidgetKitTest() {
    // This replaces the engine the base constructor made, so the objects, resources and canvas
    // below must be created after it.
    Start(Phone(4096, 800, 400));
    GameObject* app = GameObject::Create("GameManager");
    app->AddComponent<UpdateManager>();
    appObject = app;
    AppPhaseSource::appObject = [this] { return appObject; };
    // The widgets change backList and backCurrent through this hook, and the back key test reads
    // the two fields directly.
    AppPhaseSource::backKeyButtons = [this] { return std::optional<BackKeyButtons>(BackKeyButtons{backList, backCurrent}); };
    RegisterWidgetKitResources(Engine::Current().resources());
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<RectTransform>();
    canvas = c->AddComponent<Canvas>();
  }
  ~WidgetKitTest() override {
    // The engine goes first, while the hooks and this class's fields still exist, because widgets
    // may use the back-button list as they shut down. Leaving it to the base destructor would be
    // too late, as these fields are gone by then.
    engine.reset();
    AppPhaseSource::appObject = nullptr;
    AppPhaseSource::backKeyButtons = nullptr;
  }
  FlexibleUIButton* MakeButton(const char* name, Vector2 center, std::function<void(FlexibleUIButton&)> setUp = {}) {
    GameObject* o = GameObject::Create(name, &canvas->transform());
    // Inactive until setUp has run, so that settings such as handleByBackButton are in place when
    // the button wakes.
    o->SetActive(false);
    auto* r = o->AddComponent<RectTransform>();
    // With both anchors in the lower left corner, anchoredPosition is the button's centre in the
    // same pixels the pointer events use. A centre of {200, 200} with a size of 100 by 50 covers
    // 150..250 by 175..225.
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = center;
    r->sizeDelta = {100, 50};
    o->AddComponent<Image>()->color = {0.2f, 0.4f, 0.8f, 1};
    auto* b = o->AddComponent<FlexibleUIButton>();
    if (setUp) setUp(*b);
    o->SetActive(true);
    return b;
  }

  GameObject* appObject;
  std::vector<Object*> backList;
  Object* backCurrent = nullptr;
  Canvas* canvas;
};

TEST_F(WidgetKitTest, PressScalesToNinetyPercentAndBackInATenthOfASecond) {
  struct Case {
    bool interactable;
    float afterDown, afterUp;
    int events;
    int sounds;
  };
  for (Case c : {Case{true, 0.9f, 1.0f, 3, 1}, Case{false, 1.0f, 1.0f, 0, 0}}) {
    SCOPED_TRACE(c.interactable);
    std::vector<std::string> seen;
    FlexibleUIButton* b = MakeButton("Play", {200, 200}, [&](FlexibleUIButton& button) {
      button.interactable = c.interactable;
      button.OnPointerDownEvent().Add([&] { seen.push_back("down"); });
      button.OnPointerUpEvent().Add([&] { seen.push_back("up"); });
      button.OnClickEvent().Add([&] { seen.push_back("click"); });
    });
    // Both cases run on one engine and share its recorder. Without clearing it, the second case
    // would count the first one's sound.
    Engine::Current().recorder().Clear();
    EventSystem::Current().PointerDown({200, 200});
    Frame(0.05);
    if (c.interactable) {
      EXPECT_LT(b->transform().localScale().x, 1.0f);
      EXPECT_GT(b->transform().localScale().x, 0.9f);
    }
    // 0.05 + 0.06 = 0.11 seconds is just past the tenth of a second the press takes, so the scale
    // has reached its end value.
    Frame(0.06);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, c.afterDown);
    EXPECT_FLOAT_EQ(b->transform().localScale().z, 1.0f);
    EventSystem::Current().PointerUp({200, 200});
    Frame(0.11);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, c.afterUp);
    EXPECT_EQ(static_cast<int>(seen.size()), c.events);
    if (c.events == 3) EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_EQ(Engine::Current().recorder().Count("sound", "PostEvent", "UI_ButtonMain"), c.sounds);
    if (c.sounds == 1) EXPECT_EQ(Engine::Current().recorder().Find("sound")[0].target, "GameManager");
    // The next case puts its button at the same point, so this one is removed and a frame run
    // first. Its handlers also refer to seen, which ends with this iteration.
    Object::Destroy(b->gameObject());
    Frame();
  }
}

TEST_F(WidgetKitTest, APressOnADestroyedButtonIsDroppedAndAnotherPressStopsTheFirst) {
  FlexibleUIButton* a = MakeButton("A", {100, 100});
  FlexibleUIButton* b = MakeButton("B", {300, 100});
  EventSystem::Current().PointerDown({100, 100});
  Frame(0.05);
  EventSystem::Current().PointerUp({500, 500});  // released elsewhere: animates back
  // No frame runs between A's release and this press, so the way back to 1 never moves A. It reads
  // exactly 0.9 although its press had run only 0.05 of the 0.1 seconds.
  EventSystem::Current().PointerDown({300, 100});
  Frame(0.05);
  EXPECT_FLOAT_EQ(a->transform().localScale().x, 0.9f) << "B's press stopped A's animation where it was set";
  Object::Destroy(b->gameObject());
  Frame(0.2);  // B's pending tween is gone with it, nothing touches the destroyed object
  EXPECT_FALSE(Tweens::IsTweening("buttonTween"));
}

TEST_F(WidgetKitTest, TheBackKeyClicksTheLatestEnabledBackButton) {
  int first = 0, second = 0;
  FlexibleUIButton* a = MakeButton("Close", {100, 100}, [&](FlexibleUIButton& b) {
    b.handleByBackButton = true;
    b.OnClickEvent().Add([&] { ++first; });
  });
  FlexibleUIButton* b = MakeButton("Back", {300, 100}, [&](FlexibleUIButton& button) {
    button.handleByBackButton = true;
    button.OnClickEvent().Add([&] { ++second; });
  });
  // Made last but without handleByBackButton, so it must not become the button the back key
  // clicks.
  MakeButton("Other", {500, 100});
  auto back = [&] {
    Input::ReleaseKey(KeyCode::Escape);
    Frame();
  };
  back();
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(0, 1));
  EXPECT_EQ(Engine::Current().recorder().Count("sound", "PostEvent"), 0) << "the back key makes no click sound";
  b->gameObject()->SetActive(false);
  EXPECT_EQ(backCurrent, static_cast<Object*>(a));
  back();
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 1));
  a->interactable = false;
  back();
  EXPECT_EQ(first, 1);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(backCurrent, nullptr);
  EXPECT_TRUE(backList.empty());
}

TEST_F(WidgetKitTest, SkinsApplyOnlyWhereAStyleAndAnEntryMatch) {
  auto round = std::make_shared<Sprite>(Sprite{.name = "ButtonRound", .texture = nullptr});
  FlexibleUIData skin;
  skin.flexibleUIButtons = {{"round", FlexibleUIData::BUTTON_TYPES::Round, false,
                             {{UITools::ButtonMode::Cancel, round, Image::Type::Sliced}}}};
  skin.flexibleUIText = {{"body", FlexibleUIData::TEXT_TYPES::Body, "Lato", FontStyle::Bold, 20, 0, {1, 0, 0, 1}, false, false, nullptr},
                         {"body2", FlexibleUIData::TEXT_TYPES::Body, "Lato", FontStyle::Normal, 24, 0, {0, 1, 0, 1}, false, false, nullptr}};
  Engine::Current().resources().RegisterData("FlexibleUIData", skin);

  struct Case {
    FlexibleUIData::BUTTON_TYPES type;
    UITools::ButtonMode mode;
    bool enabled;
    const Sprite* sprite;
    const char* selected;
  };
  // Only Round with Cancel has a sprite in the skin. Rectangle has no entry and Round with Default
  // has no matching mode, yet both get their image switched on, without a sprite. None leaves the
  // image as it was.
  for (Case c : {Case{FlexibleUIData::BUTTON_TYPES::None, UITools::ButtonMode::Cancel, false, nullptr, "None"},
                 {FlexibleUIData::BUTTON_TYPES::Rectangle, UITools::ButtonMode::Cancel, true, nullptr, "Rectangle"},
                 {FlexibleUIData::BUTTON_TYPES::Round, UITools::ButtonMode::Default, true, nullptr, "Round"},
                 {FlexibleUIData::BUTTON_TYPES::Round, UITools::ButtonMode::Cancel, true, round.get(), "Round"}}) {
    FlexibleUIButton* b = MakeButton("Skinned", {100, 100});
    // Switched off first, so that the check below can tell whether the skin pass touched the
    // image.
    b->image->SetEnabled(false);
    b->buttonTypes = c.type;
    b->buttonMode = c.mode;
    b->OnSkinUI();
    EXPECT_EQ(b->buttonType.enumSelected, c.selected);
    EXPECT_EQ(b->image->enabled(), c.enabled);
    EXPECT_EQ(b->image->sprite.get(), c.sprite);
  }

  GameObject* o = GameObject::Create("Label", &canvas->transform());
  o->SetActive(false);
  auto* text = o->AddComponent<Text>();
  text->text = "hELLO wORLD";
  auto* flexible = o->AddComponent<FlexibleUIText>();
  flexible->modifier = TermModification::ToUpperFirst;
  o->SetActive(true);
  EXPECT_EQ(text->text, "hELLO wORLD") << "texts keep their authored look at run time";
  // ToUpperFirst also lowers the remaining letters, so hELLO wORLD becomes Hello world. Both Body
  // entries match, and the later one's size 24 and green are what remain.
  flexible->OnSkinUI();
  EXPECT_EQ(text->text, "Hello world");
  EXPECT_EQ(text->fontSize, 24) << "the last matching entry wins";
  EXPECT_EQ(text->color, (Color{0, 1, 0, 1}));

  struct Mod {
    TermModification modifier;
    const char* in;
    const char* out;
  };
  for (Mod m : {Mod{TermModification::ToUpper, "Play now", "PLAY NOW"}, {TermModification::ToLower, "Play NOW", "play now"},
                {TermModification::ToUpperFirst, "pLAY NOW", "Play now"}, {TermModification::ToTitle, "play nOW", "Play Now"},
                {TermModification::DontModify, "pLaY", "pLaY"}, {TermModification::ToUpperFirst, "", ""}})
    EXPECT_EQ(FlexibleUIText::ModifyText(m.in, m.modifier), m.out) << m.in;
}

class ToggleTest : public WidgetKitTest {
 protected:
  FlexibleUIToggle* MakeGroup(int32_t quantity, const char* style) {
    GameObject* o = GameObject::Create("Toggles", &canvas->transform());
    o->SetActive(false);
    auto* r = o->AddComponent<RectTransform>();
    r->anchoredPosition = {0, 0};
    r->sizeDelta = {400, 60};
    auto* t = o->AddComponent<FlexibleUIToggle>();
    t->toggleQuantity = quantity;
    t->toggleSize = {100, 40};
    t->toggleSpace = 20;
    t->toggleType.enumSelected = style;
    o->SetActive(true);
    return t;
  }
  // Has to run before MakeGroup, because a group takes its style as it wakes and the tests do not
  // ask for it again. The two styles differ only in name and alphaAlwaysActive, so a different
  // look comes from that flag.
  void RegisterSkin() {
    FlexibleUIData skin;
    FlexibleUIData::FlexibleToggleData tabs;
    tabs.name = "Tabs";
    tabs.toggleSelectedColor = {1, 0, 0, 1};
    tabs.toggleUnSelectedColor = {0, 0, 1, 1};
    tabs.toggleSprite = std::make_shared<Sprite>(Sprite{.name = "Tab", .texture = nullptr});
    FlexibleUIData::FlexibleToggleData opaque = tabs;
    opaque.name = "Opaque";
    opaque.alphaAlwaysActive = true;
    skin.flexibleUIToggles = {tabs, opaque};
    Engine::Current().resources().RegisterData("FlexibleUIData", skin);
  }
};

TEST_F(ToggleTest, AGroupBuildsFiveButtonsAndCentresTheShownOnes) {
  RegisterSkin();
  FlexibleUIToggle* group = MakeGroup(3, "Tabs");
  ASSERT_EQ(group->_totalToggleList.size(), 5u);
  ASSERT_EQ(group->_currentToggleList.size(), 3u);
  std::vector<float> xs;
  for (size_t i = 0; i < 5; ++i) {
    GameObject* o = group->_totalToggleList[i]->gameObject();
    EXPECT_EQ(o->activeSelf(), i < 3) << i;
    EXPECT_EQ(group->_currentToggleList.size() > i ? group->_currentToggleList[i] : nullptr,
              i < 3 ? group->_totalToggleList[i] : nullptr);
    if (i < 3) xs.push_back(o->GetComponent<RectTransform>()->anchoredPosition.x);
  }
  // One step is 100 + 20 = 120 pixels, and three toggles centred on 0 stand at -120, 0 and 120.
  // The two inactive ones take no room.
  EXPECT_EQ(xs, (std::vector<float>{-120, 0, 120}));
  EXPECT_EQ(group->_totalToggleList[0]->transform().parent()->gameObject()->name, "TogglesContainer");
}

TEST_F(ToggleTest, SelectingRecoloursAndReportsOnlyChanges) {
  RegisterSkin();
  FlexibleUIToggle* group = MakeGroup(3, "Tabs");
  std::vector<int32_t> changes;
  group->OnToggleChangeEvent().Add([&](int32_t i) { changes.push_back(i); });
  auto colour = [&](int i) { return group->_currentToggleList[i]->image->color; };
  EXPECT_EQ(colour(0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(colour(1), (Color{0, 0, 1, 0})) << "unselected toggles are transparent";
  EXPECT_EQ(group->_currentToggleList[1]->image->sprite->name, "Tab");

  // No frame has run since the group was built, so the layout is brought up to date by hand before
  // a screen position is read.
  Canvas::ForceUpdateCanvases();
  const Rect second = group->_currentToggleList[1]->gameObject()->GetComponent<RectTransform>()->ScreenRect();
  const Vector2 centre{second.x + second.width / 2, second.y + second.height / 2};
  // Toggle 1 is fully transparent at this moment and must still take the tap.
  EventSystem::Current().Tap(centre);
  EXPECT_EQ(changes, (std::vector<int32_t>{1}));
  EventSystem::Current().Tap(centre);
  EXPECT_EQ(changes, (std::vector<int32_t>{1})) << "the selected toggle again: nothing";
  EXPECT_EQ(colour(1), (Color{1, 0, 0, 1}));
  // Selecting from code recolours as a tap does but is not reported, so changes keeps its single
  // entry.
  group->SetCurrentToggle(2);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(colour(2), (Color{1, 0, 0, 1}));
  EXPECT_EQ(colour(1).a, 0);

  FlexibleUIToggle* opaque = MakeGroup(2, "Opaque");
  EXPECT_EQ(opaque->_currentToggleList[1]->image->color, (Color{0, 0, 1, 1}));
  for (const char* style : {"None", "Unknown"}) {
    FlexibleUIToggle* plain = MakeGroup(2, style);
    EXPECT_EQ(plain->_currentToggleList[1]->image->color, Color::White()) << style;
    EXPECT_EQ(plain->_currentToggleList[1]->image->sprite, nullptr);
  }
}

TEST_F(ToggleTest, ASmallScreenOfWidgetsDrawnToAPng) {
  RegisterSkin();
  GameObject* background = GameObject::Create("Background", &canvas->transform());
  background->AddComponent<RectTransform>()->Stretch();
  background->AddComponent<Image>()->color = {0, 0, 0, 1};
  FlexibleUIToggle* group = MakeGroup(3, "Tabs");
  // The group's centre lies 100 above the middle of the canvas, at (400, 300), so its tabs are
  // centred at x = 280, 400 and 520.
  group->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {0, 100};
  FlexibleUIButton* play = MakeButton("Play", {400, 100});
  play->image->color = {0, 1, 0, 1};
  GameObject* window = GameObject::Create("Window", &canvas->transform());
  auto* wr = window->AddComponent<RectTransform>();
  wr->anchorMin = wr->anchorMax = {0, 0};
  wr->pivot = {0, 0};
  wr->anchoredPosition = {0, 0};
  wr->sizeDelta = {100, 100};
  window->AddComponent<RectMask2D>();
  GameObject* spill = GameObject::Create("Spill", &window->transform());
  auto* sr = spill->AddComponent<RectTransform>();
  // Centred in the window at (50, 50), this spans -150 to 250 each way. Without the mask it would
  // also colour the pixel at (150, 50).
  sr->sizeDelta = {400, 400};
  spill->AddComponent<Image>()->color = {1, 1, 0, 1};
  // The background now covers x = 400 to 800. To the left of that an undrawn pixel stays fully
  // clear, which sets it apart from opaque black.
  background->GetComponent<RectTransform>()->anchorMin = {0.5f, 0};  // the left half stays uncovered

  auto file = dataDir / "widgets.png";
  ASSERT_TRUE(CanvasDrawing::SavePng(file));
  cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
  // Cairo reports a width of 0 for a file it could not load, so this check also stops the test
  // before missing pixel data is read.
  ASSERT_EQ(cairo_image_surface_get_width(png), 800);
  ASSERT_EQ(cairo_image_surface_get_height(png), 400);
  const unsigned char* data = cairo_image_surface_get_data(png);
  auto pixel = [&](int x, int y) {
    // y counts up from the bottom as in the UI, while the image's rows run down from the top, so y
    // = 50 is row 349. The stride is in bytes and is added before the cast; x then counts whole
    // 32-bit pixels, alpha in the highest byte, then red, green and blue.
    return *(reinterpret_cast<const uint32_t*>(data + (399 - y) * cairo_image_surface_get_stride(png)) + x);
  };
  EXPECT_EQ(pixel(430, 110), 0xff00ff00u) << "the play button's green near its centre";
  EXPECT_EQ(pixel(280, 300), 0xffff0000u) << "the selected tab";
  EXPECT_EQ(pixel(520, 300), 0xff000000u) << "an unselected tab is transparent over the background";
  EXPECT_EQ(pixel(50, 50), 0xffffff00u) << "inside the mask";
  EXPECT_EQ(pixel(150, 50), 0x00000000u) << "masked out: left clear";
  cairo_surface_destroy(png);
}

}  // namespace
}  // namespace ht::test
