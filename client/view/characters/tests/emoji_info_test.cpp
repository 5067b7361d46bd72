// Emote item assets: every emote item of the catalogue has one that reads, ids are read as
// numbers, and malformed assets are reported instead of read half-way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "client/view/characters/emoji_info.h"
#include "client/view/characters/tests/character_fixture.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

namespace ht {
namespace {

using ItemType = GameInfoData::ItemType;

// Adds nothing to the base fixture, which supplies the catalogue and the engine that both tests
// use.
class EmojiInfoTest : public test::CharacterTest {};

TEST_F(EmojiInfoTest, EveryEmoteItemOfTheCatalogueHasItsAsset) {
  int dances = 0, emotes = 0, graffitis = 0;
  for (const auto& item : catalogue.listItems) {
    // Other item types have no emote asset to check, so the switch below sees three types only and
    // its default case means graffiti.
    if (item.type != ItemType::Dances && item.type != ItemType::Emotes && item.type != ItemType::Graffitis) continue;
    auto info = EmojiInfo::Load(item.idItem);
    // Stops the test at the first item that fails to load, since the checks below dereference
    // info.
    ASSERT_TRUE(info) << "item " << item.idItem << " " << item.name;
    EXPECT_EQ(info->emojiType, item.type) << item.name;
    // Asset ids are zero-padded text while the catalogue holds integers; stoi reads base 10, so
    // "0027" gives 27.
    EXPECT_EQ(std::stoi(info->id), item.idItem) << item.name;
    EXPECT_FALSE(info->icon.empty()) << item.name;
    switch (item.type) {
      case ItemType::Dances:
        ++dances;
        EXPECT_TRUE(info->animation) << item.name << ": a dance plays a clip";
        break;
      case ItemType::Emotes: ++emotes; break;
      default:
        ++graffitis;
        EXPECT_TRUE(info->graffitiMaterial) << item.name << ": a spray needs its decal material";
        break;
    }
  }
  // Without these counts, a catalogue that lost one of the three types would pass, as the loop
  // would have nothing of that type to check.
  EXPECT_GT(dances, 0);
  EXPECT_GT(emotes, 0);
  EXPECT_GT(graffitis, 0);

  auto robot = EmojiInfo::GetEmojiInfoByEmojiId("0027");
  ASSERT_TRUE(robot);
  EXPECT_TRUE(robot->loop);
  EXPECT_EQ(robot->animation->name, "dance_robot");
  EXPECT_FLOAT_EQ(robot->animation->length, 4.0f);
  EXPECT_EQ(robot->vfx, "item/Fx0027Dance");
  EXPECT_EQ(robot->vfxPosition, EmojiInfo::VFXBone::root);
  EXPECT_EQ(robot->expression, ExpressionController::Expressions::Happy);
}

TEST_F(EmojiInfoTest, IdsAreReadAsNumbersAndBadAssetsAreReported) {
  // Padding is optional: "29" finds the item whose own id is "0029".
  EXPECT_TRUE(EmojiInfo::GetEmojiInfoByEmojiId("29"));
  // A plain stoi would accept " 29", "29 " and "-029" and read "00x9" as 0, so the lookup has to
  // be stricter than that. "9999" is a well-formed number with no item behind it.
  for (const char* id : {"", "00x9", " 29", "29 ", "9999", "-029"})
    EXPECT_FALSE(EmojiInfo::GetEmojiInfoByEmojiId(id)) << "\"" << id << "\"";

  // Each row pairs an asset with the text its error must contain. The key names keep their quotes,
  // so "id" cannot match inside a word such as invalid.
  const struct {
    const char* asset;
    const char* fault;
  } bad[] = {
      {R"({"emojiType": 6})", "\"id\""},
      {R"({"id": "0901", "emojiType": "dance"})", "\"emojiType\""},
      {R"({"id": "0901", "emojiType": 5, "animation": {"name": "d"}})", "\"animation\""},
      {R"({"id": "0901", "emojiType": 5, "animation": {"name": "d", "length": 0}})", "\"animation\""},
      {R"({"id": "0901", "emojiType": 5, "loop": 1})", "\"loop\""},
      {R"({"id": "0901", "emojiType": 7, "graffitiMaterial": "nowhere"})", "\"graffitiMaterial\""},
      {R"({"id": "0901", "emojiType": 6, "expression": "Grumpy"})", "\"expression\""},
      {R"([1, 2])", "not an object"},
  };
  for (const auto& b : bad) {
    // Every row is registered under the same name, the one item 901 loads from once padded to four
    // digits, so each load must see the newest data.
    engine->resources().RegisterData("item/EmojiInfo0901", nlohmann::json::parse(b.asset));
    const int64_t errors = EngineLog::errorCount();
    EXPECT_FALSE(EmojiInfo::Load(901)) << b.asset;
    // Exactly one error per bad asset. It is an ASSERT because the next lines read the latest log
    // entry, which could belong to an earlier row if this load had logged nothing.
    ASSERT_EQ(EngineLog::errorCount(), errors + 1) << b.asset;
    const std::string& line = EngineLog::recent().back();
    EXPECT_NE(line.find("EmojiInfo0901"), std::string::npos) << line;
    EXPECT_NE(line.find(b.fault), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace ht
