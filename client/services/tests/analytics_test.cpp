/*
 * Calls the analytics manager, its parameter store and the analytics service, then reads the
 * events back from the service's memory. Those three are shared by the whole process, so the
 * fixture resets them before a test and lets hooks keep the reported step and the season in its
 * own members, which a test sets to play an earlier installation. The last three tests send to the
 * service directly and check its file output, its limit on kept events and its reuse of their
 * room.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "client/foundation/game_settings.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/services/analytics_manager.h"
#include "client/services/analytics_parameters.h"
#include "platform/crypto/signed_token.h"
#include "platform/device/analytics_service.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class AnalyticsTest : public EngineTest {
 protected:
  AnalyticsTest() {
    AnalyticsService::Shared().Clear();
    AnalyticsService::Shared().CloseSink();
    PersistentDataObject::instance().InitParameters();
    // The hooks start empty, so consent, profile and server time are missing until a test supplies
    // them; events sent before then carry no profile values.
    AnalyticsManager::hooks = {};
    AnalyticsManager::hooks.ftueStep = [this] { return storedStep; };
    AnalyticsManager::hooks.storeFtueStep = [this](int32_t step) { storedStep = step; };
    AnalyticsManager::hooks.deviceId = [] { return std::string("device-123"); };
    AnalyticsManager::hooks.seasonMarkers = [this] { return std::pair{season, seasonLevel}; };
    AnalyticsManager::hooks.updateSeasonInfo = [this](int32_t s, int32_t l) { season = s, seasonLevel = l; };
    AnalyticsManager::pseudonymKey = "0123456789abcdef0123456789abcdef";
  }
  ~AnalyticsTest() override {
    // The hooks hold this fixture's address in a static member, so they are emptied before it
    // goes.
    AnalyticsManager::hooks = {};
    AnalyticsManager::pseudonymKey.clear();
    AnalyticsService::Shared().CloseSink();
    AnalyticsService::Shared().Clear();
  }
  // Gives one text per event of that name, in sending order, so comparing the list checks the
  // number, the order and the values of the events at once.
  static std::vector<std::string> Values(const std::string& event, const std::string& parameter) {
    std::vector<std::string> out;
    for (const auto& e : AnalyticsService::Shared().Events())
      if (e.name == event) out.push_back(e.Text(parameter));
    return out;
  }
  // Comparing these names exactly also catches a parameter that should not be there and a changed
  // order.
  static std::vector<std::string> Names(const AnalyticsService::Event& e) {
    std::vector<std::string> names;
    for (const auto& [name, value] : e.parameters) names.push_back(name);
    return names;
  }
  // Needs at least one event held, since back() of an empty container is undefined.
  static const AnalyticsService::Event& Last() { return AnalyticsService::Shared().Events().back(); }
  void Consent(bool accepted, int32_t age) {
    // Copies both arguments, because the hook is called after this method has returned.
    AnalyticsManager::hooks.consent = [=] { return AnalyticsConsent{accepted, age}; };
  }
  void Step(FTUE_STEP_NAME step) {
    PersistentDataObject::instance().SetFtueStep(step);
    AnalyticsManager::instance().FtueStepEvent();
  }
  AnalyticsManager& analytics = AnalyticsManager::instance();
  PersistentDataObject& store = PersistentDataObject::instance();
  // A stored step of 0 means nothing reported yet; the season of -1 matches no season used below.
  int32_t storedStep = 0, season = -1, seasonLevel = -1;
};

TEST_F(AnalyticsTest, TheStoreStartsFromItsDefaultsAndKeepsTheLastValueWritten) {
  EXPECT_EQ(store.GetInt(INT_PARAMS::item_id), -1);
  EXPECT_EQ(store.GetInt(INT_PARAMS::ad_number), -1);
  EXPECT_EQ(store.GetInt(INT_PARAMS::quest_id), -1);
  EXPECT_EQ(store.GetInt(INT_PARAMS::time), 0);
  EXPECT_FALSE(store.GetBool(BOOL_PARAMS::sale));
  EXPECT_EQ(store.GetString(STRING_PARAMS::map_name), "");
  EXPECT_FALSE(store.HasInt(INT_PARAMS::map_id)) << "written by its only reader first";
  // Setting the step also writes the integer step_number, here 13 for Jump, so the two readings
  // agree.
  store.SetFtueStep(FTUE_STEP_NAME::Jump);
  EXPECT_EQ(store.GetFtueStep(), FTUE_STEP_NAME::Jump);
  EXPECT_EQ(store.GetInt(INT_PARAMS::step_number), 13);
  store.SetBool(BOOL_PARAMS::popUp, true);
  EXPECT_TRUE(store.GetBool(BOOL_PARAMS::popUp));
  // Parameter names are the enumerators', letter for letter.
  EXPECT_EQ(ToString(INT_PARAMS::reconected_times), "reconected_times");
  EXPECT_EQ(ToString(STRING_PARAMS::interactuable_type), "interactuable_type");
  EXPECT_EQ(ToString(INT_PARAMS::soulPoints_obtained), "soulPoints_obtained");
  EXPECT_EQ(ToString(STRING_PARAMS::UI_element), "UI_element");
  EXPECT_EQ(ToString(INT_PARAMS::X), "X");
  EXPECT_EQ(ToString(FTUE_STEP_NAME::Camera), "Camera");
  EXPECT_EQ(ToString(static_cast<FTUE_STEP_NAME>(31)), "31");
  store.InitParameters();
  EXPECT_FALSE(store.GetBool(BOOL_PARAMS::popUp)) << "a new start-up clears every value";
}

TEST_F(AnalyticsTest, FirstRunStepsAreReportedOncePerInstallationSkippedOnesInOrder) {
  // EndTerms is step 3 and nothing is stored, so steps 1, 2 and 3 are sent in turn and 3 is
  // stored.
  Step(FTUE_STEP_NAME::EndTerms);
  EXPECT_EQ(Values("ftue_landmark", "step_number"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(storedStep, 3);
  EXPECT_TRUE(std::holds_alternative<std::string>(*Last().Find("step_number"))) << "a text, not a number";
  Step(FTUE_STEP_NAME::EndTweeners);  // already reported
  Step(FTUE_STEP_NAME::EndTerms);
  EXPECT_EQ(Values("ftue_landmark", "step_number").size(), 3u);
  // After the tutorial (stored 30) no start-up step is reported again.
  storedStep = 30;
  AnalyticsService::Shared().Clear();
  for (int32_t s = 1; s <= 10; ++s) Step(static_cast<FTUE_STEP_NAME>(s));
  EXPECT_EQ(AnalyticsService::Shared().Count("ftue_landmark"), 0);
  // A skip at the third tutorial phase catches up every phase to the portal.
  storedStep = 13;
  analytics.SkipTutorial();
  Step(FTUE_STEP_NAME::GoPortal);
  const auto steps = Values("ftue_landmark", "step_number");
  ASSERT_EQ(steps.size(), 17u);
  EXPECT_EQ(steps.front(), "14");
  EXPECT_EQ(steps.back(), "30");
  EXPECT_EQ(AnalyticsService::Shared().Events().front().name, "skip_tutorial");
}

TEST_F(AnalyticsTest, SeasonLevelsAreReportedOnceEachFromLevelZeroOfANewSeason) {
  // The stored level 6 belongs to season 4. As season 5 differs, that level does not count and the
  // levels run from 0 to the new 2, three events.
  season = 4;
  seasonLevel = 6;
  analytics.VIPProgression(5, 2);
  EXPECT_EQ(Values("VIP_progression", "season_level"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Values("VIP_progression", "season_id"), (std::vector<std::string>{"5", "5", "5"}));
  EXPECT_EQ(season, 5);
  EXPECT_EQ(seasonLevel, 2);
  analytics.VIPProgression(5, 2);
  EXPECT_EQ(AnalyticsService::Shared().Count("VIP_progression"), 3) << "the level unchanged sends nothing";
}

TEST_F(AnalyticsTest, CommonParametersHoldTheProfileWithIdentifiersOnlyAsPseudonymsAndOnlyWithConsent) {
  AnalyticsProfile p;
  p.guid = "GUID-credential";
  p.kidTrophies = {10, 20, 30};
  // Holds p by reference, so a later change of p.guid reaches the next event without a new hook.
  AnalyticsManager::hooks.profile = [&](AnalyticsProfile& out) {
    out = p;
    return true;
  };
  // Both conditions must hold: 30 without consent and 12 with it send no identifiers, while 13
  // with consent does.
  const struct {
    bool accepted;
    int32_t age;
    bool identifiers;
  } cases[] = {{false, 30, false}, {true, 12, false}, {true, 13, true}, {true, 40, true}};
  for (const auto& c : cases) {
    Consent(c.accepted, c.age);
    // This event is only a carrier for the common parameters checked below; its own load_mark
    // comes after them.
    analytics.LoadingEvent(FTUE_STEP_NAME::EndLoadPlayer);
    const auto& e = Last();
    EXPECT_EQ(e.Find("player_id") != nullptr, c.identifiers) << c.accepted << " " << c.age;
    EXPECT_EQ(e.Find("device_id") != nullptr, c.identifiers) << c.accepted << " " << c.age;
    EXPECT_EQ(e.Find("player_name"), nullptr);
    if (c.identifiers) {
      EXPECT_EQ(e.Text("player_id"), HmacSha256Hex(AnalyticsManager::pseudonymKey, "GUID-credential"));
      EXPECT_EQ(e.Text("device_id"), HmacSha256Hex(AnalyticsManager::pseudonymKey, "device-123"));
    }
    for (const auto& [name, value] : e.parameters) EXPECT_NE(e.Text(name), "GUID-credential") << name;
  }
  // The last case has consent and age 40, hence player_id and device_id in the list. The three kid
  // trophies give the three leagues_character entries 00 to 02.
  const std::vector<std::string> names = Names(Last());
  const std::vector<std::string> expected = {
      "first_open_date", "days_since_install", "player_id",     "total_games",    "total_victories",
      "kid_name",        "kid_level",          "horror_name",   "current_gems",   "total_gems",
      "current_coins",   "total_coins",        "total_hp_levels", "VIP_level",    "VIP",
      "payer",           "cloud_connected",    "amount_ads",    "leagues_rank",   "leagues_trophies",
      "leagues_character00_trophies", "leagues_character01_trophies", "leagues_character02_trophies",
      "device_id",       "load_mark"};
  EXPECT_EQ(names, expected);
  // A pseudonym follows its key and its identifier (the manager keeps the last one).
  AnalyticsManager::pseudonymKey = "fedcba9876543210fedcba9876543210";
  p.guid = "GUID-other";
  AnalyticsManager::hooks.deviceId = [] { return std::string("device-456"); };
  analytics.LoadingEvent(FTUE_STEP_NAME::EndLoadPlayer);
  EXPECT_EQ(Last().Text("player_id"), HmacSha256Hex(AnalyticsManager::pseudonymKey, "GUID-other"));
  EXPECT_EQ(Last().Text("device_id"), HmacSha256Hex(AnalyticsManager::pseudonymKey, "device-456"));
  // Without a key nothing identifying goes, consent or not.
  AnalyticsManager::pseudonymKey.clear();
  analytics.FirstOpen();
  EXPECT_EQ(Last().Find("device_id"), nullptr);
  EXPECT_EQ(Last().Find("player_id"), nullptr);
  // With no profile loaded only the install's two values are common.
  AnalyticsManager::hooks.profile = nullptr;
  analytics.PlayerLoaded();
  EXPECT_EQ(Names(Last()), (std::vector<std::string>{"first_open_date", "days_since_install"}));
}

TEST_F(AnalyticsTest, SettingsRoundTheSensitivitiesTiesToEvenAndNameTheTiers) {
  using Slider = SliderUIMod::SliderUIType;
  // Camera is rounded to tenths and aim to whole numbers: 0.25 is exact in binary and its tie goes
  // to 0.2, 2.5 goes to 2 and 3.5 to 4. 0.35f lies just below 0.35, so it is no tie and goes down
  // to 0.3.
  const struct {
    float camera, aim;
    double cameraSent, aimSent;
  } cases[] = {{0.25f, 2.5f, 0.2, 2}, {0.35f, 3.5f, 0.3, 4}, {1.0f, 1.0f, 1.0, 1}};
  for (const auto& c : cases) {
    GameSettings::SetSensitivity(Slider::CameraSensitivity, c.camera);
    GameSettings::SetSensitivity(Slider::AimSensitivity, c.aim);
    analytics.Settings();
    // std::get<double> throws if the value was sent as another type, so this checks the type as
    // well as the number.
    EXPECT_DOUBLE_EQ(std::get<double>(*Last().Find("camera_sensibility")), c.cameraSent) << c.camera;
    EXPECT_DOUBLE_EQ(std::get<double>(*Last().Find("aim_sensibility")), c.aimSent) << c.aim;
  }
  const auto& e = Last();
  EXPECT_EQ(Names(e), (std::vector<std::string>{"first_open_date", "days_since_install", "autoFire", "autoAim",
                                                "openDoors", "music", "sfxGame", "camera_sensibility",
                                                "aim_sensibility", "graphics", "resolution", "language"}));
  EXPECT_TRUE(std::holds_alternative<double>(*e.Find("camera_sensibility")));
}

TEST_F(AnalyticsTest, MatchEventsCarryTheirOwnValuesAndTheLevelEndCountsTheMatch) {
  store.SetString(STRING_PARAMS::game_type, "Duos");  // what an earlier match left
  analytics.StartMatchmaking("Solo", false);
  EXPECT_EQ(Last().Text("game_type"), "Solo") << "this matchmaking's own mode";
  // LevelStart sends two events here, so the second from the end carries the match's values and
  // game_start only the game_id.
  analytics.LevelStart({"FIRSTGAME", "Solo", true, 3, true});
  const auto& events = AnalyticsService::Shared().Events();
  EXPECT_EQ(Names(events[events.size() - 2]), (std::vector<std::string>{"first_open_date", "days_since_install",
                                                                       "game_id", "game_type", "duosParty", "map_id"}));
  EXPECT_EQ(Last().name, "game_start");
  EXPECT_EQ(Names(Last()), (std::vector<std::string>{"game_id"}));
  analytics.GameKill({61, "School", 10, 0, -2}, false, "Bat", "Common");
  analytics.GameKill({75, "Church", 1, 2, 3}, true, "Slingshot", "Epic");
  const auto& kill = Last();
  EXPECT_EQ(kill.Text("map_zone"), "Church");
  EXPECT_EQ(kill.Text("is_boss"), "true");
  EXPECT_EQ(kill.Text("weapon_name"), "Slingshot");
  analytics.AddReconnection();
  // The stored start is 10:00:00 and the clock below gives 10:01:35.7, a difference of 95.7 s that
  // is reported as 95, the fraction cut off.
  store.SetString(STRING_PARAMS::start_spectate, "2026-03-01 10:00:00");
  AnalyticsManager::hooks.serverTime = [] {
    TarvoskUtils::DateTime t;
    TarvoskUtils::TryParseDateString("2026-03-01 10:01:35", t);
    return std::chrono::system_clock::time_point(t) + std::chrono::milliseconds(700);
  };
  analytics.LevelEnd({"ISWINNERKID", 1, 120, 40, 24, false, true});
  const auto* end = &AnalyticsService::Shared().Events()[AnalyticsService::Shared().Events().size() - 2];
  ASSERT_EQ(end->name, "level_end");
  EXPECT_EQ(end->Text("game_kills"), "2");
  EXPECT_EQ(end->Text("reconected_times"), "1");
  EXPECT_EQ(end->Text("espectated_time"), "95");
  EXPECT_EQ(end->Text("position"), "1");
  EXPECT_EQ(Last().name, "game_end");
  // Cleared by the level's end, so the next one below reports 0 rather than counting from this old
  // start.
  EXPECT_EQ(store.GetString(STRING_PARAMS::start_spectate), "");
  // Leaving from the settings: no "game_end"; the next start resets the match's counts.
  analytics.LevelEnd({"ABANDON", 0, 0, 0, 0, true, true});
  EXPECT_EQ(Last().name, "level_end");
  EXPECT_EQ(Last().Text("espectated_time"), "0");
  analytics.LevelStart({"FIRSTGAME", "Solo", false, 3, false});
  EXPECT_EQ(store.GetInt(INT_PARAMS::game_kills), 0);
  EXPECT_EQ(store.GetInt(INT_PARAMS::reconected_times), 0);
}

TEST_F(AnalyticsTest, AdViewsForgetTheirAdCountAndAFailedEventIsDroppedAlone) {
  // The first view reports 3 and puts the count back to -1, which the second view then reports.
  store.SetInt(INT_PARAMS::ad_number, 3);
  analytics.AdRequest("REWARDED", "SHOPCOINS", false);
  analytics.AdView(1);
  analytics.AdView(-1);
  EXPECT_EQ(Values("ad_view", "ad_number"), (std::vector<std::string>{"3", "-1"}));
  EXPECT_EQ(Values("ad_view", "ad_state"), (std::vector<std::string>{"1", "-1"}));
  // Index 0 is the request, so index 1 is the view with state 1, which has no ad_error; the view
  // with state -1 has one.
  EXPECT_EQ(AnalyticsService::Shared().Events()[1].Find("ad_error"), nullptr);
  EXPECT_NE(Last().Find("ad_error"), nullptr);
  // A failure while building an event drops that event alone, with its prefix logged.
  AnalyticsParams twice;
  twice.Add("a", 1);
  EXPECT_THROW(twice.Add("a", 2), std::invalid_argument);
  // The hook throws while the common parameters are gathered, so the exception has to be caught
  // inside UIInteract for the call below to return.
  AnalyticsManager::hooks.profile = [](AnalyticsProfile&) -> bool {
    throw std::runtime_error("the profile has no kid list");
  };
  analytics.UIInteract("PLAY");
  EXPECT_EQ(AnalyticsService::Shared().Count("UI_interact"), 0);
  bool logged = false;
  for (const auto& line : EngineLog::recent()) logged = logged || line.find("UI INTERACT the profile") != std::string::npos;
  EXPECT_TRUE(logged);
  AnalyticsManager::hooks.profile = nullptr;
  analytics.UIInteract("SHOP");
  // Nothing of the dropped event's parameters is left in the next one.
  EXPECT_EQ(Names(Last()), (std::vector<std::string>{"first_open_date", "days_since_install", "UI_element"}));
  analytics.UIInteract("TUTORIALPHASE_2");
  EXPECT_EQ(Values("UI_interact", "UI_element"), (std::vector<std::string>{"SHOP", "TUTORIALPHASE_2"}));
}

TEST_F(AnalyticsTest, TheFileHoldsOneTypedJsonObjectPerEventInParameterOrder) {
  const auto file = dataDir / "out" / "analytics.jsonl";
  ASSERT_TRUE(AnalyticsService::Shared().OpenSink(file));
  // One value of each type, plus a text with a quote, a line break and a byte that is not valid
  // UTF-8. The file must escape the first two and write the third as the replacement character's
  // three bytes, and 2.0 keeps its fraction to stay distinct from an integer.
  AnalyticsService::Shared().Send({"one", {{"text", std::string("a\"b\n\xff")}, {"n", -7}, {"b", false}, {"f", 0.2}, {"w", 2.0}}});
  std::ifstream in(file);  // flushed per event: readable before the sink closes
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "{\"event\":\"one\",\"text\":\"a\\\"b\\n\xEF\xBF\xBD\",\"n\":-7,\"b\":false,\"f\":0.2,\"w\":2.0}");
  AnalyticsService::Shared().CloseSink();
  {
    // The inner block closes the file at once. A plain file cannot be a parent folder, so the open
    // below must fail.
    std::ofstream blocker(dataDir / "not-a-folder");
  }
  std::string why;
  EXPECT_FALSE(AnalyticsService::Shared().OpenSink(dataDir / "not-a-folder" / "analytics.jsonl", &why));
  EXPECT_FALSE(why.empty());
  AnalyticsService::Shared().Send({"kept", {}});
  EXPECT_EQ(AnalyticsService::Shared().Count("kept"), 1) << "without a file events stay in memory";
}

TEST_F(AnalyticsTest, OnlyTheLastEventsAreKeptInOrder) {
  AnalyticsService& service = AnalyticsService::Shared();
  service.Clear();
  const size_t kept = AnalyticsService::kKeptEvents;
  // Three more than are kept: the events 0, 1 and 2, named early, give way, and the oldest left is
  // number 3.
  for (size_t i = 0; i < kept + 3; ++i) service.Send({i < 3 ? "early" : "late", {{"n", int32_t(i)}}});
  ASSERT_EQ(service.Events().size(), kept);
  EXPECT_EQ(service.Events().front().Text("n"), "3");
  EXPECT_EQ(service.Events().back().Text("n"), std::to_string(kept + 2));
  EXPECT_EQ(service.Count("early"), 0);
  EXPECT_EQ(service.Count("late"), int(kept));
  service.Clear();
}

// Events sent from their parts reuse the room of spares and, once all are kept, of the
// oldest event: each must still hold exactly its own parameters, and write the line its
// whole-event form writes.
TEST_F(AnalyticsTest, EventsKeptInUsedRoomHoldExactlyTheirOwnParameters) {
  AnalyticsService& service = AnalyticsService::Shared();
  service.MakeRoom(2, 3);
  // Neighbouring shapes differ in the number, the types or the lengths of their parameters, and b
  // is first a number and then a text, so anything left over from the event that held the room
  // before would show.
  const std::vector<AnalyticsService::Event> shapes = {
      {"more_than_the_room", {{"a", std::string(70, 'x')}, {"b", 1}, {"c", true}, {"d", 0.5}, {"e", std::string("t")}}},
      {"short", {{"b", std::string("a text where a number was")}}},
      {"none", {}},
      {"mixed", {{"a", 3}, {"leagues_character05_trophies", std::string("y")}, {"c", std::string("z")}}},
      {"texts", {{"a", std::string(20, 'p')}, {"b", std::string(40, 'q')}}},
  };
  // Not a divisor of the kept count: a reused event always gets another shape.
  const size_t n = shapes.size();
  const auto file = dataDir / "out" / "reused.jsonl";
  ASSERT_TRUE(service.OpenSink(file));
  const size_t total = AnalyticsService::kKeptEvents + 7;
  for (size_t i = 0; i < total; ++i) service.Send(shapes[i % n].name, shapes[i % n].parameters);
  service.CloseSink();
  ASSERT_EQ(service.Events().size(), AnalyticsService::kKeptEvents);
  for (size_t k = 0; k < service.Events().size(); ++k) {
    const AnalyticsService::Event& kept = service.Events()[k];
    // The kept event k was number total - size + k among those sent. With 7 more sent than kept, k
    // = 0 is number 7, which is shape 7 % 5 = 2, the one without parameters.
    const AnalyticsService::Event& sent = shapes[(total - service.Events().size() + k) % n];
    ASSERT_EQ(kept.name, sent.name) << k;
    EXPECT_EQ(kept.parameters, sent.parameters) << k;
  }
  std::ifstream in(file);
  std::string line;
  // The file holds all the sent events, including the seven no longer in memory.
  for (size_t i = 0; i < total; ++i) {
    ASSERT_TRUE(std::getline(in, line)) << i;
    EXPECT_EQ(line, AnalyticsService::JsonLine(shapes[i % n])) << i;
  }
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
}  // namespace ht::test
