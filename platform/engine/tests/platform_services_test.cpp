/*
 * Exercises the localisation tables, the resources found by path and the recorder of platform
 * calls. SoundEngine, Shader and the particle systems are called as game code would call them, and
 * engine->recorder() is then asked what it was told. The recorder answers from two stores: the
 * last kKeptCalls calls, which Find and calls() read, and running counts, which Count reads and
 * which outlast the kept calls. The later tests push both past their limits and across Clear.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/localisation.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class PlatformServicesTest : public EngineTest {};

TEST_F(PlatformServicesTest, LocalisationTableFromTheDataFolder) {
  Localisation& l = Localisation::Current();
  ASSERT_TRUE(l.LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "localisation"));
  EXPECT_EQ(l.currentLanguage(), "English");
  EXPECT_EQ(l.GetTerm("ButtonAccept"), "Accept");
  EXPECT_EQ(l.GetTerm("NoInternetConnection"), "Check your connection, then try again.");
  EXPECT_EQ(l.GetTerm("ReconnectionSesionExpired"), "The session expired. \"Reconnect\" to play again.");
  // All the lookups so far found a text, so nothing is counted yet; the later total rests on this
  // zero.
  EXPECT_EQ(l.missingTermCount(), 0);
  ASSERT_TRUE(l.SetLanguage("Spanish"));
  EXPECT_EQ(l.GetTerm("NoInternetConnectionTitle"), "Sin conexión");
  // An empty cell falls back to the key itself, just as an unknown term does, and does not borrow
  // the English text.
  EXPECT_EQ(l.GetTerm("ReconnectionSesionExpired"), "ReconnectionSesionExpired") << "empty cell";
  EXPECT_EQ(l.GetTerm("NoSuchTerm"), "NoSuchTerm");
  // One for the empty Spanish cell and one for the unknown term.
  EXPECT_EQ(l.missingTermCount(), 2);
  // A refused language leaves the current one in place.
  EXPECT_FALSE(l.SetLanguage("Klingon"));
  EXPECT_EQ(l.currentLanguage(), "Spanish");
}

TEST_F(PlatformServicesTest, BadTablesAreRejectedWithAReason) {
  auto write = [&](const char* name, const char* text) {
    auto p = dataDir / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // LoadFile opens the path.
    std::ofstream(p) << text;
    return p;
  };
  Localisation l;
  auto errors = EngineLog::errorCount();
  // The first column must be headed "Key"; "Term" is refused.
  EXPECT_FALSE(l.LoadFile(write("a.csv", "Term,English\nA,a\n")));
  // The quoted cell is still open when the file ends.
  EXPECT_FALSE(l.LoadFile(write("b.csv", "Key,English\nA,\"open\n")));
  EXPECT_FALSE(l.LoadFile(dataDir / "missing.csv"));
  // Each of the three failures logs exactly one error.
  EXPECT_EQ(EngineLog::errorCount(), errors + 3);
  // Both line endings occur here: CRLF ends a row, while the bare line feed inside the quotes
  // belongs to the cell and is kept.
  EXPECT_TRUE(l.LoadFile(write("c.csv", "Key,English\r\nA,\"multi\nline\"\r\n")));
  // No language was chosen on this table, yet the lookup already reads the English column.
  EXPECT_EQ(l.GetTerm("A"), "multi\nline");
}

TEST_F(PlatformServicesTest, ResourcesByPath) {
  struct Panel : Component {
    void Awake() override { childrenAtAwake = gameObject()->transform().childCount(); }
    // Starts at -1 so that an Awake that never ran differs from one that saw no children.
    int childrenAtAwake = -1;
  };
  engine->resources().RegisterPrefab("UI/Panels/PanelWait", [](GameObject& root) {
    // The component is added before the child exists. An Awake run at once would count 0 children,
    // so it has to wait until the builder has returned.
    root.AddComponent<Panel>();
    GameObject::Create("Spinner", &root.transform());
  });
  engine->resources().RegisterData<std::string>("Version/version", "1.4.2");
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* panel = Resources::Instantiate("UI/Panels/PanelWait", &canvas->transform());
  ASSERT_NE(panel, nullptr);
  // The instance is named after the last part of its path.
  EXPECT_EQ(panel->name, "PanelWait");
  EXPECT_EQ(panel->transform().parent(), &canvas->transform());
  EXPECT_EQ(panel->GetComponent<Panel>()->childrenAtAwake, 1) << "Awake after the whole prefab exists";
  ASSERT_NE(Resources::Load<std::string>("Version/version"), nullptr);
  EXPECT_EQ(*Resources::Load<std::string>("Version/version"), "1.4.2");
  // Data asked for under another type than it was registered with reads as null.
  EXPECT_EQ(Resources::Load<int>("Version/version"), nullptr);
  EXPECT_EQ(Resources::Instantiate("UI/Panels/Nope"), nullptr);
}

TEST_F(PlatformServicesTest, RecorderKeepsWhatTheSoundParticlesAndRendererWereTold) {
  GameObject* fx = GameObject::Create("FxRare");
  auto* root = fx->AddComponent<ParticleSystem>();
  GameObject::Create("Sparks", &fx->transform())->AddComponent<ParticleSystem>();
  root->Play();
  SoundEngine::PostEvent("MusicMenu", fx);
  SoundEngine::SetRtpcValue("Health", 0.5f, fx);
  Shader::SetGlobalFloat("_FogDensity", 0.25f);
  auto& rec = engine->recorder();
  // Play on the root also reaches the system on the child "Sparks", and each of the two records
  // its own call.
  EXPECT_EQ(rec.Count("particles", "Play"), 2);
  EXPECT_TRUE(root->isPlaying());
  // The third argument of Count narrows the count to calls whose first value is that text.
  EXPECT_EQ(rec.Count("sound", "PostEvent", "MusicMenu"), 1);
  auto rtpc = rec.Find("sound", "SetRtpcValue");
  ASSERT_EQ(rtpc.size(), 1u);
  EXPECT_EQ(rtpc[0].target, "FxRare");
  // Numbers are kept as text, in the form FormatValue gives: 0.5f becomes "0.5".
  EXPECT_EQ(rtpc[0].values, (std::vector<std::string>{"Health", "0.5"}));
  EXPECT_EQ(rec.Find("renderer")[0].values, (std::vector<std::string>{"_FogDensity", "0.25"}));
  root->Stop(false);
  EXPECT_FALSE(root->isPlaying());
}

// A long match makes calls every frame: the recorder keeps the last ones and counts them all.
TEST_F(PlatformServicesTest, RecorderKeepsTheLastCallsAndCountsEveryOne) {
  auto& rec = engine->recorder();
  rec.Clear();
  // More than twice the kept calls, plus 7, so the store wraps round twice and does not stop on
  // its boundary.
  const int total = int(PlatformRecorder::kKeptCalls) * 2 + 7;
  SoundEngine::PostEvent("MusicGameplay");
  // Starts at 1 because the PostEvent above is call 0; i is then the call's index, even for
  // "Speed" and odd for "Health".
  for (int i = 1; i < total; ++i) SoundEngine::SetRtpcValue(i % 2 == 0 ? "Speed" : "Health", float(i));
  EXPECT_EQ(rec.recordedCount(), total);
  EXPECT_EQ(rec.Count("sound", "PostEvent", "MusicGameplay"), 1) << "counted although no longer kept";
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue"), total - 1);
  // The total is odd, so both names get the same share: with 100 kept calls it would be 207, and
  // each name would have 103.
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue", "Speed"), (total - 1) / 2);
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue", "Health"), total / 2);
  // Joined without a separator, these two names give the same text as "SetRtpcValue" and "Speed",
  // so a count keyed by joined text would answer wrongly.
  EXPECT_EQ(rec.Count("sound", "SetRtpc", "ValueSpeed"), 0) << "names are not run together";
  const auto kept = rec.calls();
  ASSERT_EQ(kept.size(), PlatformRecorder::kKeptCalls);
  for (size_t i = 0; i < kept.size(); ++i) {
    // With 100 kept calls and a total of 207, the kept indices would be 107 to 206.
    const int n = total - int(kept.size()) + int(i);  // oldest first, the last ones
    ASSERT_EQ(kept[i].values, (std::vector<std::string>{n % 2 == 0 ? "Speed" : "Health", FormatValue(float(n))})) << i;
  }
  // Find searches the kept calls only, so the first call is gone here although Count still reports
  // it.
  EXPECT_TRUE(rec.Find("sound", "PostEvent").empty());
  rec.Clear();
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue"), 0);
  SoundEngine::PostEvent("MusicMenu");
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].values, (std::vector<std::string>{"MusicMenu"}));
}

// A slot written over takes exactly the new call's values, however many the old one had.
TEST_F(PlatformServicesTest, RecorderSlotsWrittenOverHoldOnlyTheNewValues) {
  auto& rec = engine->recorder();
  rec.Clear();
  // Fills every slot with three values first, so that each call of the second loop lands on a used
  // slot.
  for (size_t i = 0; i < PlatformRecorder::kKeptCalls; ++i)
    rec.Record("renderer", "A long object name past any short string", "Three", {"first value", "", "third value"});
  // The lengths 0, 1, 2 and 4 lie on both sides of the old length 3, so slots have to shrink as
  // well as grow.
  const std::vector<std::vector<std::string>> shapes = {{}, {"one"}, {"", "b"}, {"x", "yy", "zzz", "a fourth and longer value"}};
  for (size_t i = 0; i < PlatformRecorder::kKeptCalls; ++i) {
    const auto& v = shapes[i % shapes.size()];
    // The values are passed as a braced list, whose length is fixed when compiling, hence a branch
    // for each length.
    switch (v.size()) {
      case 0: rec.Record("sound", "", "None"); break;
      case 1: rec.Record("sound", "t", "One", {v[0]}); break;
      case 2: rec.Record("sound", "t", "Two", {v[0], v[1]}); break;
      default: rec.Record("sound", "t", "Four", {v[0], v[1], v[2], v[3]});
    }
  }
  const auto kept = rec.calls();
  ASSERT_EQ(kept.size(), PlatformRecorder::kKeptCalls);
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i].values, shapes[i % shapes.size()]) << i;
    ASSERT_EQ(kept[i].target, i % shapes.size() == 0 ? "" : "t") << i;
  }
  EXPECT_TRUE(rec.Find("renderer").empty());
  // Counts the calls with shape 1. The integer division fits as long as kKeptCalls leaves a
  // remainder of 0 or 1 when divided by four; with 2 or 3 there is one call more.
  EXPECT_EQ(rec.Count("sound", "One", "one"), int(PlatformRecorder::kKeptCalls / shapes.size()));
}

// The counts follow every call, whatever the order of the names and however many of them
// come back in turn, across a Clear and once the counted names are full.
TEST_F(PlatformServicesTest, RecorderCountsEveryNameItRecordsInAnyOrder) {
  auto& rec = engine->recorder();
  struct Name {
    std::string channel, call, first;  // no first: a call without values
    bool number;                       // the first value given as a number
  };
  std::vector<Name> names;
  for (int i = 0; i < 7; ++i) {
    names.push_back({"sound", "SetRtpcValue", "P" + std::to_string(i), false});
    // "Emit0" is used with i = 0 and 6 on "particles" and with i = 3 on "sound", so counts that
    // left out the channel would mix them.
    names.push_back({i % 2 ? "sound" : "particles", "Emit" + std::to_string(i % 3), std::to_string(i), false});
  }
  names.push_back({"sound", "Suspend", "", false});
  names.push_back({"sound", "Level", "", true});
  names.push_back({"renderer", "A call whose name is past what the recorder keeps of recent ones", "x", false});
  for (int round = 0; round < 2; ++round) {
    rec.Clear();
    // The expected counts, kept beside the recorder: by channel and call, and by channel, call and
    // first value.
    std::map<std::pair<std::string, std::string>, int> whole;
    std::map<std::tuple<std::string, std::string, std::string>, int> byFirst;
    uint32_t seed = 7 + round;
    for (int n = 0; n < 3000; ++n) {
      // The unsigned product wraps by definition, so both rounds draw the same sequence on every
      // run. The shifts below skip the low bits, which repeat with short periods in such a
      // generator.
      seed = seed * 1664525u + 1013904223u;
      const Name& name = names[(seed >> 8) % names.size()];
      // Runs from 0 to 12.25 in quarters, which a float holds exactly.
      const float value = float((seed >> 20) % 50) / 4;
      if (name.number) {
        // With no text values the number itself becomes the first value, so it is counted under
        // its formatted text.
        rec.Record(name.channel, "", name.call, {}, value);
        ++byFirst[{name.channel, name.call, FormatValue(value)}];
      } else if (name.first.empty()) {
        rec.Record(name.channel, "", name.call);
      } else {
        // Here the number follows the name, and the call is counted under the name.
        rec.Record(name.channel, "", name.call, {name.first}, value);
        ++byFirst[{name.channel, name.call, name.first}];
      }
      ++whole[{name.channel, name.call}];
    }
    for (const auto& [key, count] : whole) EXPECT_EQ(rec.Count(key.first, key.second), count) << key.second;
    for (const auto& [key, count] : byFirst)
      EXPECT_EQ(rec.Count(std::get<0>(key), std::get<1>(key), std::get<2>(key)), count) << std::get<2>(key);
  }
  const auto last = rec.calls().back();
  // "Suspend" has no values, "Level" only its number, and the others a name and a number.
  EXPECT_EQ(last.values.size(), last.call == "Suspend" ? 0u : last.call == "Level" ? 1u : 2u);
  // Names past the counted ones: a new first value is counted from the kept calls.
  rec.Clear();
  // Twice as many different first values as the recorder counts by name, so its table is full
  // before "Late" appears.
  for (size_t i = 0; i < 2 * PlatformRecorder::kCountedNames; ++i) SoundEngine::PostEvent("Event" + std::to_string(i));
  for (int i = 0; i < 3; ++i) {
    SoundEngine::SetRtpcValue("Late", 1.5f);
    SoundEngine::PostEvent("Event0");
  }
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue", "Late"), 3);
  EXPECT_EQ(rec.Count("sound", "SetRtpcValue"), 3);
  // One from the loop that filled the table and three from the loop after it.
  EXPECT_EQ(rec.Count("sound", "PostEvent", "Event0"), 4);
  EXPECT_EQ(rec.Find("sound", "SetRtpcValue").back().values, (std::vector<std::string>{"Late", "1.5"}));
}

}  // namespace
}  // namespace ht::test
