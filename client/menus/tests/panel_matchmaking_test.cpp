// The lobby in a private room of the multiplayer service in-process, with a plain service
// client as the other member: its sounds, the emote picker (stickers only, sent to the
// whole room, the button cooling down), the floating emotes a member's event brings
// (an index that names no sticker shows nothing) and the gated settings button.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/foundation/app_phase.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_emotes_matchmaking.h"
#include "client/menus/panel_matchmaking.h"
#include "client/menus/panel_registry.h"
#include "client/online/flow/menu_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/online/room_protocol.h"
#include "client/online/tests/room_fixture.h"
#include "client/profile/game_info_manager.h"
#include "platform/engine/localisation.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"
#include "platform/engine/camera.h"
#include "platform/engine/resources.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/device/analytics_service.h"

namespace ht::test {
namespace {

// Both ids have two digits because the fixture builds resource keys by putting "00" in front: 40
// becomes item/EmojiInfo0040.
constexpr int32_t kSticker = 40, kDance = 41;

// Fixture that joins a real director, menu director and lobby panel to the in-process service. The
// base fixture supplies the engine, the root object and the other member; this one adds the two
// catalogue items, the panels and static hooks that record touches or supply slots. Tests normally
// start from EnterPrivateLobby and then advance frames or steps until an effect shows.
class LobbyTest : public DirectorRoomTest {
 protected:
  LobbyTest() {
    Localisation::Current().LoadDefault();
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    root->AddComponent<GameManager>();
    // One sticker and one dance, in the catalogue and as emote assets.
    GameInfoManager::instance();
    // Each item goes in twice under the same id and type: as a catalogue entry and as the emote
    // resource that carries its icon.
    for (auto [id, type] : {std::pair{kSticker, GameInfoData::ItemType::Emotes}, {kDance, GameInfoData::ItemType::Dances}}) {
      GameInfoData::Item item;
      item.idItem = id;
      item.type = type;
      GameInfoManager::data().listItems.push_back(item);
      engine->resources().RegisterData(
          "item/EmojiInfo00" + std::to_string(id),
          nlohmann::json{{"id", "00" + std::to_string(id)}, {"emojiType", int(type)}, {"icon", "icon00" + std::to_string(id)}});
    }
    MakeDirector();
    GameObject::Create("MenuDirector")->AddComponent<MenuDirector>();
    canvas = menu_widgets::MakeCanvas(nullptr, "FrontMenu", 50);
    auto on = [this] { return canvas; };
    registry.Add<PanelMatchmaking>(PanelMatchmaking::kPanel, on, PanelRegistry::Options::Screen("lobby").Guarded());
    registry.Add<PanelEmotesMatchmaking>(PanelEmotesMatchmaking::kPanel, on);
    // The three slots cover the three cases of the picker: an item that can be sent, one that
    // can't, and an empty slot.
    PanelEmotes::equippedEmotes = [] { return std::vector<int32_t>{kSticker, kDance, -1}; };
    UiTouchReport::sink = [this](const std::string& e) { reported.push_back(e); };
    appObject = GameObject::Create("App");
    AppPhaseSource::appObject = [this] { return appObject; };
  }
  // The hooks are static and some capture this, so they are cleared before the fixture's members
  // go.
  ~LobbyTest() override {
    registry.Clear();
    PanelEmotes::equippedEmotes = nullptr;
    UiTouchReport::sink = nullptr;
    AppPhaseSource::appObject = nullptr;
  }

  // This client creates private room KXPA and the other member joins it.
  PanelMatchmaking* EnterPrivateLobby() {
    // The mode, room name and master flag are set before EnterConnect, so that the connection
    // starts out as the creator of this room. A failed step returns null because gtest's ASSERT
    // macros work only in functions returning void; callers assert on the result instead.
    NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
    director->privateGameID = "KXPA";
    director->isMasterPrivateGame = true;
    auto* lobby = registry.Instance<PanelMatchmaking>(PanelMatchmaking::kPanel);
    if (lobby == nullptr) return nullptr;
    lobby->ShowMatchmaking(PanelMatchmaking::MatchmakingType::Private);
    director->EnterConnect();
    if (!RunUntil([&] { return director->currentState == NetworkDirector::States::Room; })) return nullptr;
    // The other member joins only once this client is in the room, since the room has to exist
    // first. The wait on slot 1 then makes sure that the tests start with both members on show.
    OtherJoins("KXPA");
    if (!RunUntil([&] { return !lobby->Slot(1).empty(); })) return nullptr;
    return lobby;
  }
  void Frame() { engine->RunFrame(1.0 / 60.0); }
  // The recorder's count is cumulative, so tests that care about one action take a count before it
  // and compare the difference.
  int Sounds(std::string_view event) const { return engine->recorder().Count("sound", "PostEvent", event); }
  // Null is a meaningful answer here: a dimmed or cooling button isn't found, and the tests use
  // that to check that it takes no touch.
  Button* Widget(const std::string& path) const { return registry.FindButton(path); }

  GameObject* canvas = nullptr;
  GameObject* appObject = nullptr;
  PanelRegistry& registry = PanelRegistry::Get();
  std::vector<std::string> reported;
};

TEST_F(LobbyTest, ItsMusicPlaysOnShowAndEachChangeOfThePlayersCountSoundsOnce) {
  PanelMatchmaking* lobby = EnterPrivateLobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(Sounds("MusicMatchmaking"), 1);
  // The count so far is kept as a baseline because the lobby may have sounded more than once while
  // filling. Only the single step caused by the departure is checked exactly.
  const int joined = Sounds("UI_NewPlayer");
  EXPECT_GE(joined, 1) << "the other member's arrival";
  other->client.OpLeaveRoom(false);
  ASSERT_TRUE(RunUntil([&] { return lobby->Slot(1).empty(); }));
  EXPECT_EQ(Sounds("UI_NewPlayer"), joined + 1) << "a member leaving changes the count too";
}

TEST_F(LobbyTest, ThePickerSendsOnlyStickersToTheRoomAndTheButtonCoolsDownForASecond) {
  PanelMatchmaking* lobby = EnterPrivateLobby();
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->OpenEmotes());
  auto* picker = registry.Instance<PanelEmotesMatchmaking>(PanelEmotesMatchmaking::kPanel, false);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(registry.Shown(PanelEmotesMatchmaking::kPanel));
  ASSERT_EQ(picker->emotesButtons.size(), size_t(PanelEmotesMatchmaking::kSlots));
  // The sticker can be sent; the dance shows dimmed and takes no touch; no slot, no button.
  EXPECT_TRUE(picker->emotesButtons[0].button->interactable);
  EXPECT_FALSE(picker->emotesButtons[1].button->interactable);
  EXPECT_TRUE(picker->emotesButtons[1].button->gameObject()->activeSelf());
  EXPECT_FALSE(picker->emotesButtons[2].button->gameObject()->activeSelf());
  EXPECT_EQ(Widget("PanelEmotesMatchmaking/Window/Emote1"), nullptr) << "a dimmed slot is not touchable";
  // The line is looked up by path on each call, so the same check serves both the filled picker
  // here and the empty one at the end.
  auto emptyLineShown = [&] { return picker->gameObject()->transform().Find("Window/Empty")->gameObject()->activeSelf(); };
  EXPECT_FALSE(emptyLineShown());

  picker->PlayEmote(kDance);  // a dance reaching the picker anyway is not sent
  // A condition that is never true turns RunUntil into a fixed wait, here 30 steps. It gives a
  // wrongly sent event time to reach the other member before the count of zero is trusted.
  RunUntil([] { return false; }, 30);
  EXPECT_EQ(std::count(other->codes.begin(), other->codes.end(), uint8_t(room::NetEventCode::Emoji)), 0);

  ASSERT_NE(Widget("PanelEmotesMatchmaking/Window/Emote0"), nullptr);
  Widget("PanelEmotesMatchmaking/Window/Emote0")->onClick.Invoke();
  EXPECT_FALSE(registry.Shown(PanelEmotesMatchmaking::kPanel)) << "the picker hides";
  EXPECT_NE(std::find(reported.begin(), reported.end(), "EMOTE"), reported.end());
  ASSERT_TRUE(RunUntil([&] {
    return std::count(other->codes.begin(), other->codes.end(), uint8_t(room::NetEventCode::Emoji)) == 1;
  })) << "the room's other member gets the emote";
  // Sent to the whole room, this lobby shows it too.
  ASSERT_TRUE(RunUntil([&] { return lobby->FloatingEmotes() == 1; }));
  EXPECT_EQ(Sounds("Emote"), 1);

  // Cooling down: the button takes no touch and the picker does not open, for one second.
  EXPECT_EQ(Widget("PanelMatchmaking/ButtonEmoji"), nullptr);
  EXPECT_FALSE(lobby->OpenEmotes());
  // At 60 steps a second, 50 steps are about 0.83 s, still inside the cooldown, and the 20 that
  // follow bring it to about 1.17 s, past it. Steps used by the waits since the press come on top
  // of the 50, so those waits have to stay short.
  RunUntil([] { return false; }, 50);
  EXPECT_FALSE(lobby->OpenEmotes());
  RunUntil([] { return false; }, 20);
  EXPECT_NE(Widget("PanelMatchmaking/ButtonEmoji"), nullptr);
  // With nothing equipped the picker says so.
  PanelEmotes::equippedEmotes = [] { return std::vector<int32_t>{-1, -1, -1}; };
  EXPECT_TRUE(lobby->OpenEmotes());
  EXPECT_TRUE(emptyLineShown());
}

TEST_F(LobbyTest, AFloatingEmoteFromAMemberShowsOnlyForAStickerOfTheCatalogue) {
  PanelMatchmaking* lobby = EnterPrivateLobby();
  ASSERT_NE(lobby, nullptr);
  const int before = Sounds("Emote");
  // Three ways to be no sticker: an item of the wrong type, an id absent from the catalogue
  // entries added here, and a negative number.
  for (int32_t id : {kDance, 9999, -7}) {
    ASSERT_TRUE(other->client.OpRaiseEvent(uint8_t(room::NetEventCode::Emoji), room::WriteParams({id}),
                                           mp::ReceiverGroup::Others));
    // The log line proves that the event was received. Without this wait, zero floating emotes
    // could just mean that it was still on its way.
    ASSERT_TRUE(RunUntil([&] { return Logged("Recibido Emoji: " + std::to_string(id)); }));
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(lobby->FloatingEmotes(), 0) << "item " << id;
  }
  EXPECT_EQ(Sounds("Emote"), before);
  ASSERT_TRUE(other->client.OpRaiseEvent(uint8_t(room::NetEventCode::Emoji), room::WriteParams({kSticker}),
                                         mp::ReceiverGroup::Others));
  ASSERT_TRUE(RunUntil([&] { return lobby->FloatingEmotes() == 1; }));
  EXPECT_EQ(Sounds("Emote"), before + 1);
  // It floats up and goes.
  ASSERT_TRUE(RunUntil([&] { return lobby->FloatingEmotes() == 0; }, 200));
}

TEST_F(LobbyTest, TheSettingsButtonIsReportedOnlyOnceGuardedScreensMayOpenAgain) {
  PanelMatchmaking* lobby = EnterPrivateLobby();
  ASSERT_NE(lobby, nullptr);
  // The lobby was just made: guarded screens wait a second.
  MenuDirector::instance->BlockPanels();
  // The method is called directly, so the refusal is tested in the handler itself and not through
  // the button's state.
  lobby->ButtonSettings();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "OPTIONS"), 0);
  // 70 steps are about 1.17 s, a little more than the second that guarded screens wait.
  RunUntil([] { return false; }, 70);
  ASSERT_NE(Widget("PanelMatchmaking/ButtonSettings"), nullptr);
  Widget("PanelMatchmaking/ButtonSettings")->onClick.Invoke();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "OPTIONS"), 1);
}

TEST_F(LobbyTest, OnlyAPublicLobbyReportsTheSearchAndATipChangeFadesBackToTheLastTipAsked) {
  auto* lobby = registry.Instance<PanelMatchmaking>(PanelMatchmaking::kPanel);
  ASSERT_NE(lobby, nullptr);
  auto searches = [] {
    std::vector<std::string> types;
    for (const auto& e : AnalyticsService::Shared().Events())
      if (e.name == "start_matchmaking") types.push_back(e.Text("game_type"));
    return types;
  };
  // The analytics service is shared and may already hold searches, so the test counts only what is
  // added from here.
  const size_t before = searches().size();
  lobby->ShowMatchmaking(PanelMatchmaking::MatchmakingType::Private);
  EXPECT_EQ(searches().size(), before) << "a private room is no search";
  lobby->ShowMatchmaking(PanelMatchmaking::MatchmakingType::Public);
  ASSERT_EQ(searches().size(), before + 1);
  EXPECT_EQ(searches().back(), "Solo");

  const Text* tip = registry.Instance<PanelMatchmaking>(PanelMatchmaking::kPanel, false)
                        ->gameObject()->transform().Find("Advice/Text")->gameObject()->GetComponent<Text>();
  ASSERT_NE(tip, nullptr);
  // Half a second lets the first tip finish appearing, so that first holds a settled text at full
  // opacity.
  for (int i = 0; i < 30; ++i) Frame();
  const std::string first = tip->text;
  EXPECT_FALSE(first.empty());
  EXPECT_FLOAT_EQ(tip->color.a, 1.0f);
  // Next, and next again while the first change still fades out: the second one is shown.
  lobby->NextAdvice();
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_LT(tip->color.a, 1.0f);
  EXPECT_EQ(tip->text, first) << "the old tip fades before it changes";
  // These three calls all land during the fade started above. Counted from the first tip the
  // requests go +1, then +2, +1, +2, so the tip finally shown is two further on and must differ
  // from the first.
  lobby->NextAdvice();
  lobby->PreviousAdvice();
  lobby->NextAdvice();
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(tip->color.a, 1.0f);
  EXPECT_NE(tip->text, first);
  // Two steps back undo the net two forward, which is why the very first text has to return.
  lobby->PreviousAdvice();
  lobby->PreviousAdvice();
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(tip->text, first);
  EXPECT_FLOAT_EQ(tip->color.a, 1.0f);
}

TEST_F(LobbyTest, TheCameraMovesToTheKidWhileTheLobbyOpensAndBackFasterFromWhereItStands) {
  LobbyCameraRig* rig = LobbyCameraRig::Build(root->transform());
  auto* lobby = registry.Instance<PanelMatchmaking>(PanelMatchmaking::kPanel);
  ASSERT_NE(lobby, nullptr);
  // The end points are read before the lobby is shown, because the move changes the matchmaking
  // camera and the horror model, and later checks need the places they started from.
  const Vector3 from = rig->charactersCam->transform().position(), to = rig->targetCam->transform().position();
  const Vector3 horrorFrom = rig->geoHorror->position(), hide = rig->posHorrorHide->position();
  auto near = [](Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 0.02f; };
  // Runs the move to its end and returns the frames it took. The limit of 600 frames, ten seconds,
  // makes a move that never ends fail the checks below instead of hanging the test.
  auto frames = [&] {
    int n = 0;
    while (lobby->CamTransitionRunning() && n < 600) Frame(), ++n;
    return n;
  };
  lobby->ShowMatchmaking(PanelMatchmaking::MatchmakingType::Private);
  for (int i = 0; i < 30; ++i) Frame();
  // Half way in time; the last frame placed everything by the progress before its step.
  EXPECT_NEAR(lobby->transitionTime, 0.5f, 0.02f);
  // The curve is evaluated one frame back, at about 0.483 when transitionTime is 0.5, because the
  // objects were placed before the time was advanced. Using the current time would compare them
  // with a position they haven't reached.
  const float t = lobby->camMovementCurve.Evaluate(lobby->transitionTime - 1.0f / 60);
  EXPECT_NEAR(t, 0.5f, 0.05f) << "the ease is symmetric";
  EXPECT_TRUE(near(rig->matchmakingCam->transform().position(), Vector3::Lerp(from, to, t)));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Transition"), t);
  EXPECT_TRUE(near(rig->modelHorror->position(), Vector3::Lerp(horrorFrom, hide, t)));
  frames();
  EXPECT_FLOAT_EQ(lobby->transitionTime, 1.0f);
  EXPECT_TRUE(near(rig->matchmakingCam->transform().position(), to)) << "the kid's neck is 0 without a profile";
  EXPECT_FLOAT_EQ(rig->matchmakingCam->fieldOfView, rig->targetCam->fieldOfView);
  EXPECT_TRUE(near(rig->modelHorror->position(), hide));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Transition"), 1.0f);

  // Opened anew and left 0.4 s in: it goes back from there at 1.5 times the speed.
  lobby->ShowMatchmaking(PanelMatchmaking::MatchmakingType::Private);
  // 24 frames are 0.4 s. The previous move ended at 1, so reading about 0.4 here also shows that a
  // new opening starts again from 0.
  for (int i = 0; i < 24; ++i) Frame();
  const float stood = lobby->transitionTime;
  EXPECT_NEAR(stood, 0.4f, 0.02f);
  lobby->Hide();
  const int back = frames();
  // With stood at 0.4 this is (0.4 + 0.1) / 1.5 * 60, or 20 frames, with two either way allowed.
  // Going back at the opening speed would take 30 by the same sum and fail.
  EXPECT_NEAR(back, (stood + 0.1f) / LobbyCameraMove::kBackSpeed * 60, 2);
  // The time must end on exactly 0, so that the camera, its field of view, the model and the
  // shader value all return to where they began, with no remainder from the last frame's step.
  EXPECT_FLOAT_EQ(lobby->transitionTime, 0.0f);
  EXPECT_TRUE(near(rig->matchmakingCam->transform().position(), from));
  EXPECT_FLOAT_EQ(rig->matchmakingCam->fieldOfView, rig->charactersCam->fieldOfView);
  EXPECT_TRUE(near(rig->modelHorror->position(), horrorFrom));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Transition"), 0.0f);
}

}  // namespace
}  // namespace ht::test
